/*
 * Constructs the page; fillPlaceholderPage provides everything it shows.
 */
#include "calculators/screenblendcalc.h"

#include "app/widgets/placeholderpage.h"

ScreenBlendCalc::ScreenBlendCalc(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
