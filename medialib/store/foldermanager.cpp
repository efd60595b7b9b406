#include "medialib/store/foldermanager.h"

#include "medialib/store/folder.h"
#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QSqlQuery>
#include <QUuid>

namespace {

QVariantMap newFolderRow(const QString &name)
{
    QVariantMap map;
    map.insert(QStringLiteral("folderId"), QUuid::createUuid().toString());
    map.insert(QStringLiteral("folderName"), name);
    return map;
}

} // namespace

FolderManager::FolderManager()
    : m_table(QStringLiteral("folderManager"))
{
    const QString type = QStringLiteral("varchar[128]");
    m_columns << SqlColumn(QStringLiteral("folderId"), type, SqlColumnConstraintPrimaryKey)
              << SqlColumn(QStringLiteral("folderName"), type, SqlColumnConstraintNone);
}

QString FolderManager::tableName() const
{
    return m_table;
}

QList<SqlColumn> FolderManager::columns() const
{
    return m_columns;
}

IFolderPtr FolderManager::folderFromRow(const QVariantMap &row)
{
    Folder *folder = new Folder(FolderTypeOrdinary);
    folder->fromMap(row);
    return IFolderPtr(folder);
}

IFolderPtr FolderManager::addFolder(const QString &name, int folderType, QString &error)
{
    const QVariantMap map = newFolderRow(name);
    if (!SqliteCommand::instance()->insert(m_table, map, error))
        return IFolderPtr();
    Folder *folder = new Folder(folderType);
    folder->fromMap(map);
    IFolderPtr pointer(folder);
    emit GlobalSignalManager::instance()->folderAdded(IFolderPtrList{pointer});
    return pointer;
}

IFolderPtr FolderManager::createFolder(const QString &name, int folderType)
{
    Folder *folder = new Folder(folderType);
    folder->fromMap(newFolderRow(name));
    return IFolderPtr(folder);
}

bool FolderManager::removeFolder(const QString &folderId, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    const QVariantMap row =
        command->rowByKey(m_table, QStringLiteral("folderId"), folderId, error);
    if (!command->remove(m_table, QStringLiteral("folderId"), folderId, error))
        return false;
    emit GlobalSignalManager::instance()->folderRemoved(IFolderPtrList{folderFromRow(row)});
    return true;
}

int FolderManager::folderCount()
{
    return SqliteCommand::instance()->count(m_table);
}

IFolderPtr FolderManager::folderById(const QString &folderId)
{
    QString error;
    return folderFromRow(
        SqliteCommand::instance()->rowByKey(m_table, QStringLiteral("folderId"), folderId, error));
}

IFolderPtr FolderManager::folderAt(int row)
{
    QString error;
    return folderFromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
}

IFolderPtrList FolderManager::allFolders()
{
    IFolderPtrList list;
    QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
    while (query.next())
        list.append(folderFromRow(SqliteCommand::recordToMap(query)));
    return list;
}

IFolderPtrList FolderManager::foldersByName(const QString &name)
{
    QList<QVariantMap> rows;
    QString error;
    IFolderPtrList list;
    if (!StoreQuery::selectRows(QStringLiteral("select * from folderManager where folderName = ?"),
                                QVariantList{name}, rows, error))
        return list;
    for (const QVariantMap &row : qAsConst(rows))
        list.append(folderFromRow(row));
    return list;
}

bool FolderManager::createTableIfMissing(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    if (command->tableExists(m_table, error))
        return true;
    return command->createTable(m_table, m_columns, error);
}
