#pragma once

#include <QLayout>
#include <QWidget>

// Rebuilds of the property pages and the label selector run inside the click
// or press of one of the widgets they replace (the store announces changes
// synchronously), so an old widget is taken out of view at once and deleted
// only when control is back in the event loop.
inline void disposeWidgetLater(QWidget *widget, QLayout *layout)
{
    if (!widget)
        return;
    if (layout)
        layout->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}
