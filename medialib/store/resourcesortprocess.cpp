#include "medialib/store/resourcesortprocess.h"

#include "medialib/store/ichinesestringhelper.h"

#include <QVector>

namespace {

// Each key is read once per sort (decorate, sort, undecorate): a size is a
// file-system query and a name needs its segments encoded, and the sort makes
// many comparisons per resource. The comparisons themselves are the same as
// on the resources directly.
template <typename Key>
struct Item
{
    Key key;
    IResourcePtr resource;
};

template <typename Key, typename MakeKey, typename LessThan>
IResourcePtrList sortBy(const IResourcePtrList &resources, MakeKey makeKey, LessThan lessThan)
{
    if (resources.isEmpty())
        return resources;
    QVector<Item<Key>> items;
    items.reserve(resources.size());
    for (const IResourcePtr &resource : resources)
        items.append(Item<Key>{makeKey(resource), resource});
    IChineseStringHelper::sort(items, [&](const Item<Key> &a, const Item<Key> &b) {
        return lessThan(a.key, b.key);
    });
    IResourcePtrList sorted;
    sorted.reserve(items.size());
    for (const Item<Key> &item : qAsConst(items))
        sorted.append(item.resource);
    return sorted;
}

qint64 sizeKey(const IResourcePtr &resource)
{
    return resource ? qMax<qint64>(0, resource->fileSize()) : 0;
}

IChineseStringHelper::Key nameKey(const IResourcePtr &resource)
{
    return IChineseStringHelper::makeKey(resource ? resource->name().toLower() : QString());
}

QDateTime dateKey(const IResourcePtr &resource)
{
    return resource ? resource->addDate() : QDateTime();
}

} // namespace

IResourcePtrList ResourceSortProcess::sortResources(const IResourcePtrList &resources)
{
    return resources;
}

IResourcePtrList ResourceSortProcessFileSizeBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<qint64>(resources, sizeKey, [](qint64 a, qint64 b) { return a > b; });
}

IResourcePtrList ResourceSortProcessFileSizeSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<qint64>(resources, sizeKey, [](qint64 a, qint64 b) { return a < b; });
}

IResourcePtrList ResourceSortProcessFileNameBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<IChineseStringHelper::Key>(
        resources, nameKey,
        [](const IChineseStringHelper::Key &a, const IChineseStringHelper::Key &b) {
            return IChineseStringHelper::compareKeys(a, b) > 0;
        });
}

IResourcePtrList ResourceSortProcessFileNameSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<IChineseStringHelper::Key>(
        resources, nameKey,
        [](const IChineseStringHelper::Key &a, const IChineseStringHelper::Key &b) {
            return IChineseStringHelper::compareKeys(a, b) < 0;
        });
}

IResourcePtrList ResourceSortProcessCreateDateBigToSmall::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<QDateTime>(resources, dateKey,
                             [](const QDateTime &a, const QDateTime &b) { return b < a; });
}

IResourcePtrList ResourceSortProcessCreateDateSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortBy<QDateTime>(resources, dateKey,
                             [](const QDateTime &a, const QDateTime &b) { return a < b; });
}
