/*
 * Shows a centred icon and hint while a folder is empty, and turns a drop from another program
 * into an import through ResourceView::importDroppedMimeData. Every drag is accepted on entry and
 * on move so that the drop event arrives. What gets imported is left to that routine.
 */
#include "medialib/browser/resourceaddtipview.h"

#include "medialib/browser/resourceview.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

ResourceAddTipView::ResourceAddTipView(QWidget *parent)
    : QFrame(parent)
{
    auto *row = new QHBoxLayout(this);
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *column = new QVBoxLayout;
    row->addLayout(column);
    row->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("addResTipIconLabel"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *text = new QLabel(tr("拖入视频、图片、音频文件到这里"), this);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
    setAcceptDrops(true);
}

void ResourceAddTipView::dragEnterEvent(QDragEnterEvent *event)
{
    event->accept();
}

void ResourceAddTipView::dragMoveEvent(QDragMoveEvent *event)
{
    event->accept();
}

void ResourceAddTipView::dropEvent(QDropEvent *event)
{
    // A non-null source means the drag began inside this application, such as tiles dragged from
    // the grid. Only drops from outside import.
    if (event->source())
        return;
    ResourceView::importDroppedMimeData(event->mimeData(), this);
}
