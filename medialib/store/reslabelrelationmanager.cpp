#include "medialib/store/reslabelrelationmanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/reslabelrelation.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QSqlQuery>
#include <QUuid>

ResLabelRelationManager::ResLabelRelationManager()
    : m_table(QStringLiteral("resLabelRelationMananger"))
{
    const QString type = QStringLiteral("varchar[128]");
    m_columns << SqlColumn(QStringLiteral("relationId"), type, SqlColumnConstraintPrimaryKey)
              << SqlColumn(QStringLiteral("resId"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("labelId"), type, SqlColumnConstraintNone);
}

QString ResLabelRelationManager::tableName() const
{
    return m_table;
}

QList<SqlColumn> ResLabelRelationManager::columns() const
{
    return m_columns;
}

IResLabelRelationPtr ResLabelRelationManager::relationFromRow(const QVariantMap &row)
{
    ResLabelRelation *relation = new ResLabelRelation;
    relation->fromMap(row);
    return IResLabelRelationPtr(relation);
}

IResLabelRelationPtr ResLabelRelationManager::addRelation(const QString &resId,
                                                          const QString &labelId, QString &error)
{
    QList<QVariantMap> rows;
    // A failed check is noted in error; the pair is stored all the same.
    if (StoreQuery::selectRows(QStringLiteral("select * from resLabelRelationMananger "
                                              "where resId = ? and labelId = ?"),
                               QVariantList{resId, labelId}, rows, error)
        && !rows.isEmpty())
        return IResLabelRelationPtr();
    QVariantMap map;
    map.insert(QStringLiteral("relationId"), QUuid::createUuid().toString());
    map.insert(QStringLiteral("resId"), resId);
    map.insert(QStringLiteral("labelId"), labelId);
    if (!SqliteCommand::instance()->insert(m_table, map, error))
        return IResLabelRelationPtr();
    IResLabelRelationPtr relation = relationFromRow(map);
    emit GlobalSignalManager::instance()->resLabelRelationAdded(
        IResLabelRelationPtrList{relation});
    return relation;
}

bool ResLabelRelationManager::removeRelations(const QStringList &relationIds, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    IResLabelRelationPtrList removed;
    for (const QString &relationId : relationIds) {
        const QVariantMap row =
            command->rowByKey(m_table, QStringLiteral("relationId"), relationId, error);
        // Only relations that were really there are announced as removed.
        if (row.isEmpty())
            continue;
        if (!command->remove(m_table, QStringLiteral("relationId"), relationId, error))
            continue;
        removed.append(relationFromRow(row));
    }
    if (!removed.isEmpty())
        emit GlobalSignalManager::instance()->resLabelRelationRemoved(removed);
    return true;
}

int ResLabelRelationManager::relationCount()
{
    return SqliteCommand::instance()->count(m_table);
}

IResLabelRelationPtr ResLabelRelationManager::relationAt(int row)
{
    QString error;
    return relationFromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
}

IResLabelRelationPtr ResLabelRelationManager::relationById(const QString &relationId)
{
    QString error;
    return relationFromRow(SqliteCommand::instance()->rowByKey(
        m_table, QStringLiteral("relationId"), relationId, error));
}

IResLabelRelationPtrList ResLabelRelationManager::relationsWhere(const QString &column,
                                                                 const QString &value)
{
    QList<QVariantMap> rows;
    QString error;
    IResLabelRelationPtrList list;
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from resLabelRelationMananger where %1 = ?").arg(column),
            QVariantList{value}, rows, error))
        return list;
    for (const QVariantMap &row : qAsConst(rows))
        list.append(relationFromRow(row));
    return list;
}

IResLabelRelationPtrList ResLabelRelationManager::relationsByResId(const QString &resId)
{
    return relationsWhere(QStringLiteral("resId"), resId);
}

IResLabelRelationPtrList ResLabelRelationManager::relationsByLabelId(const QString &labelId)
{
    return relationsWhere(QStringLiteral("labelId"), labelId);
}

IResLabelRelationPtrList ResLabelRelationManager::allRelations()
{
    IResLabelRelationPtrList list;
    QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
    while (query.next())
        list.append(relationFromRow(SqliteCommand::recordToMap(query)));
    return list;
}

bool ResLabelRelationManager::createTableIfMissing(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    if (command->tableExists(m_table, error))
        return true;
    return command->createTable(m_table, m_columns, error);
}
