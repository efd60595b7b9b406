/*
 * Each override runs the base handler first and only then emits, passing the same event pointer,
 * which is valid only during a direct call.
 */
#include "app/widgets/latreewidget.h"

#include <QMouseEvent>

LATreeWidget::LATreeWidget(QWidget *parent)
    : QTreeWidget(parent)
{
}

void LATreeWidget::mousePressEvent(QMouseEvent *event)
{
    QTreeWidget::mousePressEvent(event);
    emit MousePressSignal(event);
}

void LATreeWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeWidget::mouseDoubleClickEvent(event);
    emit MouseDClickedSignal(event);
}
