#include "account/ui/lustartreewidget.h"

#include <QLabel>
#include <QVBoxLayout>

LuStarTreeWidget::LuStarTreeWidget(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("认证工程师"), this);
    label->setObjectName(QStringLiteral("label_placeholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
