#pragma once

#include "medialib/store/iresource.h"

#include <QListWidgetItem>

enum ResourceItemRole : int {
    ResourcePathRole = Qt::UserRole,
    ResourceNameRole = Qt::UserRole + 1,
    ResourceThumbnailRole = Qt::UserRole + 2
};

// One tile of the resource grid. The thumbnail role is read lazily: the
// picture is loaded from the thumbnail file the first time a tile is painted
// (or dragged) and kept in a bounded, process-wide cache, so a refill with
// thousands of resources reads no picture at all.
class ResourceViewItem : public QListWidgetItem
{
public:
    explicit ResourceViewItem(IResourcePtr resource, QListWidget *list = nullptr);
    ResourceViewItem(QListWidget *list = nullptr);

    IResourcePtr resource() const { return mResource; }
    void setResource(IResourcePtr resource);
    void updateFromResource();

    QVariant data(int role) const override;
    // Tiles of resources compare by the resources' ids: the order of a search
    // without sorting, which the grid's sortItems restores.
    bool operator<(const QListWidgetItem &other) const override;

    // Size of the thumbnail cache in kilobytes.
    static constexpr int kThumbnailCacheKb = 96 * 1024;

    // Reads of thumbnail files so far (for the benchmark and tests).
    static qint64 thumbnailLoads();

private:
    QPixmap thumbnail() const;

    IResourcePtr mResource;
    // The resource's id, kept for comparing tiles without asking it, and its
    // first eight UTF-16 units packed so that most comparisons end there.
    QString mId;
    quint64 mIdHead[2] = {0, 0};
};
