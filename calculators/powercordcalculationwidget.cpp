/*
 * Constructs the page; fillPlaceholderPage provides everything it shows.
 */
#include "calculators/powercordcalculationwidget.h"

#include "app/widgets/placeholderpage.h"

PowerCordCalculationWidget::PowerCordCalculationWidget(QWidget *parent)
    : QFrame(parent)
{
    fillPlaceholderPage(this);
}
