/*
 * Shows one centred label saying the dustbin is empty, in a vertical layout that fills the frame.
 */
#include "medialib/browser/dustbinemptytipview.h"

#include <QLabel>
#include <QVBoxLayout>

DustbinEmptyTipView::DustbinEmptyTipView(QWidget *parent)
    : QFrame(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("回收站为空"), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
}
