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
    mId = mResource->id();
    for (int i = 0; i < 8; ++i) {
        const quint64 unit = i < mId.size() ? mId.at(i).unicode() : 0;
        mIdHead[i / 4] = (mIdHead[i / 4] << 16) | unit;
    }
    setText(mResource->name());
    setData(ResourceNameRole, mResource->name());
}

bool ResourceViewItem::operator<(const QListWidgetItem &other) const
{
    // Every tile of the grid is a ResourceViewItem, the only item of the
    // user type.
    if (type() != QListWidgetItem::UserType || other.type() != QListWidgetItem::UserType)
        return QListWidgetItem::operator<(other);
    // The packed heads order as the units they hold; a string shorter than
    // eight units is padded with zeros, so equal heads leave the decision to
    // the whole ids.
    const auto &tile = static_cast<const ResourceViewItem &>(other);
    if (mIdHead[0] != tile.mIdHead[0])
        return mIdHead[0] < tile.mIdHead[0];
    if (mIdHead[1] != tile.mIdHead[1])
        return mIdHead[1] < tile.mIdHead[1];
    return mId < tile.mId;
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
