#pragma once

#include <QTreeWidget>

class QMouseEvent;

// A tree widget that reports its mouse presses and double clicks. The
// signals are emitted after the standard handling, while the event is still
// valid, so a directly connected receiver already sees the new selection.
class LATreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    explicit LATreeWidget(QWidget *parent = nullptr);

signals:
    void MousePressSignal(QMouseEvent *event);
    void MouseDClickedSignal(QMouseEvent *event);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};
