#include "medialib/store/resfolderrelationmanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/resfolderrelation.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QSqlQuery>
#include <QUuid>

ResFolderRelationManager::ResFolderRelationManager()
    : m_table(QStringLiteral("resFolderRelationManager"))
{
    const QString type = QStringLiteral("varchar[128]");
    m_columns << SqlColumn(QStringLiteral("relationId"), type, SqlColumnConstraintPrimaryKey)
              << SqlColumn(QStringLiteral("resId"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("folderId"), type, SqlColumnConstraintNone);
}

QString ResFolderRelationManager::tableName() const
{
    return m_table;
}

QList<SqlColumn> ResFolderRelationManager::columns() const
{
    return m_columns;
}

IResFolderRelationPtr ResFolderRelationManager::relationFromRow(const QVariantMap &row)
{
    ResFolderRelation *relation = new ResFolderRelation;
    relation->fromMap(row);
    return IResFolderRelationPtr(relation);
}

IResFolderRelationPtrList ResFolderRelationManager::addRelations(const QStringList &resIds,
                                                                 const QString &folderId,
                                                                 QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    IResFolderRelationPtrList added;
    for (const QString &resId : resIds) {
        QList<QVariantMap> rows;
        // A failed check is noted in error; the pair is stored all the same.
        if (StoreQuery::selectRows(QStringLiteral("select * from resFolderRelationManager "
                                                  "where resId = ? and folderId = ?"),
                                   QVariantList{resId, folderId}, rows, error)
            && !rows.isEmpty())
            continue;
        QVariantMap map;
        map.insert(QStringLiteral("relationId"), QUuid::createUuid().toString());
        map.insert(QStringLiteral("resId"), resId);
        map.insert(QStringLiteral("folderId"), folderId);
        if (!command->insert(m_table, map, error))
            continue;
        added.append(relationFromRow(map));
    }
    if (!added.isEmpty())
        emit GlobalSignalManager::instance()->resFolderRelationAdded(added);
    return added;
}

bool ResFolderRelationManager::removeRelation(const QString &relationId, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    const QVariantMap row =
        command->rowByKey(m_table, QStringLiteral("relationId"), relationId, error);
    if (!command->remove(m_table, QStringLiteral("relationId"), relationId, error))
        return false;
    emit GlobalSignalManager::instance()->resFolderRelationRemoved(
        IResFolderRelationPtrList{relationFromRow(row)});
    return true;
}

int ResFolderRelationManager::relationCount()
{
    return SqliteCommand::instance()->count(m_table);
}

IResFolderRelationPtr ResFolderRelationManager::relationAt(int row)
{
    QString error;
    return relationFromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
}

IResFolderRelationPtr ResFolderRelationManager::relationById(const QString &relationId)
{
    QString error;
    return relationFromRow(SqliteCommand::instance()->rowByKey(
        m_table, QStringLiteral("relationId"), relationId, error));
}

IResFolderRelationPtrList ResFolderRelationManager::relationsWhere(const QString &column,
                                                                   const QString &value)
{
    QList<QVariantMap> rows;
    QString error;
    IResFolderRelationPtrList list;
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from resFolderRelationManager where %1 = ?").arg(column),
            QVariantList{value}, rows, error))
        return list;
    for (const QVariantMap &row : qAsConst(rows))
        list.append(relationFromRow(row));
    return list;
}

IResFolderRelationPtrList ResFolderRelationManager::relationsByResId(const QString &resId)
{
    return relationsWhere(QStringLiteral("resId"), resId);
}

IResFolderRelationPtrList ResFolderRelationManager::relationsByFolderId(const QString &folderId)
{
    return relationsWhere(QStringLiteral("folderId"), folderId);
}

IResFolderRelationPtrList ResFolderRelationManager::allRelations()
{
    IResFolderRelationPtrList list;
    QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
    while (query.next())
        list.append(relationFromRow(SqliteCommand::recordToMap(query)));
    return list;
}

IResourcePtrList ResFolderRelationManager::folderResourcesNameLike(const QString &folderId,
                                                                   const QString &text,
                                                                   bool startsWith,
                                                                   QString &error)
{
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

bool ResFolderRelationManager::createTableIfMissing(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    if (command->tableExists(m_table, error))
        return true;
    return command->createTable(m_table, m_columns, error);
}
