#include "medialib/store/resourcemanager.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/icommon.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resource.h"
#include "medialib/store/resourcedecodeimage.h"
#include "medialib/store/resourcedecodemedia.h"
#include "medialib/store/setting.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/storequery.h"

#include "src/lumaretresources.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QSqlQuery>

namespace {

// Drops the characters that the thumbnail naming turns into '_' or removes,
// so that every path sharing a thumbnail name has the same skeleton.
QString thumbnailSkeleton(const QString &text)
{
    QString skeleton = text;
    const int nul = skeleton.indexOf(QChar(0));
    if (nul >= 0)
        skeleton.truncate(nul);
    skeleton.remove(QLatin1Char('/'));
    skeleton.remove(QLatin1Char('\\'));
    skeleton.remove(QLatin1Char('_'));
    skeleton.remove(QLatin1Char(':'));
    return skeleton;
}

QString kindIcon(int type)
{
    switch (type) {
    case ResourceTypeAudio:
        return QStringLiteral(":/src/Icons/MeiZi/audioRes.png");
    case ResourceTypePpt:
        return QStringLiteral(":/src/Icons/MeiZi/pptRes.png");
    case ResourceTypePdf:
        return QStringLiteral(":/src/Icons/MeiZi/pdfRes.png");
    case ResourceTypeWord:
        return QStringLiteral(":/src/Icons/MeiZi/wordRes.png");
    case ResourceTypeExcel:
        return QStringLiteral(":/src/Icons/MeiZi/excelRes.png");
    default:
        return QString();
    }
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
    for (const QString &path : paths) {
        IResourcePtr resource = addResource(ICommon::normalizePath(path), error);
        if (!resource)
            continue;
        added.append(resource);
        emit hub->resourceAdding(static_cast<qulonglong>(added.size()));
    }
    if (!added.isEmpty())
        emit hub->resourceAdded(added);
    emit hub->resourceAddFinished(static_cast<qulonglong>(added.size()));
    return added;
}

IResourcePtr ResourceManager::addResource(const QString &path, QString &error)
{
    if (SqliteCommand::instance()->rowExists(m_table, QStringLiteral("resourcePath"), path, error))
        return IResourcePtr();

    Resource *resource = new Resource(path);
    const int type = resource->type();
    if (type == ResourceTypeUnknown) {
        delete resource;
        return IResourcePtr();
    }

    QSize size(0, 0);
    QPixmap picture;
    const QByteArray file = path.toUtf8();
    if (type == ResourceTypeVideo) {
        ResourceDecodeMedia *probe = ResourceDecodeMedia::instance();
        probe->DecodeVideoInfo(file.constData());
        size = probe->size();
        picture = probe->picture();
    } else if (type == ResourceTypeImage) {
        ResourceDecodeImage *probe = ResourceDecodeImage::instance();
        probe->DecodeImageInfo(file.constData());
        size = probe->size();
        picture = probe->picture();
    } else {
        const QString icon = kindIcon(type);
        if (!icon.isEmpty()) {
            lumaretInitResources();
            const QPixmap kind(icon);
            if (!kind.isNull())
                picture = kind.scaled(108, 108, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        }
    }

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

    const QString thumbnail = pointer->thumbnailPath();
    if (!QFileInfo::exists(thumbnail) && !picture.isNull())
        picture.save(thumbnail);
    return pointer;
}

bool ResourceManager::removeResources(const QStringList &paths, QString &error)
{
    IResourcePtrList removed;
    for (const QString &path : paths) {
        IResourcePtr resource = removeResource(path, error);
        if (resource)
            removed.append(resource);
    }
    if (!removed.isEmpty())
        emit GlobalSignalManager::instance()->resourceRemoved(removed);
    return !removed.isEmpty();
}

IResourcePtr ResourceManager::removeResource(const QString &path, QString &error)
{
    SqliteCommand *command = SqliteCommand::instance();
    const QVariantMap row = command->rowByKey(m_table, QStringLiteral("resourcePath"), path, error);
    // A path that is not stored is skipped: there is nothing to announce and
    // no thumbnail of its own to delete.
    if (row.isEmpty())
        return IResourcePtr();
    if (!command->remove(m_table, QStringLiteral("resourcePath"), path, error))
        return IResourcePtr();
    IResourcePtr resource = resourceFromRow(row);
    const QString thumbnail = resource->thumbnailPath();
    if (!thumbnailStillUsed(thumbnail, resource->path()))
        QFile::remove(thumbnail);
    return resource;
}

bool ResourceManager::thumbnailStillUsed(const QString &thumbnailPath, const QString &removedPath)
{
    // Thumbnail names are shared by files whose names agree up to the first
    // dot and by paths that flatten alike. Narrow the rows down by the
    // characters that survive the flattening (paths that are relative or not
    // clean are always looked at, since their folder part is rewritten), then
    // compare the names.
    const QFileInfo info(removedPath);
    const QString prefix = ICommon::normalizePath(
        info.absolutePath() + QString(QDir::separator()) + info.baseName());
    QList<QVariantMap> rows;
    QString error;
    const QString statement = QStringLiteral(
        "select resourcePath from resourceMananger where "
        "replace(replace(replace(replace(resourcePath,'/',''),'\\',''),'_',''),':','') "
        "like ? escape '/' or substr(resourcePath,1,1) <> '/' "
        "or instr(resourcePath,'/.') > 0 or instr(resourcePath,'//') > 0");
    if (!StoreQuery::selectRows(statement,
                                QVariantList{StoreQuery::startsWithPattern(
                                    thumbnailSkeleton(prefix))},
                                rows, error)) {
        rows.clear();
        QString ignored;
        if (!StoreQuery::selectRows(QStringLiteral("select resourcePath from resourceMananger"),
                                    QVariantList(), rows, ignored))
            return true; // cannot tell: keep the file rather than lose a shared one
    }
    const QString folder = Setting::instance()->resourceThumbnailFolder();
    for (const QVariantMap &row : qAsConst(rows)) {
        if (Resource::thumbnailPathFor(row.value(QStringLiteral("resourcePath")).toString(),
                                       folder)
            == thumbnailPath)
            return true;
    }
    return false;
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

IResourcePtrList ResourceManager::resourcesNameContains(const QString &text, QString &error)
{
    QList<QVariantMap> rows;
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from resourceMananger where resourceName like ? escape '/'"),
            QVariantList{StoreQuery::containsPattern(text)}, rows, error))
        return IResourcePtrList();
    return resourcesFromRows(
        StoreQuery::filterLike(rows, QStringLiteral("resourceName"), text, false));
}

IResourcePtrList ResourceManager::resourcesNameStartsWith(const QString &text, QString &error)
{
    QList<QVariantMap> rows;
    if (!StoreQuery::selectRows(
            QStringLiteral("select * from resourceMananger where resourceName like ? escape '/'"),
            QVariantList{StoreQuery::startsWithPattern(text)}, rows, error))
        return IResourcePtrList();
    return resourcesFromRows(
        StoreQuery::filterLike(rows, QStringLiteral("resourceName"), text, true));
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
