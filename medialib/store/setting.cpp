/*
 * Keeps the application's settings in a native, per-user QSettings store and gives typed access to
 * the keys below. The search types are stored as one semicolon-joined text and the recent database
 * paths as a QDataStream blob written by encodePathList() and read by decodePathList().
 * createLibrary() makes a library's folders and records its paths through setResourceDbPath(),
 * which also updates the recent list.
 */
#include "medialib/store/setting.h"

#include "medialib/store/icommon.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const char *const kDbPath = "resourceDbPath";
const char *const kDbFolder = "resourceDbFolder";
const char *const kThumbnailFolder = "resourceThumbnailFolder";
const char *const kRecentList = "recentlyDbPathList";
const char *const kSearchTypes = "searchTypeList";
const char *const kSortType = "sortType";

} // namespace

Setting *Setting::instance()
{
    static Setting *setting = nullptr;
    if (!setting)
        setting = new Setting;
    return setting;
}

// Parented to this object, so the QSettings goes with it; the organisation and application names
// are read once here, so they must be set before the first instance() call.
Setting::Setting()
    : m_settings(new QSettings(QSettings::NativeFormat, QSettings::UserScope,
                               QCoreApplication::organizationName(),
                               QCoreApplication::applicationName(), this))
{
}

QVariant Setting::value(const QString &key)
{
    return m_settings->value(key, QVariant());
}

void Setting::setValue(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
}

void Setting::createLibrary(const QString &folder, const QString &name)
{
    const QString separator = QString(QDir::separator());
    // For folder /a and name lib this is /a/lib plus the library suffix, before
    // ICommon::normalizePath; mkdir makes only that last level, so folder must already exist.
    const QString libraryFolder =
        ICommon::normalizePath(folder + separator + name + QStringLiteral(".zezuvidiz"));
    if (!QFileInfo::exists(libraryFolder))
        QDir().mkdir(libraryFolder);
    const QString thumbnailFolder =
        ICommon::normalizePath(libraryFolder + separator + QStringLiteral("thumbnail"));
    if (!QFileInfo::exists(thumbnailFolder))
        QDir().mkdir(thumbnailFolder);
    const QString dbPath =
        ICommon::normalizePath(libraryFolder + separator + name + QStringLiteral(".db"));
    setResourceDbPath(dbPath);
    setValue(QLatin1String(kDbFolder), libraryFolder);
    setValue(QLatin1String(kThumbnailFolder), thumbnailFolder);
}

QString Setting::resourceDbPath()
{
    return value(QLatin1String(kDbPath)).toString();
}

QString Setting::resourceDbFolder()
{
    return value(QLatin1String(kDbFolder)).toString();
}

QString Setting::resourceThumbnailFolder()
{
    return value(QLatin1String(kThumbnailFolder)).toString();
}

QList<int> Setting::searchTypeList(const QList<int> &defaultValue)
{
    // Presence is checked apart from the value: an absent key gives defaultValue, while a stored
    // empty text gives an empty list.
    if (!m_settings->allKeys().contains(QLatin1String(kSearchTypes), Qt::CaseSensitive))
        return defaultValue;
    const QString text = value(QLatin1String(kSearchTypes)).toString();
    QList<int> types;
    if (text.isEmpty())
        return types;
    // Empty parts are kept and, like non-numbers, read as 0, so "1;;3" gives 1, 0, 3.
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    for (const QString &part : parts)
        types.append(part.toInt(nullptr, 10));
    return types;
}

void Setting::setSearchTypeList(const QList<int> &types)
{
    QStringList parts;
    for (int type : types)
        parts.append(QString::number(type));
    // An empty list is stored as an empty text, which reads back as an empty list rather than the
    // default.
    setValue(QLatin1String(kSearchTypes), parts.join(QLatin1Char(';')));
}

int Setting::sortType(int defaultValue)
{
    if (!m_settings->allKeys().contains(QLatin1String(kSortType), Qt::CaseSensitive))
        return defaultValue;
    return value(QLatin1String(kSortType)).toInt();
}

void Setting::setSortType(int type)
{
    // With the key absent the current value counts as 0, so setting 0 then stores and emits
    // nothing; the signal fires only on a real change.
    if (type == sortType(0))
        return;
    setValue(QLatin1String(kSortType), type);
    emit sortTypeChanged(type);
}

QStringList Setting::recentlyDbPathList()
{
    return decodePathList(value(QLatin1String(kRecentList)).toByteArray());
}

void Setting::setRecentlyDbPathList(const QStringList &paths)
{
    setValue(QLatin1String(kRecentList), encodePathList(paths));
}

void Setting::setResourceDbPath(const QString &path)
{
    setValue(QLatin1String(kDbPath), path);
    QStringList recent = recentlyDbPathList();
    // removeAll then prepend keeps the path once, at the front; the list has no length limit here.
    recent.removeAll(path);
    recent.prepend(path);
    setRecentlyDbPathList(recent);
}

QByteArray Setting::encodePathList(const QStringList &paths)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << static_cast<qint32>(paths.size());
    for (const QString &path : paths)
        out << path;
    return bytes;
}

QStringList Setting::decodePathList(const QByteArray &bytes)
{
    QStringList paths;
    if (bytes.isEmpty())
        return paths;
    QDataStream in(bytes);
    qint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count <= 0)
        return paths;
    // Every string takes at least its 4-byte length, so the bytes present
    // bound the count; a damaged count must not decide how much is reserved.
    const qint64 room = (bytes.size() - static_cast<qint64>(sizeof(qint32))) / 4;
    // Example: 12 bytes claiming 1000 strings give room (12 - 4) / 4 = 2, so at most two strings
    // are read.
    const qint64 wanted = qMin<qint64>(count, room);
    for (qint64 i = 0; i < wanted; ++i) {
        QString path;
        in >> path;
        // A truncated or damaged string ends the loop, keeping the strings read before it.
        if (in.status() != QDataStream::Ok)
            break;
        paths.append(path);
    }
    return paths;
}
