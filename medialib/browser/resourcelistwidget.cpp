/*
 * Extends QListWidget with two context-menu signals and a drag that carries the selected
 * resources' paths. selectedPaths feeds createDragMimeData, which startDrag uses. An empty
 * selection yields no mime data and no drag.
 */
#include "medialib/browser/resourcelistwidget.h"

#include "medialib/browser/resourcedragdata.h"
#include "medialib/browser/resourceviewitem.h"

#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>

ResourceListWidget::ResourceListWidget(QWidget *parent)
    : QListWidget(parent)
{
}

QStringList ResourceListWidget::selectedPaths() const
{
    QStringList paths;
    const QList<QListWidgetItem *> items = selectedItems();
    for (QListWidgetItem *item : items) {
        // Items that are not resource tiles, or that hold no resource, add no path.
        auto *resourceItem = dynamic_cast<ResourceViewItem *>(item);
        if (resourceItem && resourceItem->resource())
            paths.append(resourceItem->resource()->path());
    }
    return paths;
}

QMimeData *ResourceListWidget::createDragMimeData() const
{
    return ResourceDragData::createMimeData(selectedPaths());
}

void ResourceListWidget::contextMenuEvent(QContextMenuEvent *event)
{
    if (QListWidgetItem *item = itemAt(event->pos()))
        emit itemMenuSignal(event, item);
    else
        emit blackMenuSignal(event);
}

void ResourceListWidget::startDrag(Qt::DropActions)
{
    QMimeData *mime = createDragMimeData();
    if (!mime)
        return;
    const QList<QListWidgetItem *> items = selectedItems();
    // Non-empty here: mime data exists only if some selected item gave a path.
    const QPixmap picture = items.first()->data(ResourceThumbnailRole).value<QPixmap>();
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    if (!picture.isNull()) {
        // The drag icon is a 54 x 54 copy of the first item's thumbnail, squashed if needed and
        // held by its centre.
        const QPixmap icon =
            picture.scaled(54, 54, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        drag->setHotSpot(QPoint(icon.width() / 2, icon.height() / 2));
        drag->setPixmap(icon);
    }
    // Always a copy, whatever actions the caller allows.
    drag->exec(Qt::CopyAction);
}
