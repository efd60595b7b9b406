#pragma once

#include <QFrame>

// The page shown in place of the grid while the dustbin is empty.
class DustbinEmptyTipView : public QFrame
{
    Q_OBJECT
public:
    explicit DustbinEmptyTipView(QWidget *parent = nullptr);
};
