/*
 * Constructs the page; fillPlaceholderPage provides everything it shows.
 */
#include "calculators/screenrescalc.h"

#include "app/widgets/placeholderpage.h"

ScreenResCalc::ScreenResCalc(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
