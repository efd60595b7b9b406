/*
 * Stores resource-to-label pairs in the resLabelRelationMananger table one at a time and announces
 * added and removed relations through the global signal manager.
 */
#include "medialib/store/reslabelrelationmanager.h"

#include "medialib/store/globalsignalmanager.h"

ResLabelRelationManager::ResLabelRelationManager()
    : RelationManager(QStringLiteral("resLabelRelationMananger"), QStringLiteral("labelId"))
{
}

IResLabelRelationPtr ResLabelRelationManager::addRelation(const QString &resId,
                                                          const QString &labelId, QString &error)
{
    // An existing pair gives a null result with error untouched, so a duplicate and a failed
    // insert look alike by the return value alone.
    if (pairStored(resId, labelId, error))
        return IResLabelRelationPtr();
    IResLabelRelationPtr relation = storePair(resId, labelId, error);
    if (relation)
        emit GlobalSignalManager::instance()->resLabelRelationAdded(
            IResLabelRelationPtrList{relation});
    return relation;
}

bool ResLabelRelationManager::removeRelations(const QStringList &relationIds, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    const QString key = QStringLiteral("relationId");
    IResLabelRelationPtrList removed;
    for (const QString &relationId : relationIds) {
        const QVariantMap row = command->rowByKey(m_table, key, relationId, error);
        // Only relations that were really there are announced as removed.
        if (row.isEmpty() || !command->remove(m_table, key, relationId, error))
            continue;
        removed.append(relationFromRow(row));
    }
    if (!removed.isEmpty())
        emit GlobalSignalManager::instance()->resLabelRelationRemoved(removed);
    // True even when ids were missing or failed; error may then keep the last message written by a
    // read or removal.
    return true;
}

IResLabelRelationPtrList ResLabelRelationManager::relationsByLabelId(const QString &labelId)
{
    return relationsByOtherId(labelId);
}
