#include "macro/ui/lumacrowidget.h"

#include "app/widgets/placeholderpage.h"

LuMacroWidget::LuMacroWidget(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
