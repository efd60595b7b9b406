#pragma once

#include <QFrame>

// The featured-operator list. Its cards come with the online lists; for now it names itself.
class LuPanelStarList : public QFrame
{
    Q_OBJECT
public:
    explicit LuPanelStarList(QWidget *parent = nullptr);
};
