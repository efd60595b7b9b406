#include "account/ui/decodeabout.h"

#include <QLabel>
#include <QVBoxLayout>

DecodeAbout::DecodeAbout(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("关于/登录"), this);
    label->setObjectName(QStringLiteral("label_placeholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
