#include "medialib/browser/mrmsystempanel.h"

#include "app/widgets/placeholderpage.h"

MRMSystemPanel::MRMSystemPanel(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}
