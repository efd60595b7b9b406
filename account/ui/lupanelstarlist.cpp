#include "account/ui/lupanelstarlist.h"

#include <QLabel>
#include <QVBoxLayout>

LuPanelStarList::LuPanelStarList(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("认证工程师专栏"), this);
    label->setObjectName(QStringLiteral("label_placeholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
