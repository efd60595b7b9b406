#pragma once

#include <QWidget>

// The featured-operator tree. Its content comes with the online lists; for now it names itself.
class LuStarTreeWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LuStarTreeWidget(QWidget *parent = nullptr);
};
