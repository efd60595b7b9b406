#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

// Helpers for the SELECT statements the managers make themselves. Values are
// always bound, never pasted into the statement.
class QSqlQuery;

namespace StoreQuery {

// Prepares statement on query, binds values in order and runs it. On failure
// error gets the driver's text and the result is false.
bool execPrepared(QSqlQuery &query, const QString &statement, const QVariantList &values,
                  QString &error);

// Runs statement with values bound in order and gives every row as a map
// from column name to value. On failure error gets the driver's text and the
// result is false.
bool selectRows(const QString &statement, const QVariantList &values, QList<QVariantMap> &rows,
                QString &error);

// Runs statement, whose "%1" stands for a list of markers, for the values in
// as few runs as the limit on bound values allows, with the leading values
// bound first in each run, and adds the first column of every row to found.
// The database compares while it reads, so only the matches are handed
// over. On failure error gets the driver's text and the result is false.
bool collectAmong(const QString &statement, const QVariantList &leading,
                  const QStringList &values, QSet<QString> &found, QString &error);

// The bound LIKE patterns (escape character "/") for "contains text" and
// "begins with text".
QString containsPattern(const QString &text);
QString startsWithPattern(const QString &text);

// Whether value matches text the way the LIKE patterns above mean it: every
// character literally, ASCII letters regardless of case. The database cuts a
// pattern at an embedded NUL character; checking the rows again keeps such
// texts literal too.
bool likeMatches(const QString &value, const QString &text, bool startsWith);

// Keeps the rows whose column matches text (see likeMatches).
QList<QVariantMap> filterLike(const QList<QVariantMap> &rows, const QString &column,
                              const QString &text, bool startsWith);

} // namespace StoreQuery
