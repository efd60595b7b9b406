/*
 * Builds an empty widget with no children, layout or connections.
 */
#include "medialib/browser/resourcelabelrelationwidget.h"

ResourceLabelRelationWidget::ResourceLabelRelationWidget(QWidget *parent)
    : QWidget(parent)
{
}

ResourceLabelRelationWidget::~ResourceLabelRelationWidget() = default;
