#include "medialib/store/resource.h"

#include "medialib/store/globalsignalmanager.h"
#include "medialib/store/icommon.h"
#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourcemanager.h"
#include "medialib/store/setting.h"
#include "medialib/store/sqlitecommand.h"
#include "medialib/store/thumbnailfile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <qplatformdefs.h>

namespace {

const char *const kTable = "resourceMananger";
const char *const kThumbnailEnding = "thumbnail.png";
// The longest file name, in bytes, that common Linux file systems take.
const int kNameLimit = 255;

bool inList(const QStringRef &suffix, std::initializer_list<const char *> list)
{
    for (const char *entry : list) {
        if (suffix.compare(QLatin1String(entry), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

Resource::Resource() = default;

Resource::Resource(const QString &path)
    : m_path(path), m_id(QUuid::createUuid().toString())
{
    m_name = QFileInfo(path).fileName();
    ICommon::getFileFeatureCode(path, m_featureCode);
    refresh();
}

QString Resource::id() const
{
    return m_id;
}

bool Resource::isAvailable() const
{
    return m_available;
}

void Resource::refresh()
{
    // Availability would need the feature code to be taken again and to
    // match; the code routine never reports success, so the resource can
    // never become available and the file is not opened for it.
    m_available = false;
    m_type = typeFromSuffix(m_path);
}

QString Resource::featureCode() const
{
    return m_featureCode;
}

QString Resource::name() const
{
    return m_name;
}

void Resource::setName(const QString &name)
{
    if (name == m_name)
        return;
    QString error;
    if (!SqliteCommand::instance()->updateValue(QLatin1String(kTable), QStringLiteral("resourceId"),
                                                m_id, QStringLiteral("resourceName"), name, error))
        return;
    m_name = name;
    emit GlobalSignalManager::instance()->resourceNameChanged(snapshot(), name);
}

void Resource::setDelete(bool isDelete)
{
    if (isDelete == m_isDelete)
        return;
    QString error;
    if (!SqliteCommand::instance()->updateValue(QLatin1String(kTable), QStringLiteral("resourceId"),
                                                m_id, QStringLiteral("isDelete"), isDelete, error))
        return;
    m_isDelete = isDelete;
    emit GlobalSignalManager::instance()->resourceDeleteStateChanged(snapshot(), isDelete);
}

bool Resource::isDelete() const
{
    return m_isDelete;
}

int Resource::type() const
{
    return m_type;
}

QString Resource::path() const
{
    return m_path;
}

QPixmap Resource::thumbnail() const
{
    const QString file = thumbnailPath();
    // Read the file itself each time: a thumbnail written again under the
    // same name must not come from the pixmap cache.
    if (ThumbnailFile::usable(file)) {
        const QImage picture(file);
        if (!picture.isNull())
            return QPixmap::fromImage(picture);
    }
    // Missing, empty or cut short (an import that was killed while writing
    // it): taken over from the name earlier versions gave it, or made again
    // from the media file while that is still there.
    if (!m_path.isEmpty() && ResourceManager::adoptEarlierThumbnail(m_path, file)) {
        const QImage picture(file);
        if (!picture.isNull())
            return QPixmap::fromImage(picture);
    }
    if (m_path.isEmpty() || !ICommon::isRegularFile(m_path))
        return QPixmap();
    QSize size;
    const QPixmap picture = ThumbnailFile::make(m_path, m_type, size);
    if (!picture.isNull())
        ThumbnailFile::write(picture, file);
    return picture;
}

QString Resource::thumbnailPath() const
{
    return thumbnailPathFor(m_path, Setting::instance()->resourceThumbnailFolder());
}

QString Resource::thumbnailSource(const QString &path)
{
    const QFileInfo info(path);
    return ICommon::normalizePath(info.absolutePath() + QDir::separator() + info.baseName()
                                  + QLatin1String(kThumbnailEnding));
}

QString Resource::flatThumbnailName(const QString &source)
{
    QString flat = source;
    flat.remove(QLatin1Char(':'));
    flat.replace(QString(QDir::separator()), QStringLiteral("_"));
    return flat;
}

QString Resource::thumbnailName(const QString &source)
{
    const QString flat = flatThumbnailName(source);
    // The flat name is the source's own unless the source holds a '_' or a
    // ':' (past a drive letter's), which makes it one of several sources
    // that flatten alike; and it must fit the file-name limit.
    const int colonFrom = source.size() > 1 && source.at(0).isLetter()
                                  && source.at(1) == QLatin1Char(':')
                              ? 2
                              : 0;
    if (!source.contains(QLatin1Char('_')) && source.indexOf(QLatin1Char(':'), colonFrom) < 0
        && QFile::encodeName(flat).size() <= kNameLimit)
        return flat;
    // Otherwise the end of the flat name, a digest of the whole source and
    // ".thumbnail.png". A flat name never has a '.' right before its ending
    // (the base name stops at the first dot), so the two kinds never meet.
    const QByteArray digest =
        QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
    const QString ending = QLatin1Char('.') + QLatin1String(digest) + QLatin1Char('.')
                           + QLatin1String(kThumbnailEnding);
    QString stem = flat.left(flat.size() - int(qstrlen(kThumbnailEnding)));
    const int room = kNameLimit - QFile::encodeName(ending).size();
    int start = stem.size();
    int bytes = 0;
    while (start > 0) {
        int step = 1;
        if (stem.at(start - 1).isLowSurrogate() && start > 1 && stem.at(start - 2).isHighSurrogate())
            step = 2;
        const int width = QFile::encodeName(stem.mid(start - step, step)).size();
        if (bytes + width > room)
            break;
        bytes += width;
        start -= step;
    }
    return stem.mid(start) + ending;
}

QString Resource::thumbnailPathFor(const QString &path, const QString &thumbnailFolder)
{
    const QString separator = QString(QDir::separator());
    return ICommon::normalizePath(thumbnailFolder + separator
                                  + thumbnailName(thumbnailSource(path)));
}

QSize Resource::resolution() const
{
    return m_resolution;
}

qint64 Resource::fileSize() const
{
    // A sort by size asks every file: stat it directly rather than through
    // a QFile made for the purpose. Names Qt would not hand to the file
    // system as they are (its resources, an embedded NUL) still go through
    // QFile.
    if (m_path.isEmpty() || m_path.startsWith(QLatin1Char(':')) || m_path.contains(QChar(0)))
        return QFile(m_path).size();
    QT_STATBUF info;
    if (QT_STAT(QFile::encodeName(m_path).constData(), &info) != 0)
        return 0;
    return qint64(info.st_size);
}

QDateTime Resource::addDate() const
{
    // Rows keep the stored value as read; turning text into a local date and
    // time is costly, and most rows of a search never need it.
    if (m_addDateRaw.isValid()) {
        m_addDate = m_addDateRaw.toDateTime();
        m_addDateRaw = QVariant();
    }
    return m_addDate;
}

QString Resource::suffix() const
{
    return QFileInfo(m_path).suffix();
}

namespace {

// The stored columns fromMap and fromRow read, in RowLayout order.
const char *const kRowKeys[8] = {"resourceId",      "resourcePath",
                                 "resourceName",    "resouceFeatureCode",
                                 "resourceAddDate", "resourceResolutionWidth",
                                 "resourceResolutionHeight", "isDelete"};

} // namespace

template <typename Value>
void Resource::assign(Value value)
{
    m_id = value(0).toString();
    m_path = value(1).toString();
    m_name = value(2).toString();
    m_featureCode = value(3).toString();
    m_addDate = QDateTime();
    m_addDateRaw = value(4);
    if (m_addDateRaw.userType() == QMetaType::QDateTime) {
        m_addDate = m_addDateRaw.toDateTime();
        m_addDateRaw = QVariant();
    }
    m_resolution = QSize(value(5).toInt(), value(6).toInt());
    m_isDelete = value(7).toBool();
    // As refresh(), without asking the file system: only files are ever
    // stored, and a search may read a hundred thousand rows, so a row's kind
    // comes from its suffix alone.
    m_available = false;
    m_type = typeFromSuffixOnly(m_path);
}

void Resource::fromMap(const QVariantMap &map)
{
    if (!map.contains(QLatin1String(kRowKeys[0])))
        return;
    assign([&map](int column) { return map.value(QLatin1String(kRowKeys[column])); });
}

Resource::RowLayout Resource::RowLayout::of(const QSqlRecord &record)
{
    QStringList names;
    for (int field = 0; field < record.count(); ++field)
        names.append(record.fieldName(field));
    return ofNames(names);
}

Resource::RowLayout Resource::RowLayout::ofNames(const QStringList &names)
{
    // By exact name, the last of equal names, as a map made of the row has it.
    RowLayout layout;
    for (int i = 0; i < 8; ++i) {
        layout.columns[i] = -1;
        for (int field = 0; field < names.size(); ++field) {
            if (names.at(field) == QLatin1String(kRowKeys[i]))
                layout.columns[i] = field;
        }
    }
    return layout;
}

void Resource::fromRow(const QSqlQuery &query, const RowLayout &layout)
{
    if (layout.columns[0] < 0)
        return;
    assign([&](int column) {
        const int at = layout.columns[column];
        return at < 0 ? QVariant() : query.value(at);
    });
}

void Resource::fromRowValues(const QVariant (&values)[8])
{
    if (!values[0].isValid())
        return;
    assign([&](int column) { return values[column]; });
}

bool Resource::storedAddDateText(QString &text) const
{
    if (!m_addDateRaw.isValid() || m_addDateRaw.userType() != QMetaType::QString)
        return false;
    text = m_addDateRaw.toString();
    return true;
}

QVariantMap Resource::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("resourceId"), id());
    map.insert(QStringLiteral("resourcePath"), path());
    map.insert(QStringLiteral("resourceName"), name());
    map.insert(QStringLiteral("resouceFeatureCode"), featureCode());
    map.insert(QStringLiteral("resourceAddDate"), addDate());
    map.insert(QStringLiteral("resourceSize"), static_cast<qulonglong>(qMax<qint64>(0, fileSize())));
    map.insert(QStringLiteral("resourceResolutionWidth"), resolution().width());
    map.insert(QStringLiteral("resourceResolutionHeight"), resolution().height());
    map.insert(QStringLiteral("isDelete"), m_isDelete);
    return map;
}

IResourcePtr Resource::snapshot() const
{
    Resource *copy = new Resource;
    copy->fromMap(toMap());
    return IResourcePtr(copy);
}

int Resource::typeFromSuffix(const QString &path)
{
    if (QFileInfo(path).isDir())
        return ResourceTypeDirectory;
    return typeFromSuffixOnly(path);
}

QStringRef Resource::suffixOf(const QString &path)
{
    // What QFileInfo::suffix gives, without making one for every row read:
    // the text past the last '.' of the part after the last '/'.
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return QStringRef();
    return path.midRef(dot + 1);
}

int Resource::typeFromSuffixOnly(const QString &path)
{
    const QStringRef suffix = suffixOf(path);
    if (inList(suffix, {"avi", "wmv", "rmvb", "rm", "mp4", "mid", "3gp", "mpg", "mkv", "mov",
                        "mpeg", "m2v", "ts", "mts", "m2t", "m2ts", "flv", "f4v", "m4v", "dat",
                        "vob", "webm"}))
        return ResourceTypeVideo;
    if (inList(suffix, {"bmp", "jpg", "jpeg", "png", "ico", "cur", "tiff", "tif", "tga"}))
        return ResourceTypeImage;
    if (inList(suffix, {"mp3", "wav", "wma", "ape", "aac", "amr", "ogg", "m4a", "flac"}))
        return ResourceTypeAudio;
    if (inList(suffix, {"pptx", "ppt"}))
        return ResourceTypePpt;
    if (inList(suffix, {"pdf"}))
        return ResourceTypePdf;
    if (inList(suffix, {"xlsx", "xls", "csv"}))
        return ResourceTypeExcel;
    if (inList(suffix, {"doc", "docx"}))
        return ResourceTypeWord;
    return ResourceTypeUnknown;
}
