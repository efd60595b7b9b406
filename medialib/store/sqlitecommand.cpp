/*
 * Runs the store's SQLite work through QSqlQuery objects made per call on the default connection,
 * so the db given to openDatabase() must be that connection for the other methods to see it. Table
 * and column names are spliced into the statement text, while values are bound as ? parameters
 * through StoreQuery::execPrepared. Most methods report failure as false, an empty map or an
 * invalid QVariant with an error text in error, so the return value alone cannot tell an empty
 * result from a failed one.
 */
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringList>

namespace {

// An unknown constraint gives an empty definition, which createTable drops.
QString columnDefinition(const SqlColumn &column)
{
    switch (column.constraint) {
    case SqlColumnConstraintNone:
        return QStringLiteral("%1 %2").arg(column.name, column.type);
    case SqlColumnConstraintPrimaryKey:
        return QStringLiteral("%1 %2 primary key").arg(column.name, column.type);
    case SqlColumnConstraintUnique:
        return QStringLiteral("%1 %2 unique").arg(column.name, column.type);
    default:
        return QString();
    }
}

} // namespace

using StoreQuery::execPrepared;

SqliteCommand *SqliteCommand::instance()
{
    static SqliteCommand *command = nullptr;
    if (!command)
        command = new SqliteCommand;
    return command;
}

// Fields become keys by name; two fields of one name, as from a join, keep only the later value.
QVariantMap SqliteCommand::recordToMap(const QSqlQuery &query)
{
    QVariantMap map;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        map.insert(record.fieldName(i), query.value(i));
    return map;
}

bool SqliteCommand::openDatabase(QSqlDatabase &db, const QString &path, bool mustExist,
                                 QString &error)
{
    // The name is set before the existence check, so a failed check still leaves db closed and
    // named after path; without mustExist, opening a missing path lets SQLite create the file.
    if (db.isOpen())
        db.close();
    db.setDatabaseName(path);
    if (mustExist && !QFileInfo(path).isFile()) {
        error = QCoreApplication::translate("SqliteCommand", "资源库文件不存在: %1").arg(path);
        return false;
    }
    if (!db.open()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

bool SqliteCommand::createTable(const QString &table, const QList<SqlColumn> &columns,
                                QString &error)
{
    QStringList definitions;
    for (const SqlColumn &column : columns) {
        const QString definition = columnDefinition(column);
        if (!definition.isEmpty())
            definitions.append(definition);
    }
    // With no usable column the statement has no column list at all and the driver's rejection
    // lands in error. Example: id integer primary key and name text give create table t(id integer
    // primary key,name text).
    QString statement = QStringLiteral("create table %1").arg(table);
    if (!definitions.isEmpty())
        statement = QStringLiteral("%1(%2)").arg(statement, definitions.join(QLatin1Char(',')));
    QSqlQuery query;
    if (!query.exec(statement)) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

bool SqliteCommand::tableExists(const QString &table, QString &error)
{
    QSqlQuery query;
    if (!query.exec(QStringLiteral(
            "select name from sqlite_master where type = 'table' order by name"))) {
        error = query.lastError().text();
        return false;
    }
    // Names are compared here in C++, so the match is exact and case-sensitive; a table not found
    // returns false with error untouched, as a failed query returns false with error set.
    while (query.next()) {
        if (query.value(0).toString() == table)
            return true;
    }
    return false;
}

bool SqliteCommand::addColumn(const QString &table, const SqlColumn &column, QString &error)
{
    QString statement;
    switch (column.constraint) {
    case SqlColumnConstraintNone:
        statement = QStringLiteral("alter table %1 add column %2 %3")
                        .arg(table, column.name, column.type);
        break;
    case SqlColumnConstraintPrimaryKey:
        statement = QStringLiteral("alter table %1 add column %2 %3 primary key")
                        .arg(table, column.name, column.type);
        break;
    case SqlColumnConstraintUnique:
        statement = QStringLiteral("alter table %1 add column %2 %3 unique")
                        .arg(table, column.name, column.type);
        break;
    default:
        break;
    }
    QSqlQuery query;
    if (statement.isEmpty()) {
        // The driver refuses an empty statement without a text of its own.
        error = QCoreApplication::translate("SqliteCommand", "无法添加列 %1: 未知的约束 %2")
                    .arg(column.name, QString::number(column.constraint));
        return false;
    }
    if (!query.exec(statement)) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

bool SqliteCommand::columnExists(const QString &table, const QString &column, QString &error)
{
    // The column name is matched anywhere in the stored CREATE text, so a
    // name that is part of a longer one counts as present.
    QSqlQuery query;
    // The column becomes the like pattern %column%, bound as a value; SQLite's like ignores ASCII
    // case, so a name differing only in case also matches.
    const QVariantList values{table, QStringLiteral("%%1%").arg(column)};
    if (!execPrepared(query,
                      QStringLiteral("select sql from sqlite_master where name = ? and sql like ?"),
                      values, error))
        return false;
    return query.next();
}

bool SqliteCommand::insert(const QString &table, const QVariantMap &values, QString &error)
{
    // keys() and the iterator both walk the map in sorted key order, so each column name lines up
    // with its bound value.
    const QStringList keys = values.keys();
    QStringList markers;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        markers.append(QStringLiteral("?"));
        bound.append(it.value());
    }
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(table, keys.join(QLatin1Char(',')),
                                       markers.join(QLatin1Char(',')));
    QSqlQuery query;
    return execPrepared(query, statement, bound, error);
}

bool SqliteCommand::updateValue(const QString &table, const QString &keyColumn,
                                const QVariant &keyValue, const QString &column,
                                const QVariant &value, QString &error)
{
    QVariantMap values;
    values.insert(column, value);
    return update(table, keyColumn, keyValue, values, error);
}

bool SqliteCommand::update(const QString &table, const QString &keyColumn,
                           const QVariant &keyValue, const QVariantMap &values, QString &error)
{
    QStringList parts;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        parts.append(QStringLiteral("%1=?").arg(it.key()));
        bound.append(it.value());
    }
    // The key's value goes last, to the ? of the where clause, after the set values in the map's
    // key order.
    bound.append(keyValue);
    const QString statement = QStringLiteral("update %1 set %2 where %3=?")
                                  .arg(table, parts.join(QLatin1Char(',')), keyColumn);
    QSqlQuery query;
    return execPrepared(query, statement, bound, error);
}

bool SqliteCommand::rowExists(const QString &table, const QString &column, const QVariant &value,
                              QString &error)
{
    QSqlQuery query;
    // true on the first matching row; false both when none matches and when the query fails.
    if (!execPrepared(query, QStringLiteral("select * from %1 where %2=?").arg(table, column),
                      QVariantList{value}, error))
        return false;
    return query.next();
}

QVariantMap SqliteCommand::rowAt(const QString &table, int row, QString &error)
{
    QSqlQuery query;
    // Forward-only because the loop only steps ahead; with no order by, which row sits at an index
    // rests on SQLite's scan order, and reaching row n reads n + 1 rows.
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from %1").arg(table))) {
        error = query.lastError().text();
        return QVariantMap();
    }
    // A negative row is turned away only after the query has run, with error left unset.
    if (row < 0)
        return QVariantMap();
    for (int i = 0; i <= row; ++i) {
        if (!query.next())
            return QVariantMap();
    }
    return recordToMap(query);
}

QVariantMap SqliteCommand::rowByKey(const QString &table, const QString &keyColumn,
                                    const QVariant &keyValue, QString &error)
{
    QSqlQuery query;
    if (!execPrepared(query, QStringLiteral("select * from %1 where %2=?").arg(table, keyColumn),
                      QVariantList{keyValue}, error))
        return QVariantMap();
    // Only the first matching row is returned.
    if (!query.next())
        return QVariantMap();
    return recordToMap(query);
}

QVariant SqliteCommand::valueByKey(const QString &table, const QString &column,
                                   const QString &keyColumn, const QVariant &keyValue,
                                   QString &error)
{
    QSqlQuery query = queryByKey(table, column, keyColumn, keyValue, error);
    // isActive is false when the statement failed, which is how a failure inside queryByKey is
    // told apart here.
    if (!query.isActive() || !query.next())
        return QVariant();
    return query.value(0);
}

QSqlQuery SqliteCommand::queryByKey(const QString &table, const QString &column,
                                    const QString &keyColumn, const QVariant &keyValue,
                                    QString &error)
{
    QSqlQuery query;
    // The result of execPrepared is not returned; callers judge success by the query's isActive
    // and by error.
    execPrepared(query,
                 QStringLiteral("select %1 from %2 where %3=?").arg(column, table, keyColumn),
                 QVariantList{keyValue}, error);
    return query;
}

bool SqliteCommand::remove(const QString &table, const QString &keyColumn,
                           const QVariant &keyValue, QString &error)
{
    QSqlQuery query;
    // Deleting no row still counts as success.
    return execPrepared(query, QStringLiteral("delete from %1 where %2=?").arg(table, keyColumn),
                        QVariantList{keyValue}, error);
}

QSqlQuery SqliteCommand::selectAll(const QString &table)
{
    QSqlQuery query;
    // Failure is not reported; the caller must check the returned query's isActive or lastError.
    query.exec(QStringLiteral("select * from %1").arg(table));
    return query;
}

int SqliteCommand::count(const QString &table)
{
    QSqlQuery query;
    // Gives 0 both for an empty table and for a failed query.
    if (!query.exec(QStringLiteral("select count(*) from %1").arg(table)) || !query.next())
        return 0;
    return query.value(0).toInt();
}
