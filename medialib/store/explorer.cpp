/*
 * Acts as the one store front of the media library: a single instance owns the SQLite connection,
 * the five managers of resources, labels, folders and their two relation tables, and the search
 * and sort processes, each picked by an integer code. Most calls pass straight to a manager.
 * Resource searches over several codes merge their results by id before the chosen sort. Folder
 * searches merge through a map keyed by id. createDb and openDb open the connection and ready the
 * tables, emitting dbReplace only on success. Hub announcements are re-emitted from here, and
 * resource additions and resource or label removals first update the relation tables.
 */
#include "medialib/store/explorer.h"

#include "medialib/store/foldermanager.h"
#include "medialib/store/foldersearchprocess.h"
#include "medialib/store/folderselector.h"
#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/icommon.h"
#include "medialib/store/labelmanager.h"
#include "medialib/store/labelsearchprocess.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resfolderrelationmanager.h"
#include "medialib/store/reslabelrelationmanager.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/resourcesearchprocess.h"
#include "medialib/store/resourcesortprocess.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

// Rearranges list so that place k holds what was at order[k] (order names
// every place once), moving the list's own entries.
void permute(IResourcePtrList &list, const std::vector<int> &order)
{
    // Each cycle of order is walked once, and placed marks the places already settled. The walked
    // place always holds the entry the cycle started with. For example, [A,B,C] with order
    // [2,0,1]: the first swap gives [C,B,A], the second gives [C,A,B], and order[1] == 0 then ends
    // the cycle.
    std::vector<bool> placed(order.size(), false);
    for (size_t start = 0; start < order.size(); ++start) {
        size_t at = start;
        while (!placed[at]) {
            placed[at] = true;
            const size_t from = size_t(order[at]);
            // The place that wants the cycle's first entry already holds it, so no swap is needed.
            if (from == start)
                break;
            list.swapItemsAt(int(at), int(from));
            at = from;
        }
    }
}

} // namespace

Explorer *Explorer::instance()
{
    // Made on the first call; later calls return the same object.
    static Explorer *explorer = nullptr;
    if (!explorer)
        explorer = new Explorer;
    return explorer;
}

Explorer::Explorer()
{
    GlobalSignalManager::registerMetaTypes();
    const QString connection = QLatin1String(QSqlDatabase::defaultConnection);
    // An existing default connection is reused without being opened (the false argument), so the
    // open state is left to createDb or openDb. Otherwise a QSQLITE connection is added under the
    // default name.
    m_db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                              : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));

    m_resourceManager = new ResourceManager;
    m_labelManager = new LabelManager;
    m_resLabelRelationManager = new ResLabelRelationManager;
    // Codes 3 and 4 have no resource search here; runResourceSearch returns an empty list for
    // them.
    m_resourceSearches.insert(0, new ResourceSearchProcessKeyword);
    m_resourceSearches.insert(1, new ResourceSearchProcessInitial);
    m_resourceSearches.insert(2, new ResourceSearchProcessLabel);
    m_resourceSearches.insert(5, new ResourceSearchProcessAll);
    // Code 0 maps to no process, so runSort hands the list back unchanged, as it does for any
    // unknown code.
    m_sorts.insert(0, nullptr);
    m_sorts.insert(1, new ResourceSortProcessFileSizeBigToSmall);
    m_sorts.insert(2, new ResourceSortProcessFileSizeSmallToBig);
    m_sorts.insert(3, new ResourceSortProcessFileNameBigToSmall);
    m_sorts.insert(4, new ResourceSortProcessFileNameSmallToBig);
    m_sorts.insert(5, new ResourceSortProcessCreateDateBigToSmall);
    m_sorts.insert(6, new ResourceSortProcessCreateDateSmallToBig);
    m_labelSearches.insert(0, new LabelSearchProcessKeyword);
    m_labelSearches.insert(1, new LabelSearchProcessInitial);
    m_labelSearches.insert(2, new LabelSearchProcessResName);
    m_labelSearches.insert(3, new LabelSearchProcessAll);

    m_folderManager = new FolderManager;
    m_resFolderRelationManager = new ResFolderRelationManager;
    m_folderSearches.insert(0, new FolderSearchProcessFolderId);
    m_folderSearches.insert(1, new FolderSearchProcessResId);
    m_folderSearches.insert(2, new FolderSearchProcessAll);

    // The hub's announcements in declaration order: three run a cascade
    // first, the others are passed on as they are.
    IGlobalSignalManager *hub = GlobalSignalManager::instance();
    connect(hub, &IGlobalSignalManager::resourceAdded, this, &Explorer::onResourceAdd);
    connect(hub, &IGlobalSignalManager::resourceRemoved, this, &Explorer::onResourceRemove);
    connect(hub, &IGlobalSignalManager::resourceNameChanged, this, &IExplorer::resourceNameChanged);
    connect(hub, &IGlobalSignalManager::resourceAvailableChanged, this,
            &IExplorer::resourceAvailableChanged);
    connect(hub, &IGlobalSignalManager::resourceDeleteStateChanged, this,
            &IExplorer::resourceDeleteStateChanged);
    connect(hub, &IGlobalSignalManager::resourceToDustbin, this, &IExplorer::resourceToDustbin);
    connect(hub, &IGlobalSignalManager::resourceFromDustbin, this, &IExplorer::resourceFromDustbin);
    connect(hub, &IGlobalSignalManager::labelAdded, this, &IExplorer::labelAdd);
    connect(hub, &IGlobalSignalManager::labelRemoved, this, &Explorer::onLabelRemove);
    connect(hub, &IGlobalSignalManager::labelNameChanged, this, &IExplorer::labelNameChanged);
    connect(hub, &IGlobalSignalManager::resLabelRelationAdded, this,
            &IExplorer::resLabelRelationAdd);
    connect(hub, &IGlobalSignalManager::resLabelRelationRemoved, this,
            &IExplorer::resLabelRelationRemove);
    connect(hub, &IGlobalSignalManager::folderAdded, this, &IExplorer::folderAdd);
    connect(hub, &IGlobalSignalManager::folderRemoved, this, &IExplorer::folderRemove);
    connect(hub, &IGlobalSignalManager::folderNameChanged, this, &IExplorer::folderNameChanged);
    connect(hub, &IGlobalSignalManager::resFolderRelationAdded, this,
            &IExplorer::resFolderRelationAdd);
    connect(hub, &IGlobalSignalManager::resFolderRelationRemoved, this,
            &IExplorer::resFolderRelationRemove);
    connect(hub, &IGlobalSignalManager::resSelectChanged, this, &IExplorer::resSelectChanged);
    connect(hub, &IGlobalSignalManager::folderSelectChanged, this, &IExplorer::folderSelectChanged);
    connect(hub, &IGlobalSignalManager::resourceAddBegin, this, &IExplorer::resourceAddBegin);
    connect(hub, &IGlobalSignalManager::resourceAdding, this, &IExplorer::resourceAdding);
    connect(hub, &IGlobalSignalManager::resourceAddFinished, this,
            &IExplorer::resourceAddFinished);
}

bool Explorer::createDb(const QString &dbPath, QString &error)
{
    // The third argument is false here and true in openDb.
    if (!SqliteCommand::openDatabase(m_db, dbPath, false, error))
        return false;
    // The tables are readied in this fixed order. The first failure returns false: later tables
    // are not tried, and dbReplace is not emitted.
    if (!m_resourceManager->createTableIfMissing(error)
        || !m_labelManager->createTableIfMissing(error)
        || !m_resLabelRelationManager->createTableIfMissing(error)
        || !m_folderManager->createTableIfMissing(error)
        || !m_resFolderRelationManager->createTableIfMissing(error))
        return false;
    emit dbReplace();
    return true;
}

bool Explorer::openDb(const QString &dbPath, QString &error)
{
    // Opening never makes a file: a library that is not there is an error,
    // not a new empty database.
    if (!SqliteCommand::openDatabase(m_db, dbPath, true, error))
        return false;
    // Only the resource table gets missing columns added when an existing library is opened.
    if (!m_resourceManager->addMissingColumns(error))
        return false;
    emit dbReplace();
    return true;
}

bool Explorer::isDbOpen()
{
    return m_db.isOpen();
}

IResourcePtrList Explorer::addResources(const QStringList &paths, QString &error)
{
    return m_resourceManager->addResources(paths, error);
}

QStringList Explorer::storedResourcePaths(const QStringList &paths)
{
    return m_resourceManager->storedPathsAmong(paths);
}

void Explorer::cancelAddResources()
{
    m_resourceManager->cancelAddResources();
}

bool Explorer::removeResources(const QStringList &paths, QString &error)
{
    return m_resourceManager->removeResources(paths, error);
}

bool Explorer::moveResourcesToDustbin(const QStringList &paths, QString &error)
{
    return m_resourceManager->moveResourcesToDustbin(paths, error);
}

bool Explorer::restoreResourcesFromDustbin(const QStringList &paths, QString &error)
{
    return m_resourceManager->restoreResourcesFromDustbin(paths, error);
}

IResourcePtr Explorer::resourceById(const QString &resourceId)
{
    return m_resourceManager->resourceById(resourceId);
}

IResourcePtr Explorer::resourceByPath(const QString &path)
{
    return m_resourceManager->resourceByPath(ICommon::normalizePath(path));
}

IResourcePtrList Explorer::allResources()
{
    return m_resourceManager->allResources();
}

IResourcePtrList Explorer::runResourceSearch(const IFolderPtr &folder, int searchType,
                                             const QVariant &param)
{
    // An unknown code yields an empty list, not an error.
    ResourceSearchProcess *search = m_resourceSearches.value(searchType, nullptr);
    if (!search)
        return IResourcePtrList();
    return search->searchResources(this, folder, searchType, param);
}

IResourcePtrList Explorer::runSort(const IResourcePtrList &list, int sortType)
{
    ResourceSortProcess *sort = m_sorts.value(sortType, nullptr);
    if (!sort)
        return list;
    return sort->sortResources(list);
}

IResourcePtrList Explorer::searchResources(IFolderPtr folder, QList<int> searchTypes,
                                           const QVariant &param, int sortType)
{
    // With no codes, the search runs code 5, the process registered as ResourceSearchProcessAll,
    // and needs no merging.
    if (searchTypes.isEmpty()) {
        IResourcePtrList list = runResourceSearch(folder, 5, param);
        if (sortType != 0)
            list = runSort(list, sortType);
        return list;
    }
    // One entry per id, in id order, the last found for an id winning: what
    // a map keyed by id gives, without a node per resource.
    IResourcePtrList found;
    for (int code : qAsConst(searchTypes)) {
        const IResourcePtrList results = runResourceSearch(folder, code, param);
        // The first result is taken whole, since Qt lists share their data on assignment, rather
        // than being appended entry by entry.
        if (found.isEmpty())
            found = results;
        else
            found += results;
    }
    QVector<QString> ids;
    ids.reserve(found.size());
    for (const IResourcePtr &resource : qAsConst(found))
        ids.append(resource->id());
    std::vector<int> order(size_t(found.size()));
    std::iota(order.begin(), order.end(), 0);
    // Equal ids keep the order in which they were found, so the last of each run of equal ids is
    // the last found.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byId = ids.at(a).compare(ids.at(b));
        return byId < 0 || (byId == 0 && a < b);
    });
    std::vector<int> kept;
    kept.reserve(order.size());
    // An entry is dropped when the next one in id order has the same id. For example, found [r2,
    // r1, r1'] gives order [1, 2, 0] and kept [2, 0], which is [r1', r2].
    for (size_t i = 0; i < order.size(); ++i) {
        if (i + 1 < order.size() && ids.at(order[i + 1]) == ids.at(order[i]))
            continue;
        kept.push_back(order[i]);
    }
    IResourcePtrList list;
    // With no duplicates, the merged list is reordered in place instead of being copied entry by
    // entry.
    if (kept.size() == size_t(found.size())) {
        // Every resource stays: the list itself is put in order.
        list = found;
        // Dropping found's reference leaves list as the only holder of the data, so the swaps in
        // permute do not detach and copy it.
        found = IResourcePtrList();
        permute(list, kept);
    } else {
        list.reserve(int(kept.size()));
        for (int index : kept)
            list.append(found.at(index));
    }
    // Sorting runs after merging, so a sort order replaces the id order.
    if (sortType != 0)
        list = runSort(list, sortType);
    return list;
}

IResourcePtrList Explorer::searchResourcesByType(IFolderPtr folder, int searchType,
                                                 const QVariant &param, int sortType)
{
    IResourcePtrList list = runResourceSearch(folder, searchType, param);
    if (sortType != 0)
        list = runSort(list, sortType);
    return list;
}

bool Explorer::addLabel(const QString &name, QString &error)
{
    // A name that already has a label is not added again, and the call reports success.
    if (!m_labelManager->labelsByName(name).isEmpty())
        return true;
    return !m_labelManager->addLabel(name, error).isNull();
}

bool Explorer::removeLabels(const QString &name, QString &error)
{
    const ILabelPtrList labels = m_labelManager->labelsByName(name);
    // Every label with this name is removed; the result is true whatever removeLabel does.
    for (const ILabelPtr &label : labels)
        m_labelManager->removeLabel(label->id(), error);
    return true;
}

ILabelPtr Explorer::labelById(const QString &labelId)
{
    return m_labelManager->labelById(labelId);
}

ILabelPtrList Explorer::allLabels()
{
    return m_labelManager->allLabels();
}

ILabelPtrList Explorer::searchLabels(QList<int> searchTypes, const QVariant &param)
{
    if (searchTypes.isEmpty())
        return ILabelPtrList();
    // Only the first code is used; any further codes are ignored.
    const int code = searchTypes.first();
    LabelSearchProcess *search = m_labelSearches.value(code, nullptr);
    if (!search)
        return ILabelPtrList();
    return search->searchLabels(m_resourceManager, m_labelManager, m_resLabelRelationManager,
                                code, param);
}

bool Explorer::addResourceLabel(const QString &resourcePath, const QString &labelName,
                                QString &error)
{
    // A path without a stored resource has nothing to relate.
    const IResourcePtr resource = m_resourceManager->resourceByPath(resourcePath);
    if (!resource)
        return true;
    const ILabelPtrList labels = m_labelManager->labelsByName(labelName);
    // The resource is related to every label of that name, and each new relation is announced
    // alone. An unknown label name relates nothing and still returns true.
    for (const ILabelPtr &label : labels) {
        IResLabelRelationPtr relation =
            m_resLabelRelationManager->addRelation(resource->id(), label->id(), error);
        if (relation)
            emit resLabelRelationAdd(IResLabelRelationPtrList{relation});
    }
    return true;
}

bool Explorer::addResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                                 QString &error)
{
    for (const QString &path : resourcePaths) {
        const IResourcePtr resource = m_resourceManager->resourceByPath(path);
        if (!resource)
            continue;
        // Unlike addResourceLabel, nothing is emitted here, and paths with no stored resource are
        // skipped.
        const ILabelPtrList labels = m_labelManager->labelsByName(labelName);
        for (const ILabelPtr &label : labels)
            m_resLabelRelationManager->addRelation(resource->id(), label->id(), error);
    }
    return true;
}

QStringList Explorer::labelRelationIds(const QString &resourceId, const QString &labelName)
{
    QStringList ids;
    const IResLabelRelationPtrList relations =
        m_resLabelRelationManager->relationsByResId(resourceId);
    for (const IResLabelRelationPtr &relation : relations) {
        const ILabelPtr label = m_labelManager->labelById(relation->labelId());
        // Only relations whose label lookup gives back that same label, carrying the wanted name,
        // are collected.
        if (label->id() == relation->labelId() && label->name() == labelName)
            ids.append(relation->relationId());
    }
    return ids;
}

bool Explorer::removeResourceLabel(const QString &resourcePath, const QString &labelName,
                                   QString &error)
{
    const IResourcePtr resource = m_resourceManager->resourceByPath(resourcePath);
    if (!resource)
        return true;
    m_resLabelRelationManager->removeRelations(labelRelationIds(resource->id(), labelName),
                                               error);
    // After the relations go, any label of that name with no relation left is removed too.
    const ILabelPtrList labels = m_labelManager->labelsByName(labelName);
    for (const ILabelPtr &label : labels) {
        if (m_resLabelRelationManager->relationsByLabelId(label->id()).isEmpty())
            m_labelManager->removeLabel(label->id(), error);
    }
    return true;
}

bool Explorer::removeResourcesLabel(const QStringList &resourcePaths, const QString &labelName,
                                    QString &error)
{
    QStringList ids;
    for (const QString &path : resourcePaths) {
        const IResourcePtr resource = m_resourceManager->resourceByPath(path);
        if (!resource)
            continue;
        ids.append(labelRelationIds(resource->id(), labelName));
    }
    // All relation ids are removed in one call. Unlike removeResourceLabel, labels left without
    // relations are kept.
    m_resLabelRelationManager->removeRelations(ids, error);
    return true;
}

IFolderPtr Explorer::addFolder(const QString &name, int folderType, QString &error)
{
    return m_folderManager->addFolder(name, folderType, error);
}

IFolderPtr Explorer::createFolder(const QString &name, int folderType)
{
    return m_folderManager->createFolder(name, folderType);
}

bool Explorer::removeFolder(const QString &folderId, QString &error)
{
    // The folder's relations are removed whatever the folder removal returned; the result reflects
    // the folder removal only.
    const bool result = m_folderManager->removeFolder(folderId, error);
    const IResFolderRelationPtrList relations =
        m_resFolderRelationManager->relationsByFolderId(folderId);
    for (const IResFolderRelationPtr &relation : relations)
        m_resFolderRelationManager->removeRelation(relation->relationId(), error);
    return result;
}

IFolderPtr Explorer::folderById(const QString &folderId)
{
    return m_folderManager->folderById(folderId);
}

IFolderPtrList Explorer::allFolders()
{
    return m_folderManager->allFolders();
}

IFolderPtrList Explorer::searchFolders(QList<int> searchTypes, const QVariant &param)
{
    // Keyed by folder id, so a folder found by several codes appears once: the last process to
    // find it wins, and the result comes in id order. Unknown codes are skipped; no codes give an
    // empty list.
    QMap<QString, IFolderPtr> merged;
    for (int code : qAsConst(searchTypes)) {
        FolderSearchProcess *search = m_folderSearches.value(code, nullptr);
        if (!search)
            continue;
        const IFolderPtrList found = search->searchFolders(
            m_resourceManager, m_folderManager, m_resFolderRelationManager, param);
        for (const IFolderPtr &folder : found)
            merged.insert(folder->id(), folder);
    }
    return merged.values();
}

bool Explorer::addResourcesToFolder(const QStringList &resourcePaths, const QString &folderId,
                                    QString &error)
{
    // A folder without a stored row gets nothing, yet the call still reports success.
    if (!isStoredFolder(folderId))
        return true;
    QStringList ids;
    for (const QString &path : resourcePaths) {
        const IResourcePtr resource = m_resourceManager->resourceByPath(path);
        if (resource)
            ids.append(resource->id());
    }
    // Paths with no stored resource are left out, and the remaining ids are related in one call.
    m_resFolderRelationManager->addRelations(ids, folderId, error);
    return true;
}

bool Explorer::isStoredFolder(const QString &folderId)
{
    // A folder without a row would get relations that no folder shows, and
    // its resources would leave "unclassified" for nowhere.
    const IFolderPtr folder = m_folderManager->folderById(folderId);
    // The returned folder must carry the asked-for, non-empty id. An empty folderId is therefore
    // never stored, even if the lookup returns a folder with an empty id.
    return folder && !folder->id().isEmpty() && folder->id() == folderId;
}

bool Explorer::removeResourcesFromFolder(const QStringList &resourcePaths,
                                         const QString &folderId, QString &error)
{
    IResFolderRelationPtrList removed;
    for (const QString &path : resourcePaths) {
        const IResourcePtr resource = m_resourceManager->resourceByPath(path);
        if (!resource)
            continue;
        // All relations of the folder are read again for each resource, and only those of this
        // resource are removed.
        const IResFolderRelationPtrList relations =
            m_resFolderRelationManager->relationsByFolderId(folderId);
        for (const IResFolderRelationPtr &relation : relations) {
            if (relation->resId() != resource->id())
                continue;
            m_resFolderRelationManager->removeRelation(relation->relationId(), error);
            removed.append(relation);
        }
    }
    // Emitted once with every removed relation, even when the list is empty.
    emit resFolderRelationRemove(removed);
    return true;
}

IResourceManager *Explorer::resourceManager()
{
    return m_resourceManager;
}

ILabelManager *Explorer::labelManager()
{
    return m_labelManager;
}

IResLabelRelationManager *Explorer::resLabelRelationManager()
{
    return m_resLabelRelationManager;
}

IFolderManager *Explorer::folderManager()
{
    return m_folderManager;
}

IResFolderRelationManager *Explorer::resFolderRelationManager()
{
    return m_resFolderRelationManager;
}

void Explorer::onResourceAdd(IResourcePtrList resList)
{
    // Listeners hear of the new resources before any folder relation is made for them.
    emit resourceAdd(resList);
    // The import hands over the stored resources themselves: relating them
    // by their ids spares looking every path up again, which reads the whole
    // resource table each time (it has no index on the path). Only those
    // still stored are related: the event loop may have run during the
    // import, and a resource removed meanwhile must not leave a relation.
    QStringList ids;
    QStringList paths;
    for (const IResourcePtr &resource : qAsConst(resList)) {
        ids.append(resource->id());
        paths.append(resource->path());
    }
    QSet<QString> stored;
    QString error;
    // known is false when the query fails. stored then cannot be trusted, and the loop below falls
    // back to path lookups.
    const bool known = StoreQuery::collectAmong(
        QStringLiteral("select resourceId from resourceMananger where resourceId in (%1)"),
        QVariantList(), ids, stored, error);
    QStringList present;
    for (const QString &id : qAsConst(ids)) {
        if (stored.contains(id))
            present.append(id);
    }
    const IFolderPtrList selected = FolderSelector::instance()->selectedFolders();
    for (const IFolderPtr &folder : selected) {
        // Only ordinary folders get the new resources; null entries and other folder types are
        // skipped.
        if (!folder || folder->type() != FolderTypeOrdinary)
            continue;
        // addResourcesToFolder checks the folder itself and finds each resource by path again.
        if (!known)
            addResourcesToFolder(paths, folder->id(), error);
        else if (isStoredFolder(folder->id()))
            m_resFolderRelationManager->addRelations(present, folder->id(), error);
    }
}

void Explorer::onResourceRemove(IResourcePtrList resList)
{
    QString error;
    // Label relations of each resource go in one call, folder relations one at a time.
    for (const IResourcePtr &resource : qAsConst(resList)) {
        QStringList labelRelations;
        const IResLabelRelationPtrList labels =
            m_resLabelRelationManager->relationsByResId(resource->id());
        for (const IResLabelRelationPtr &relation : labels)
            labelRelations.append(relation->relationId());
        m_resLabelRelationManager->removeRelations(labelRelations, error);
        const IResFolderRelationPtrList folders =
            m_resFolderRelationManager->relationsByResId(resource->id());
        for (const IResFolderRelationPtr &relation : folders)
            m_resFolderRelationManager->removeRelation(relation->relationId(), error);
    }
    // The re-emission comes last, so a listener that reads relations on resourceRemove finds none
    // left for these resources.
    emit resourceRemove(resList);
}

void Explorer::onLabelRemove(ILabelPtrList labelList)
{
    QStringList ids;
    for (const ILabelPtr &label : qAsConst(labelList)) {
        const IResLabelRelationPtrList relations =
            m_resLabelRelationManager->relationsByLabelId(label->id());
        for (const IResLabelRelationPtr &relation : relations)
            ids.append(relation->relationId());
    }
    QString error;
    // The relations of all removed labels go in one call before labelRemove is re-emitted.
    m_resLabelRelationManager->removeRelations(ids, error);
    emit labelRemove(labelList);
}

