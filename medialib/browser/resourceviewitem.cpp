#include "medialib/browser/resourceviewitem.h"

#include <QPixmapCache>

#include <atomic>

namespace {

std::atomic<qint64> gThumbnailLoads{0};

} // namespace

ResourceViewItem::ResourceViewItem(IResourcePtr resource, QListWidget *list)
    : QListWidgetItem(list, QListWidgetItem::UserType)
    , mResource(std::move(resource))
{
    updateFromResource();
}

ResourceViewItem::ResourceViewItem(QListWidget *list)
    : QListWidgetItem(list, QListWidgetItem::UserType)
{
}

void ResourceViewItem::setResource(IResourcePtr resource)
{
    mResource = std::move(resource);
    updateFromResource();
}

void ResourceViewItem::updateFromResource()
{
    if (!mResource)
        return;
    setText(mResource->name());
    setData(ResourceNameRole, mResource->name());
}

qint64 ResourceViewItem::thumbnailLoads()
{
    return gThumbnailLoads;
}

QPixmap ResourceViewItem::thumbnail() const
{
    if (!mResource)
        return QPixmap();
    if (QPixmapCache::cacheLimit() < kThumbnailCacheKb)
        QPixmapCache::setCacheLimit(kThumbnailCacheKb);
    // A resource added again gets a new id, and with it a fresh picture
    // although the thumbnail file keeps its name.
    const QString key = QStringLiteral("lumaret-resource-thumbnail:") + mResource->id();
    QPixmap picture;
    if (QPixmapCache::find(key, &picture))
        return picture;
    picture = mResource->thumbnail();
    ++gThumbnailLoads;
    if (!picture.isNull())
        QPixmapCache::insert(key, picture);
    return picture;
}

QVariant ResourceViewItem::data(int role) const
{
    if (role == ResourceThumbnailRole)
        return QVariant::fromValue(thumbnail());
    return QListWidgetItem::data(role);
}
