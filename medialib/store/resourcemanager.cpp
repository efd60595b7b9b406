#include "medialib/store/resourcemanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/icommon.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/setting.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"
#include "medialib/store/thumbnailfile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>

#ifdef LUMARET_STORE_SQLITE_FUNCTIONS
#include <sqlite3.h>
#endif

#include <cstring>
#include <string>
#include <unordered_set>

namespace {

#ifdef LUMARET_STORE_SQLITE_FUNCTIONS
// A set of texts passed to the removal's SQL function as one bound value,
// the texts joined by NUL characters; parsed once per statement.
using TextSet = std::unordered_set<std::string>;

void parseTextSet(sqlite3_value *value, TextSet &set)
{
    const char *text = static_cast<const char *>(sqlite3_value_blob(value));
    const int length = sqlite3_value_bytes(value);
    for (int start = 0; text && start <= length;) {
        const void *end = std::memchr(text + start, 0, size_t(length - start));
        const int stop = end ? int(static_cast<const char *>(end) - text) : length;
        set.emplace(text + start, size_t(stop - start));
        start = stop + 1;
    }
}

const TextSet &textSet(sqlite3_context *context, sqlite3_value **values, int index)
{
    if (auto *cached = static_cast<const TextSet *>(sqlite3_get_auxdata(context, index)))
        return *cached;
    auto *set = new TextSet;
    parseTextSet(values[index], *set);
    sqlite3_set_auxdata(context, index, set, [](void *p) { delete static_cast<TextSet *>(p); });
    if (auto *kept = static_cast<const TextSet *>(sqlite3_get_auxdata(context, index)))
        return *kept;
    // SQLite may drop the data at once: keep this row's copy here.
    thread_local TextSet spare[3];
    spare[index].clear();
    parseTextSet(values[index], spare[index]);
    return spare[index];
}

// lumaret_removal_candidate(path, paths, keys): whether a stored row is one
// of the paths being removed or may share a thumbnail with one of them; keys
// are the thumbnails' sources without "thumbnail.png". For a clean absolute
// path the source is the path up to the first dot of its file name, so for
// those the answer is exact; any other path is a candidate, checked by the
// caller.
// One pass over the text per row, so the whole removal reads the table once.
void removalCandidate(sqlite3_context *context, int, sqlite3_value **values)
{
    const unsigned char *path = sqlite3_value_text(values[0]);
    const int length = sqlite3_value_bytes(values[0]);
    if (!path) {
        sqlite3_result_int(context, 0);
        return;
    }
    const TextSet &paths = textSet(context, values, 1);
    const TextSet &keys = textSet(context, values, 2);
    const std::string text(reinterpret_cast<const char *>(path), size_t(length));
    if (paths.count(text) || length == 0 || path[0] != '/' || path[length - 1] == '/'
        || text.find('\0') != std::string::npos) {
        sqlite3_result_int(context, 1);
        return;
    }
    int nameStart = 0;
    for (int i = 0; i < length; ++i) {
        const unsigned char c = path[i];
        if (c == ':' || c == '\\'
            || (c == '/' && i + 1 < length && (path[i + 1] == '/' || path[i + 1] == '.'))) {
            sqlite3_result_int(context, 1);
            return;
        }
        if (c == '/')
            nameStart = i + 1;
    }
    std::string source = text;
    const size_t dot = source.find('.', size_t(nameStart));
    if (dot != std::string::npos)
        source.resize(dot);
    sqlite3_result_int(context, keys.count(source) ? 1 : 0);
}
#endif

// Makes the function known to the default connection; false when the
// driver is not SQLite or refuses it (the plain statements are used then).
bool registerRemovalCandidate()
{
#ifndef LUMARET_STORE_SQLITE_FUNCTIONS
    return false;
#else
    const QVariant handle = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection),
                                                   false)
                                .driver()
                                ->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *db = *static_cast<sqlite3 *const *>(handle.constData());
    return db
           && sqlite3_create_function_v2(db, "lumaret_removal_candidate", 3,
                                         SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                         removalCandidate, nullptr, nullptr, nullptr)
                  == SQLITE_OK;
#endif
}

// What decides the thumbnail without its fixed ending, cut at a NUL character
// (the database cuts text there; rows found are checked by the full name).
QString thumbnailKey(const QString &path)
{
    const QString source = Resource::thumbnailSource(path);
    QString key = source.left(source.size() - int(qstrlen("thumbnail.png")));
    const int nul = key.indexOf(QChar(0));
    if (nul >= 0)
        key.truncate(nul);
    return key;
}

// Stored paths that are not clean absolute ones (relative, with "//", "/.",
// ':' or a backslash): their thumbnail names do not follow from their text
// alone, so they are always read and checked by their full name.
const char kUncleanPath[] =
    "substr(resourcePath, 1, 1) <> '/' or instr(resourcePath, '//') > 0 "
    "or instr(resourcePath, '/.') > 0 or instr(resourcePath, ':') > 0 "
    "or instr(resourcePath, '\\') > 0";

// The same selection in plain SQL, for one path: clean absolute paths that
// begin with the key; paths that name their thumbnail otherwise (relative,
// with "//", "/.", ':' or a backslash) are always taken.
bool selectCandidatesPlain(const QString &path, QList<QVariantMap> &rows, QString &error)
{
    QString pattern;
    for (const QChar c : thumbnailKey(path)) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('/'))
            pattern.append(QLatin1Char('/'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('%'));
    return StoreQuery::selectRows(
        QStringLiteral("select rowid, * from resourceMananger where resourcePath = ? "
                       "or resourcePath like ? escape '/' or ")
            + QLatin1String(kUncleanPath),
        QVariantList{path, pattern}, rows, error);
}

QByteArray joinedUtf8(const QStringList &texts)
{
    QByteArray joined;
    for (int i = 0; i < texts.size(); ++i) {
        if (i > 0)
            joined.append('\0');
        joined.append(texts.at(i).toUtf8());
    }
    return joined;
}

} // namespace

ResourceManager::ResourceManager()
    : m_table(QStringLiteral("resourceMananger"))
{
    const QString type = QStringLiteral("varchar[128]");
    m_columns << SqlColumn(QStringLiteral("resourceId"), type, SqlColumnConstraintPrimaryKey)
              << SqlColumn(QStringLiteral("resourcePath"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resourceName"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resouceFeatureCode"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resourceAddDate"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resourceSize"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resourceResolutionWidth"), type, SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("resourceResolutionHeight"), type,
                           SqlColumnConstraintNone)
              << SqlColumn(QStringLiteral("isDelete"), type, SqlColumnConstraintNone);
}

QString ResourceManager::tableName() const
{
    return m_table;
}

QList<SqlColumn> ResourceManager::columns() const
{
    return m_columns;
}

IResourcePtr ResourceManager::resourceFromRow(const QVariantMap &row)
{
    Resource *resource = new Resource;
    resource->fromMap(row);
    return IResourcePtr(resource);
}

IResourcePtrList ResourceManager::resourcesFromRows(const QList<QVariantMap> &rows)
{
    IResourcePtrList list;
    for (const QVariantMap &row : rows)
        list.append(resourceFromRow(row));
    return list;
}

IResourcePtrList ResourceManager::addResources(const QStringList &paths, QString &error)
{
    GlobalSignalManager *hub = GlobalSignalManager::instance();
    emit hub->resourceAddBegin(static_cast<qulonglong>(paths.size()));
    IResourcePtrList added;
    // Checked between paths only: each path is stored with its thumbnail or
    // not at all. The listeners of resourceAdding may run the event loop, so
    // the request can arrive from inside that signal.
    m_addRunning = true;
    m_cancelAdd = false;
    // The paths stored already, found with one read of the table: it has
    // no index on the path, so a query per path would read all of it every
    // time. When that fails each path is looked up on its own.
    QStringList normalizedPaths;
    for (const QString &path : paths)
        normalizedPaths.append(ICommon::normalizePath(path));
    QSet<QString> stored;
    const bool known = readStoredPaths(normalizedPaths, stored, error);
    for (const QString &normalized : qAsConst(normalizedPaths)) {
        if (m_cancelAdd)
            break;
        IResourcePtr resource;
        if (!known) {
            resource = addResource(normalized, error);
        } else if (stored.contains(normalized)) {
            repairThumbnail(normalized);
        } else {
            resource = storeResource(normalized, error);
            if (resource)
                stored.insert(normalized);
        }
        if (!resource)
            continue;
        added.append(resource);
        emit hub->resourceAdding(static_cast<qulonglong>(added.size()));
    }
    m_addRunning = false;
    m_cancelAdd = false;
    if (!added.isEmpty())
        emit hub->resourceAdded(added);
    emit hub->resourceAddFinished(static_cast<qulonglong>(added.size()));
    return added;
}

bool ResourceManager::readStoredPaths(const QStringList &paths, QSet<QString> &stored,
                                      QString &error)
{
    return StoreQuery::collectAmong(
        QStringLiteral("select resourcePath from resourceMananger where resourcePath in (%1)"),
        QVariantList(), paths, stored, error);
}

QStringList ResourceManager::storedPathsAmong(const QStringList &paths)
{
    QStringList normalized;
    for (const QString &path : paths)
        normalized.append(ICommon::normalizePath(path));
    QSet<QString> stored;
    QString error;
    const bool known = readStoredPaths(normalized, stored, error);
    QStringList found;
    for (const QString &path : qAsConst(normalized)) {
        if (known ? stored.contains(path) : bool(resourceByPath(path)))
            found.append(path);
    }
    return found;
}

void ResourceManager::cancelAddResources()
{
    if (m_addRunning)
        m_cancelAdd = true;
}

IResourcePtr ResourceManager::addResource(const QString &path, QString &error)
{
    if (SqliteCommand::instance()->rowExists(m_table, QStringLiteral("resourcePath"), path, error)) {
        repairThumbnail(path);
        return IResourcePtr();
    }
    return storeResource(path, error);
}

void ResourceManager::repairThumbnail(const QString &path)
{
    const int type = Resource::typeFromSuffixOnly(path);
    if (type == ResourceTypeUnknown || type == ResourceTypeDirectory)
        return;
    const QString file =
        Resource::thumbnailPathFor(path, Setting::instance()->resourceThumbnailFolder());
    if (ThumbnailFile::usable(file) || adoptEarlierThumbnail(path, file))
        return;
    QSize size;
    ThumbnailFile::write(ThumbnailFile::make(path, type, size), file);
}

bool ResourceManager::adoptEarlierThumbnail(const QString &path, const QString &file)
{
    const QString source = Resource::thumbnailSource(path);
    const QString flat = Resource::flatThumbnailName(source);
    const QString earlier = ICommon::normalizePath(QFileInfo(file).path() + QDir::separator() + flat);
    if (earlier == file || !ThumbnailFile::usable(earlier))
        return false;
    // Every stored path that may flatten alike: '_' in the name stands for
    // a separator or itself, ':' was dropped, unclean paths flatten their
    // own way.
    QString pattern;
    for (const QChar c : flat.left(flat.size() - int(qstrlen("thumbnail.png")))) {
        if (c == QChar(0))
            break;
        if (c == QLatin1Char('%') || c == QLatin1Char('/'))
            pattern.append(QLatin1Char('/'));
        pattern.append(c);
    }
    pattern.append(QLatin1Char('%'));
    QList<QVariantMap> rows;
    QString error;
    if (!StoreQuery::selectRows(
            QStringLiteral("select resourcePath from resourceMananger where resourcePath like ? "
                           "escape '/' or ")
                + QLatin1String(kUncleanPath),
            QVariantList{pattern}, rows, error))
        return false;
    for (const QVariantMap &row : qAsConst(rows)) {
        const QString other =
            Resource::thumbnailSource(row.value(QStringLiteral("resourcePath")).toString());
        if (other != source && Resource::flatThumbnailName(other) == flat)
            return false; // it may show the other one's picture
    }
    return ThumbnailFile::copy(earlier, file);
}

IResourcePtr ResourceManager::storeResource(const QString &path, QString &error)
{
    Resource *resource = new Resource(path);
    const int type = resource->type();
    if (type == ResourceTypeUnknown) {
        delete resource;
        return IResourcePtr();
    }

    QSize size(0, 0);
    const QPixmap picture = ThumbnailFile::make(path, type, size);

    QVariantMap map;
    if (type != ResourceTypeDirectory) {
        map = resource->toMap();
        map.insert(QStringLiteral("resourceAddDate"), QDateTime::currentDateTime());
        map.insert(QStringLiteral("resourceResolutionWidth"), size.width());
        map.insert(QStringLiteral("resourceResolutionHeight"), size.height());
        map.insert(QStringLiteral("resourceSize"), QFile(path).size());
        resource->fromMap(map);
    }
    IResourcePtr pointer(resource);
    if (!SqliteCommand::instance()->insert(m_table, map, error))
        return IResourcePtr();

    // A file already there is kept (files of one folder that agree up to the
    // first dot share it) unless it is empty or cut short, as a write that
    // was interrupted leaves it.
    const QString thumbnail = pointer->thumbnailPath();
    if (!ThumbnailFile::usable(thumbnail))
        ThumbnailFile::write(picture, thumbnail);
    return pointer;
}

bool ResourceManager::removeResources(const QStringList &paths, QString &error)
{
    IResourcePtrList removed;
    // One read of the table for the whole list: the rows of every path and
    // every row that may share a thumbnail with one of them. Without the
    // connection's function each path reads it on its own.
    QList<QVariantMap> rows;
    const bool batch = registerRemovalCandidate();
    bool selected = false;
    if (batch) {
        QStringList keys;
        for (const QString &path : paths)
            keys.append(thumbnailKey(path));
        // Bound as bytes: the texts are joined by NUL characters.
        selected = StoreQuery::selectRows(
            QStringLiteral("select rowid, * from resourceMananger "
                           "where lumaret_removal_candidate(resourcePath, ?, ?)"),
            QVariantList{joinedUtf8(paths), joinedUtf8(keys)}, rows, error);
    }
    for (const QString &path : paths) {
        if (!batch) {
            rows.clear();
            selected = selectCandidatesPlain(path, rows, error);
        }
        if (!selected)
            continue;
        IResourcePtr resource = removeRows(path, rows, error);
        if (resource)
            removed.append(resource);
    }
    if (!removed.isEmpty())
        emit GlobalSignalManager::instance()->resourceRemoved(removed);
    return !removed.isEmpty();
}

IResourcePtr ResourceManager::removeResource(const QString &path, QString &error)
{
    QList<QVariantMap> rows;
    if (!selectCandidatesPlain(path, rows, error))
        return IResourcePtr();
    return removeRows(path, rows, error);
}

IResourcePtr ResourceManager::removeRows(const QString &path, QList<QVariantMap> &rows,
                                         QString &error)
{
    // The rows of the path are deleted by rowid, which removes exactly the
    // rows a delete by path would; deleted rows leave the list, so a later
    // path of the same batch no longer sees them.
    const QString rowidKey = QStringLiteral("rowid");
    const QString pathKey = QStringLiteral("resourcePath");
    QVariantMap first;
    bool found = false;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).value(pathKey).toString() != path)
            continue;
        QSqlQuery query;
        if (!StoreQuery::execPrepared(query,
                                      QStringLiteral("delete from resourceMananger where rowid = ?"),
                                      QVariantList{rows.at(i).value(rowidKey)}, error))
            return IResourcePtr();
        if (!found)
            first = rows.at(i);
        found = true;
        rows.removeAt(i--);
    }
    // A path that is not stored is skipped: there is nothing to announce and
    // no thumbnail of its own to delete.
    if (!found)
        return IResourcePtr();
    first.remove(rowidKey);
    IResourcePtr resource = resourceFromRow(first);
    const QString thumbnail = resource->thumbnailPath();
    const QString folder = Setting::instance()->resourceThumbnailFolder();
    for (const QVariantMap &row : qAsConst(rows)) {
        if (Resource::thumbnailPathFor(row.value(pathKey).toString(), folder) == thumbnail)
            return resource; // another stored resource still shows it
    }
    QFile::remove(thumbnail);
    return resource;
}

bool ResourceManager::setDeleteFlags(const QStringList &paths, bool isDelete,
                                     IResourcePtrList &found)
{
    for (const QString &path : paths) {
        IResourcePtr resource = resourceByPath(path);
        if (!resource)
            continue;
        resource->setDelete(isDelete);
        found.append(resource);
    }
    return !found.isEmpty();
}

bool ResourceManager::moveResourcesToDustbin(const QStringList &paths, QString &error)
{
    Q_UNUSED(error)
    IResourcePtrList found;
    if (!setDeleteFlags(paths, true, found))
        return false;
    emit GlobalSignalManager::instance()->resourceToDustbin(found);
    return true;
}

bool ResourceManager::restoreResourcesFromDustbin(const QStringList &paths, QString &error)
{
    Q_UNUSED(error)
    IResourcePtrList found;
    if (!setDeleteFlags(paths, false, found))
        return false;
    emit GlobalSignalManager::instance()->resourceFromDustbin(found);
    return true;
}

int ResourceManager::resourceCount()
{
    return SqliteCommand::instance()->count(m_table);
}

IResourcePtrList ResourceManager::allResources()
{
    IResourcePtrList list;
    QSqlQuery query = SqliteCommand::instance()->selectAll(m_table);
    while (query.next())
        list.append(resourceFromRow(SqliteCommand::recordToMap(query)));
    return list;
}

IResourcePtr ResourceManager::resourceByPath(const QString &path)
{
    QString error;
    const QVariantMap row =
        SqliteCommand::instance()->rowByKey(m_table, QStringLiteral("resourcePath"), path, error);
    if (row.isEmpty())
        return IResourcePtr();
    return resourceFromRow(row);
}

IResourcePtr ResourceManager::resourceAt(int row)
{
    QString error;
    return resourceFromRow(SqliteCommand::instance()->rowAt(m_table, row, error));
}

IResourcePtr ResourceManager::resourceById(const QString &resourceId)
{
    QString error;
    return resourceFromRow(SqliteCommand::instance()->rowByKey(
        m_table, QStringLiteral("resourceId"), resourceId, error));
}

IResourcePtrList ResourceManager::resourcesNameLike(const QString &text, bool startsWith,
                                                   QString &error)
{
    QList<QVariantMap> rows;
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from resourceMananger where resourceName like ? escape '/'"),
            QVariantList{startsWith ? StoreQuery::startsWithPattern(text)
                                    : StoreQuery::containsPattern(text)},
            rows, error))
        return IResourcePtrList();
    return resourcesFromRows(
        StoreQuery::filterLike(rows, QStringLiteral("resourceName"), text, startsWith));
}

IResourcePtrList ResourceManager::resourcesNameContains(const QString &text, QString &error)
{
    return resourcesNameLike(text, false, error);
}

IResourcePtrList ResourceManager::resourcesNameStartsWith(const QString &text, QString &error)
{
    return resourcesNameLike(text, true, error);
}

bool ResourceManager::createTableIfMissing(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    if (command->tableExists(m_table, error))
        return true;
    return command->createTable(m_table, m_columns, error);
}

bool ResourceManager::addMissingColumns(QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    for (const SqlColumn &column : qAsConst(m_columns)) {
        if (command->columnExists(m_table, column.name, error))
            continue;
        if (!command->addColumn(m_table, column, error))
            return false;
    }
    return true;
}
