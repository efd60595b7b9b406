#include "account/ui/lumediaserver.h"

#include <QLabel>
#include <QVBoxLayout>

LuMediaServer::LuMediaServer(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("技术支持"), this);
    label->setObjectName(QStringLiteral("label_placeholder"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}
