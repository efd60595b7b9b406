#include "transcode/ui/decodeprogressdialog.h"

#include "app/state/decodeoperator.h"
#include "app/widgets/placeholderpage.h"

DecodeProgressDialog::DecodeProgressDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowFlags(Qt::Widget);
    fillPlaceholderPage(this);
}

void DecodeProgressDialog::reject()
{
    DecodeOperator::instance()->stopDecode();
    emit exitsSignal();
}
