/*
 * Constructs the page; fillPlaceholderPage provides everything it shows.
 */
#include "calculators/screencalculationwidget.h"

#include "app/widgets/placeholderpage.h"

ScreenCalculationWidget::ScreenCalculationWidget(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
