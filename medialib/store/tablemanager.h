#pragma once

#include "medialib/store/sqlcolumn.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

// What every table manager of a label, folder or relation table does: it
// knows its table and columns, builds one new entity per row, and looks rows
// up by key, by position, by column value or as a whole. Interface is the
// manager's QObject interface; the fixed manager classes derive from this and
// add the operations their interface names.
template <typename Interface, typename Ptr>
class TableManager : public Interface
{
public:
    QString tableName() const { return m_table; }
    QList<SqlColumn> columns() const { return m_columns; }

    bool createTableIfMissing(QString &error) override
    {
        SqliteCommand *command = SqliteCommand::instance();
        if (command->tableExists(m_table, error))
            return true;
        return command->createTable(m_table, m_columns, error);
    }

protected:
    // The first column is the primary key; every column is "varchar[128]".
    TableManager(const QString &table, const QStringList &columnNames) : m_table(table)
    {
        const QString type = QStringLiteral("varchar[128]");
        for (const QString &name : columnNames)
            m_columns << SqlColumn(name, type,
                                   m_columns.isEmpty() ? SqlColumnConstraintPrimaryKey
                                                       : SqlColumnConstraintNone);
    }

    // A new entity from a row; an empty row gives an empty entity.
    virtual Ptr fromRow(const QVariantMap &row) const = 0;

    int rowCount() const { return SqliteCommand::instance()->count(m_table); }

    Ptr entityAt(int row) const
    {
        QString error;
        return fromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
    }

    Ptr entityByKey(const QString &column, const QString &value) const
    {
        QString error;
        return fromRow(SqliteCommand::instance()->rowByKey(m_table, column, value, error));
    }

    QList<Ptr> allEntities() const
    {
        QList<Ptr> list;
        QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
        while (query.next())
            list.append(fromRow(SqliteCommand::recordToMap(query)));
        return list;
    }

    // The rows of a bound SELECT on this table; empty when it fails.
    QList<Ptr> entitiesWhere(const QString &statement, const QVariantList &values) const
    {
        QList<QVariantMap> rows;
        QString error;
        QList<Ptr> list;
        if (!StoreQuery::selectRows(statement, values, rows, error))
            return list;
        for (const QVariantMap &row : qAsConst(rows))
            list.append(fromRow(row));
        return list;
    }

    // The rows whose column equals value exactly.
    QList<Ptr> entitiesWithValue(const QString &column, const QString &value) const
    {
        return entitiesWhere(QStringLiteral("select * from %1 where %2 = ?").arg(m_table, column),
                             QVariantList{value});
    }

    // Reads the row of key before deleting it; false when the delete fails.
    bool removeRow(const QString &keyColumn, const QString &key, QVariantMap &row,
                   QString &error) const
    {
        SqliteCommand *command = SqliteCommand::instance();
        row = command->rowByKey(m_table, keyColumn, key, error);
        return command->remove(m_table, keyColumn, key, error);
    }

    QString m_table;
    QList<SqlColumn> m_columns;
};
