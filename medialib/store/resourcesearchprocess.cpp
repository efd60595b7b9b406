#include "medialib/store/resourcesearchprocess.h"

#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include <QDebug>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#ifdef LUMARET_STORE_SQLITE_FUNCTIONS
#include <sqlite3.h>
#endif

namespace {

#ifdef LUMARET_STORE_SQLITE_FUNCTIONS
// A search may read a hundred thousand rows. Qt's driver turns every column
// of every row into a QVariant holding a UTF-16 copy made by the database
// and copied again; reading the rows from the connection's own handle takes
// each column straight from the row, with the same values.

// The connection's handle while it is an open SQLite connection.
sqlite3 *openHandle()
{
    const QSqlDatabase db =
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// The value Qt's driver gives for the column (at its default precision):
// text as a QString of the database's UTF-16 form, which for ASCII text is
// its bytes as they are. numberOnly: the value is only read with toInt and
// toBool.
QVariant columnValue(sqlite3_stmt *statement, int column, bool numberOnly)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, column)),
                          sqlite3_column_bytes(statement, column));
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(statement, column);
    case SQLITE_NULL:
        return QVariant(QVariant::String);
    default:
        break;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    const int bytes = sqlite3_column_bytes(statement, column);
    if (numberOnly && bytes > 0 && bytes < 10 && (text[0] != '0' || bytes == 1)) {
        // A plain decimal number, read only as a number or a truth value:
        // as an int it gives both as its text would ("0" false, others true).
        int value = 0;
        int i = 0;
        for (; i < bytes && text[i] >= '0' && text[i] <= '9'; ++i)
            value = value * 10 + (text[i] - '0');
        if (i == bytes)
            return value;
    }
    bool ascii = true;
    for (int i = 0; i < bytes && ascii; ++i)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii)
        return QString::fromLatin1(text, bytes);
    const void *wide = sqlite3_column_text16(statement, column);
    return QString(static_cast<const QChar *>(wide),
                   sqlite3_column_bytes16(statement, column) / int(sizeof(QChar)));
}

// Width, height and isDelete come last in a row's values and are only read
// as numbers and truth values.
const int kFirstNumberColumn = 5;

// Runs the statement on the handle; false when it must go through Qt's
// driver instead (values it would bind differently, a statement it would
// refuse, no SQLite connection), with the list untouched.
bool runOnHandle(const QString &statement, const QVariantList &values, IResourcePtrList &list)
{
    for (const QVariant &value : values) {
        if (value.userType() != QMetaType::QString)
            return false;
    }
    sqlite3 *db = openHandle();
    if (!db)
        return false;
    sqlite3_stmt *prepared = nullptr;
    const void *tail = nullptr;
    if (sqlite3_prepare16_v2(db, statement.utf16(), statement.size() * int(sizeof(QChar)),
                             &prepared, &tail)
        != SQLITE_OK) {
        sqlite3_finalize(prepared);
        return false;
    }
    const QChar *rest = static_cast<const QChar *>(tail);
    const QChar *end = statement.constData() + statement.size();
    bool single = prepared && sqlite3_bind_parameter_count(prepared) == values.size();
    for (; single && rest && rest < end; ++rest)
        single = rest->isSpace();
    if (!single) {
        sqlite3_finalize(prepared);
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        // As the driver binds: a null text as NULL; the text lives in values.
        const QString *text = static_cast<const QString *>(values.at(i).constData());
        if (text->isNull())
            sqlite3_bind_null(prepared, i + 1);
        else
            sqlite3_bind_text16(prepared, i + 1, text->utf16(), text->size() * int(sizeof(QChar)),
                                SQLITE_STATIC);
    }
    QStringList names;
    for (int column = 0; column < sqlite3_column_count(prepared); ++column) {
        // As the driver names its fields: quotes removed, past the last dot.
        QString name = QString(static_cast<const QChar *>(sqlite3_column_name16(prepared, column)));
        name.remove(QLatin1Char('"'));
        names.append(name.mid(name.lastIndexOf(QLatin1Char('.')) + 1));
    }
    const Resource::RowLayout layout = Resource::RowLayout::ofNames(names);
    int result;
    while ((result = sqlite3_step(prepared)) == SQLITE_ROW) {
        QVariant row[8];
        for (int i = 0; i < 8; ++i) {
            if (layout.columns[i] >= 0)
                row[i] = columnValue(prepared, layout.columns[i], i >= kFirstNumberColumn);
        }
        QSharedPointer<Resource> resource = QSharedPointer<Resource>::create();
        resource->fromRowValues(row);
        list.append(resource);
    }
    if (result != SQLITE_DONE)
        qDebug() << QString(static_cast<const QChar *>(sqlite3_errmsg16(db)));
    sqlite3_finalize(prepared);
    return true;
}
#endif

QString liveFilter(const QString &statement)
{
    return QStringLiteral("select * from (%1) where %2 = false or %3 is null")
        .arg(statement, QStringLiteral("isDelete"), QStringLiteral("isDelete"));
}

QString dustbinFilter(const QString &statement)
{
    return QStringLiteral("select * from (%1) where %2 = true")
        .arg(statement, QStringLiteral("isDelete"));
}

// The texts of a LIKE search: the folder statement narrowed by the bound
// pattern. Rows are checked again for texts the database cannot match as
// given (an embedded NUL character).
IResourcePtrList likeSearch(const IFolderPtr &folder, const QString &text, bool startsWith)
{
    QVariantList values;
    const QString scope = ResourceSearchProcess::folderStatement(folder, values);
    if (scope.isEmpty())
        return IResourcePtrList();
    const QString statement = QStringLiteral("select * from (%1) where %2 like ? escape '/'")
                                  .arg(scope, QStringLiteral("resourceName"));
    values.append(startsWith ? StoreQuery::startsWithPattern(text)
                             : StoreQuery::containsPattern(text));
    IResourcePtrList found = ResourceSearchProcess::runStatement(statement, values);
    if (!text.contains(QChar(0)))
        return found;
    IResourcePtrList kept;
    for (const IResourcePtr &resource : qAsConst(found)) {
        if (StoreQuery::likeMatches(resource->name(), text, startsWith))
            kept.append(resource);
    }
    return kept;
}

} // namespace

IResourcePtrList ResourceSearchProcess::searchResources(IExplorer *explorer, IFolderPtr folder,
                                                        int searchType, const QVariant &param)
{
    Q_UNUSED(explorer)
    Q_UNUSED(folder)
    Q_UNUSED(searchType)
    Q_UNUSED(param)
    return IResourcePtrList();
}

QString ResourceSearchProcess::folderStatement(const IFolderPtr &folder, QVariantList &values)
{
    if (!folder)
        return QString();
    switch (folder->type()) {
    case FolderTypeAll:
        return liveFilter(QStringLiteral("select %1 from %2")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger")));
    case FolderTypeUnclassified:
        return liveFilter(QStringLiteral("select %1 from %2 where %3.%4 not in(select %5.%6 from %7)")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger"),
                                   QStringLiteral("resourceMananger"), QStringLiteral("resourceId"),
                                   QStringLiteral("resFolderRelationManager"),
                                   QStringLiteral("resId"),
                                   QStringLiteral("resFolderRelationManager")));
    case FolderTypeDustbin:
        return dustbinFilter(QStringLiteral("select %1 from %2")
                                 .arg(QStringLiteral("*"), QStringLiteral("resourceMananger")));
    case FolderTypeOrdinary: {
        const QString relations =
            QStringLiteral("select %1.%2 from %3 where %4.%5 = ?")
                .arg(QStringLiteral("resFolderRelationManager"), QStringLiteral("resId"),
                     QStringLiteral("resFolderRelationManager"),
                     QStringLiteral("resFolderRelationManager"), QStringLiteral("folderId"));
        values.append(folder->id());
        return liveFilter(QStringLiteral("select %1 from %2 where %3.%4 in (%5)")
                              .arg(QStringLiteral("*"), QStringLiteral("resourceMananger"),
                                   QStringLiteral("resourceMananger"), QStringLiteral("resourceId"),
                                   relations));
    }
    default:
        return QString();
    }
}

IResourcePtrList ResourceSearchProcess::runStatement(const QString &statement,
                                                     const QVariantList &values)
{
#ifdef LUMARET_STORE_SQLITE_FUNCTIONS
    IResourcePtrList list;
    if (runOnHandle(statement, values, list))
        return list;
#endif
    return runStatementThroughDriver(statement, values);
}

IResourcePtrList ResourceSearchProcess::runStatementThroughDriver(const QString &statement,
                                                                  const QVariantList &values)
{
    IResourcePtrList list;
    QSqlQuery query;
    query.setForwardOnly(true);
    bool ok = query.prepare(statement);
    if (ok) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        qDebug() << query.lastError().text();
        return list;
    }
    // The columns are in the same places in every row: find them once, and
    // fill each resource straight from the row.
    const Resource::RowLayout layout = Resource::RowLayout::of(query.record());
    while (query.next()) {
        QSharedPointer<Resource> resource = QSharedPointer<Resource>::create();
        resource->fromRow(query, layout);
        list.append(resource);
    }
    return list;
}

IResourcePtrList ResourceSearchProcessKeyword::searchResources(IExplorer *, IFolderPtr folder,
                                                               int, const QVariant &param)
{
    return likeSearch(folder, param.toString(), false);
}

IResourcePtrList ResourceSearchProcessInitial::searchResources(IExplorer *, IFolderPtr folder,
                                                               int, const QVariant &param)
{
    return likeSearch(folder, param.toString(), true);
}

IResourcePtrList ResourceSearchProcessLabel::searchResources(IExplorer *, IFolderPtr folder, int,
                                                             const QVariant &param)
{
    QVariantList values;
    const QString scope = folderStatement(folder, values);
    if (scope.isEmpty())
        return IResourcePtrList();
    const QString labelIds = QStringLiteral("select %1 from %2 where %3 = ?")
                                 .arg(QStringLiteral("labelId"), QStringLiteral("labelManager"),
                                      QStringLiteral("labelName"));
    const QString resIds = QStringLiteral("select %1 from %2 where %3 in (%4)")
                               .arg(QStringLiteral("resId"),
                                    QStringLiteral("resLabelRelationMananger"),
                                    QStringLiteral("labelId"), labelIds);
    const QString labelled = QStringLiteral("select * from (%1) where %2 in (%3)")
                                 .arg(scope, QStringLiteral("resourceId"), resIds);
    values.append(param.toString());
    return runStatement(liveFilter(labelled), values);
}

IResourcePtrList ResourceSearchProcessAll::searchResources(IExplorer *, IFolderPtr folder, int,
                                                           const QVariant &)
{
    QVariantList values;
    const QString statement = folderStatement(folder, values);
    if (statement.isEmpty())
        return IResourcePtrList();
    return runStatement(statement, values);
}
