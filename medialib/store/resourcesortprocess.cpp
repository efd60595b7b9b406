#include "medialib/store/resourcesortprocess.h"

#include "medialib/store/ichinesestringhelper.h"

#include <QVector>

namespace {

// Each key is read once per sort (decorate, sort, undecorate): a size is a
// file-system query and a date is parsed from its stored text, and the sort
// makes many comparisons per resource. The comparisons themselves are the
// same as on the resources directly.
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

// The name orders: every lower-cased name prepared once, then the same
// quicksort over indices into the prepared names.
template <typename LessThan>
IResourcePtrList sortByName(const IResourcePtrList &resources, LessThan lessThan)
{
    if (resources.isEmpty())
        return resources;
    IChineseStringHelper::SortKeys keys;
    keys.reserve(resources.size());
    QVector<int> order;
    order.reserve(resources.size());
    for (const IResourcePtr &resource : resources)
        order.append(keys.add(resource ? resource->name().toLower() : QString()));
    IChineseStringHelper::sort(order, [&](int a, int b) { return lessThan(keys.compare(a, b)); });
    IResourcePtrList sorted;
    sorted.reserve(order.size());
    for (int index : qAsConst(order))
        sorted.append(resources.at(index));
    return sorted;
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
    return sortByName(resources, [](int r) { return r > 0; });
}

IResourcePtrList ResourceSortProcessFileNameSmallToBig::sortResources(
    const IResourcePtrList &resources)
{
    return sortByName(resources, [](int r) { return r < 0; });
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
