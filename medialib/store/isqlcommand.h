/*
 * Declares the abstract statement layer for the library database. It covers creating and checking
 * tables and columns, inserting rows, and updating or deleting rows matched on one key column. It
 * also reads rows by position or key and scans or counts whole tables. Reads return
 * column-name-to-value maps or QSqlQuery cursors, so callers build their own objects from rows.
 */
#pragma once

#include "medialib/store/sqlcolumn.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Statements on the library database (the default connection). Table and
// column names are program constants; every value is bound. Operations with
// an error argument write the driver's text of a failed statement into it and
// leave it untouched on success.
class ISqlCommand
{
public:
    virtual bool createTable(const QString &table, const QList<SqlColumn> &columns,
                             QString &error) = 0;
    virtual bool tableExists(const QString &table, QString &error) = 0;
    virtual bool addColumn(const QString &table, const SqlColumn &column, QString &error) = 0;
    virtual bool columnExists(const QString &table, const QString &column, QString &error) = 0;
    virtual bool insert(const QString &table, const QVariantMap &values, QString &error) = 0;
    // Sets one column of the rows whose keyColumn equals keyValue.
    virtual bool updateValue(const QString &table, const QString &keyColumn,
                             const QVariant &keyValue, const QString &column,
                             const QVariant &value, QString &error) = 0;
    // Like updateValue, but sets every column named in the values map in one statement.
    virtual bool update(const QString &table, const QString &keyColumn, const QVariant &keyValue,
                        const QVariantMap &values, QString &error) = 0;
    virtual bool rowExists(const QString &table, const QString &column, const QVariant &value,
                           QString &error) = 0;
    virtual QVariantMap rowAt(const QString &table, int row, QString &error) = 0;
    virtual QVariantMap rowByKey(const QString &table, const QString &keyColumn,
                                 const QVariant &keyValue, QString &error) = 0;
    virtual QVariant valueByKey(const QString &table, const QString &column,
                                const QString &keyColumn, const QVariant &keyValue,
                                QString &error) = 0;
    // Unlike valueByKey, which gives one QVariant, this hands back the query for the caller to
    // step through.
    virtual QSqlQuery queryByKey(const QString &table, const QString &column,
                                 const QString &keyColumn, const QVariant &keyValue,
                                 QString &error) = 0;
    virtual bool remove(const QString &table, const QString &keyColumn, const QVariant &keyValue,
                        QString &error) = 0;
    // selectAll and count take no error text, so a failure shows only in what they return.
    virtual QSqlQuery selectAll(const QString &table) = 0;
    virtual int count(const QString &table) = 0;

protected:
    // Protected and non-virtual: an object can't be deleted through an ISqlCommand pointer, only
    // through its concrete type.
    ~ISqlCommand() = default;
};
