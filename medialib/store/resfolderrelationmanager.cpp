/*
 * Stores and queries resource-to-folder pairs in the resFolderRelationManager table. addRelations
 * drops pairs that are already stored, writes the rest in one transaction and announces them
 * through the global signal manager. removeRelation announces the single removed row. The name
 * searches join this table with resourceMananger in SQL, then narrow the rows with
 * StoreQuery::filterLike before building resources through ResourceManager.
 */
#include "medialib/store/resfolderrelationmanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/storequery.h"

ResFolderRelationManager::ResFolderRelationManager()
    : RelationManager(QStringLiteral("resFolderRelationManager"), QStringLiteral("folderId"))
{
}

IResFolderRelationPtrList ResFolderRelationManager::addRelations(const QStringList &resIds,
                                                                 const QString &folderId,
                                                                 QString &error)
{
    // The pairs stored already come from one read, and the new ones are
    // written in one transaction: the table has no index, so a check per id
    // would read all of it every time. When the read fails each id is
    // checked on its own (a failed check stores the pair all the same).
    QSet<QString> paired;
    // An empty list skips the read entirely. When the read fails, error keeps its message while
    // the loop falls back to checking each id on its own.
    const bool known = !resIds.isEmpty() && pairedAmong(resIds, folderId, paired, error);
    QStringList fresh;
    for (const QString &resId : resIds) {
        // After a failed batch read, paired holds only the ids taken in this loop, so each new id
        // still costs one pairStored query.
        if (known ? paired.contains(resId)
                  : (paired.contains(resId) || pairStored(resId, folderId, error)))
            continue;
        // Recording the id here makes a later duplicate skip, so resIds [a, a] stores one pair
        // only.
        paired.insert(resId);
        fresh.append(resId);
    }
    // With fresh empty, nothing is stored or emitted, yet error may still hold a message from the
    // checks above.
    const IResFolderRelationPtrList added = storePairs(fresh, folderId, error);
    if (!added.isEmpty())
        emit GlobalSignalManager::instance()->resFolderRelationAdded(added);
    return added;
}

bool ResFolderRelationManager::removeRelation(const QString &relationId, QString &error)
{
    QVariantMap row;
    // The relation sent with the signal is rebuilt from row as removeRow filled it.
    if (!removeRow(QStringLiteral("relationId"), relationId, row, error))
        return false;
    emit GlobalSignalManager::instance()->resFolderRelationRemoved(
        IResFolderRelationPtrList{relationFromRow(row)});
    return true;
}

IResFolderRelationPtrList ResFolderRelationManager::relationsByFolderId(const QString &folderId)
{
    return relationsByOtherId(folderId);
}

IResourcePtrList ResFolderRelationManager::folderResourcesNameLike(const QString &folderId,
                                                                   const QString &text,
                                                                   bool startsWith,
                                                                   QString &error)
{
    // The folder's resource ids come from a subquery, and LIKE takes '/' as its escape character,
    // so literal wildcards in the pattern must be escaped with it.
    const QString statement = QStringLiteral(
        "select * from resourceMananger where resourceMananger.resourceId in "
        "(select resFolderRelationManager.resId from resFolderRelationManager "
        "where resFolderRelationManager.folderId = ?) "
        "and resourceMananger.resourceName like ? escape '/'");
    const QString pattern =
        startsWith ? StoreQuery::startsWithPattern(text) : StoreQuery::containsPattern(text);
    QList<QVariantMap> rows;
    IResourcePtrList list;
    if (!StoreQuery::selectRows(statement, QVariantList{folderId, pattern}, rows, error))
        return list;
    // A row survives only if both the SQL LIKE and filterLike on the raw text accept its
    // resourceName.
    rows = StoreQuery::filterLike(rows, QStringLiteral("resourceName"), text, startsWith);
    for (const QVariantMap &row : qAsConst(rows))
        list.append(ResourceManager::resourceFromRow(row));
    return list;
}

IResourcePtrList ResFolderRelationManager::folderResourcesNameContains(const QString &folderId,
                                                                       const QString &text,
                                                                       QString &error)
{
    return folderResourcesNameLike(folderId, text, false, error);
}

IResourcePtrList ResFolderRelationManager::folderResourcesNameStartsWith(const QString &folderId,
                                                                         const QString &text,
                                                                         QString &error)
{
    return folderResourcesNameLike(folderId, text, true, error);
}
