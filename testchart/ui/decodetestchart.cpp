#include "testchart/ui/decodetestchart.h"

#include "app/widgets/placeholderpage.h"

DecodeTestChart::DecodeTestChart(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
