#pragma once

#include "medialib/store/isqlcommand.h"

#include <QSqlDatabase>

class SqliteCommand : public ISqlCommand
{
public:
    static SqliteCommand *instance();

    bool createTable(const QString &table, const QList<SqlColumn> &columns,
                     QString &error) override;
    bool tableExists(const QString &table, QString &error) override;
    bool addColumn(const QString &table, const SqlColumn &column, QString &error) override;
    bool columnExists(const QString &table, const QString &column, QString &error) override;
    bool insert(const QString &table, const QVariantMap &values, QString &error) override;
    bool updateValue(const QString &table, const QString &keyColumn, const QVariant &keyValue,
                     const QString &column, const QVariant &value, QString &error) override;
    bool update(const QString &table, const QString &keyColumn, const QVariant &keyValue,
                const QVariantMap &values, QString &error) override;
    bool rowExists(const QString &table, const QString &column, const QVariant &value,
                   QString &error) override;
    QVariantMap rowAt(const QString &table, int row, QString &error) override;
    QVariantMap rowByKey(const QString &table, const QString &keyColumn,
                         const QVariant &keyValue, QString &error) override;
    QVariant valueByKey(const QString &table, const QString &column, const QString &keyColumn,
                        const QVariant &keyValue, QString &error) override;
    QSqlQuery queryByKey(const QString &table, const QString &column, const QString &keyColumn,
                         const QVariant &keyValue, QString &error) override;
    bool remove(const QString &table, const QString &keyColumn, const QVariant &keyValue,
                QString &error) override;
    QSqlQuery selectAll(const QString &table) override;
    int count(const QString &table) override;

    // The current row of query as a map from column name to value.
    static QVariantMap recordToMap(const QSqlQuery &query);

    // Closes db and opens it on path. With mustExist set, a path that names
    // no file fails with an error text before the driver is asked, so no
    // empty database file is left behind; otherwise the driver creates it.
    static bool openDatabase(QSqlDatabase &db, const QString &path, bool mustExist,
                             QString &error);

private:
    SqliteCommand() = default;
};
