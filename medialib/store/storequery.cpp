/*
 * Runs the bound SELECT statements that the managers build, and checks LIKE matches again in
 * memory. execPrepared prepares, binds and executes; selectRows copies each row through
 * SqliteCommand::recordToMap, and collectAmong splits a long value list over several runs.
 * filterLike uses likeMatches to re-check rows only when the searched text holds a NUL character.
 */
#include "medialib/store/storequery.h"

#include "medialib/store/icommon.h"
#include "medialib/store/sqlitecommand.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

// Lower-cases A to Z only. Every other code unit, non-ASCII letters included, is compared as it
// is.
ushort foldAscii(ushort c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<ushort>(c + ('a' - 'A')) : c;
}

// The caller must make sure that offset + text.size() fits in value; likeMatches checks this
// before each call.
bool equalAt(const QString &value, int offset, const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        if (foldAscii(value.at(offset + i).unicode()) != foldAscii(text.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace

namespace StoreQuery {

bool execPrepared(QSqlQuery &query, const QString &statement, const QVariantList &values,
                  QString &error)
{
    if (!query.prepare(statement)) {
        error = query.lastError().text();
        return false;
    }
    // Values bind by position, so their count and order must match the statement's markers.
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        error = query.lastError().text();
        return false;
    }
    return true;
}

bool selectRows(const QString &statement, const QVariantList &values, QList<QVariantMap> &rows,
                QString &error)
{
    QSqlQuery query;
    query.setForwardOnly(true);
    if (!execPrepared(query, statement, values, error))
        return false;
    // Rows are appended, and anything already in rows stays.
    while (query.next())
        rows.append(SqliteCommand::recordToMap(query));
    return true;
}

bool collectAmong(const QString &statement, const QVariantList &leading,
                  const QStringList &values, QSet<QString> &found, QString &error)
{
    // Each run binds at most 10000 values after the leading ones: 25000 values take runs of 10000,
    // 10000 and 5000. An empty list runs nothing and succeeds.
    const int chunk = 10000;
    for (int from = 0; from < values.size(); from += chunk) {
        const int count = qMin(chunk, values.size() - from);
        QStringList markers;
        QVariantList bound = leading;
        for (int i = from; i < from + count; ++i) {
            markers.append(QStringLiteral("?"));
            bound.append(values.at(i));
        }
        QSqlQuery query;
        query.setForwardOnly(true);
        // A failing run stops the loop, and matches from earlier runs stay in found.
        if (!execPrepared(query, statement.arg(markers.join(QLatin1Char(','))), bound, error))
            return false;
        while (query.next())
            found.insert(query.value(0).toString());
    }
    return true;
}

QString containsPattern(const QString &text)
{
    return QStringLiteral("%") + ICommon::escapeLikePattern(text) + QStringLiteral("%");
}

QString startsWithPattern(const QString &text)
{
    return ICommon::escapeLikePattern(text) + QStringLiteral("%");
}

bool likeMatches(const QString &value, const QString &text, bool startsWith)
{
    // Empty text matches every value, at offset 0 in both modes. Example: value "Hello" and text
    // "LL" in contains mode try offsets 0 to 3 and match at 2.
    if (text.size() > value.size())
        return false;
    if (startsWith)
        return equalAt(value, 0, text);
    for (int offset = 0; offset + text.size() <= value.size(); ++offset) {
        if (equalAt(value, offset, text))
            return true;
    }
    return false;
}

QList<QVariantMap> filterLike(const QList<QVariantMap> &rows, const QString &column,
                              const QString &text, bool startsWith)
{
    // Without a NUL character the database has matched the whole pattern.
    if (!text.contains(QChar(0)))
        return rows;
    QList<QVariantMap> kept;
    for (const QVariantMap &row : rows) {
        if (likeMatches(row.value(column).toString(), text, startsWith))
            kept.append(row);
    }
    return kept;
}

} // namespace StoreQuery
