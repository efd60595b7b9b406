#include "transcode/ui/decodeoperatorwidget.h"

#include "app/state/decodeoperator.h"
#include "app/widgets/placeholderpage.h"

#include <QSettings>

DecodeOperatorWidget::DecodeOperatorWidget(QWidget *parent)
    : QWidget(parent)
{
    fillPlaceholderPage(this);
}

QString DecodeOperatorWidget::desDirPath() const
{
    return DecodeOperator::instance()->settings->value(QStringLiteral("transcoderPath")).toString();
}
