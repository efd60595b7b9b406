/*
 * Puts a borderless frame laid out by a FlowLayout inside a resizable scroll area, so added
 * widgets wrap into rows and the area scrolls once they no longer fit.
 */
#include "macro/ui/luautolayoutarea.h"

#include <QFrame>
#include <QWidget>

LuAutoLayoutArea::LuAutoLayoutArea(QWidget *parent)
    : QScrollArea(parent), m_content(new QFrame), m_layout(nullptr)
{
    setContentsMargins(0, 0, 0, 0);
    setWidgetResizable(true);
    m_content->setFrameShape(QFrame::NoFrame);
    m_layout = new FlowLayout(m_content);
    setWidget(m_content);
}

void LuAutoLayoutArea::addWidget(QWidget *widget)
{
    m_layout->addWidget(widget);
}

void LuAutoLayoutArea::removeWidget(QWidget *widget)
{
    if (!widget)
        return;
    m_layout->removeWidget(widget);
    // The area owns what it removes, so the caller's pointer is invalid after this call.
    delete widget;
}
