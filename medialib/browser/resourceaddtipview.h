#pragma once

#include <QFrame>

// The drop target shown in place of the grid while the current folder is
// empty; a drop imports like a drop on the grid.
class ResourceAddTipView : public QFrame
{
    Q_OBJECT
public:
    explicit ResourceAddTipView(QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
