#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

struct RegKey
{
    RegHive hive;
    QString group;   // resolved path inside the hive file, '/'-separated
    unsigned access;
};

namespace {

// A key that holds no value of its own is kept alive by this entry. Value
// names are never allowed to take it.
const QString kKeyMarker = QStringLiteral("@key");
const QString kDwordPrefix = QStringLiteral("dword:");

QMutex &registryMutex()
{
    static QMutex mutex;
    return mutex;
}

QString hiveFileName(RegHive hive)
{
    return hive == RegHive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE.ini")
                                         : QStringLiteral("HKEY_CURRENT_USER.ini");
}

QString userConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

bool wantsWrite(unsigned access)
{
    return access & (REG_KEY_SET_VALUE | REG_KEY_CREATE_SUB_KEY);
}

// Whether the hive file could be written: an existing file must be a regular
// file we may write; its folder (or, when the folder is still missing, the
// nearest existing ancestor) must be a folder where files can be created,
// because the file is replaced through a temporary file beside it. A path
// running through a regular file is never writable, whoever asks.
bool storeWritable(const QString &file)
{
    const QByteArray nativeFile = QFile::encodeName(file);
    struct stat st;
    if (::lstat(nativeFile.constData(), &st) == 0) {
        if (::stat(nativeFile.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        if (::access(nativeFile.constData(), W_OK) != 0)
            return false;
    } else if (errno != ENOENT) {
        return false;
    }

    QString dir = QFileInfo(file).absolutePath();
    for (;;) {
        const QByteArray nativeDir = QFile::encodeName(dir);
        if (::stat(nativeDir.constData(), &st) == 0)
            return S_ISDIR(st.st_mode) && ::access(nativeDir.constData(), W_OK | X_OK) == 0;
        if (errno != ENOENT)
            return false;
        const QString parent = QFileInfo(dir).absolutePath();
        if (parent == dir)
            return false;
        dir = parent;
    }
}

// Whether the hive can be read: a missing file is an empty hive; a file that
// is there must be a regular file we may read.
bool storeReadable(const QString &file)
{
    const QByteArray nativeFile = QFile::encodeName(file);
    struct stat st;
    if (::stat(nativeFile.constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return S_ISREG(st.st_mode) && ::access(nativeFile.constData(), R_OK) == 0;
}

bool ensureStoreFolder(const QString &file)
{
    const QString dir = QFileInfo(file).absolutePath();
    return QDir().mkpath(dir);
}

// Holds a lock on the hive's folder while a QSettings object reads or writes
// the hive: shared for readers, exclusive for writers. QSettings itself reads
// the file and looks at its size and time in two steps without a lock, so a
// writer replacing the file in between would leave a reader (and its next
// write) working on an old copy. Locking the folder needs no write access, so
// readers without rights to change the hive take part too. A folder that
// cannot be opened is not locked; there is then no hive to race on.
class HiveLock
{
public:
    HiveLock(const QString &file, bool exclusive)
    {
        const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
        m_fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return;
        while (::flock(m_fd, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    HiveLock(const HiveLock &) = delete;
    HiveLock &operator=(const HiveLock &) = delete;

private:
    int m_fd = -1;
};

std::unique_ptr<QSettings> openStore(RegHive hive)
{
    return std::make_unique<QSettings>(registryHiveFile(hive), QSettings::IniFormat);
}

// Backslashes (and slashes) separate key names; empty names are skipped, so
// "A\\B\" and "A\B" name the same key.
QStringList splitKeyPath(const QString &subKey)
{
    QString path = subKey;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

QString joinGroup(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}

QStringList childGroupsOf(QSettings &store, const QString &group)
{
    store.beginGroup(group);
    const QStringList groups = store.childGroups();
    store.endGroup();
    return groups;
}

QStringList childKeysOf(QSettings &store, const QString &group)
{
    store.beginGroup(group);
    const QStringList keys = store.childKeys();
    store.endGroup();
    return keys;
}

QString findIgnoringCase(const QStringList &names, const QString &name)
{
    for (const QString &candidate : names) {
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    }
    return QString();
}

// Maps the key path onto the spelling already stored (key names ignore case).
// *exists tells whether every part of the path is present; a part that is not
// present keeps the caller's spelling.
QString resolveGroup(QSettings &store, const QString &subKey, bool *exists)
{
    QString group;
    bool found = true;
    for (const QString &part : splitKeyPath(subKey)) {
        QString stored;
        if (found)
            stored = findIgnoringCase(childGroupsOf(store, group), part);
        if (stored.isEmpty()) {
            found = false;
            stored = part;
        }
        group = joinGroup(group, stored);
    }
    *exists = found;
    return group;
}

// Value names that the INI store can hold: not empty, no key separators, and
// not the marker that keeps empty keys alive.
bool validValueName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name.compare(kKeyMarker, Qt::CaseInsensitive) != 0;
}

QString resolveValueName(QSettings &store, const QString &group, const QString &name)
{
    const QString stored = findIgnoringCase(childKeysOf(store, group), name);
    return stored.isEmpty() ? name : stored;
}

// Writes the pending change and checks that it reached the file. On failure
// the change is taken back in memory, so later readers in this process keep
// seeing what is on disk.
bool commit(QSettings &store, const QString &fullName, const QVariant &previous)
{
    store.sync();
    if (store.status() == QSettings::NoError)
        return true;
    if (previous.isValid())
        store.setValue(fullName, previous);
    else
        store.remove(fullName);
    return false;
}

long openKey(RegHive hive, const QString &subKey, unsigned access, RegKey **out, bool create)
{
    if (!out)
        return REG_STATUS_INVALID_PARAMETER;
    *out = nullptr;

    QMutexLocker locker(&registryMutex());
    const QString file = registryHiveFile(hive);
    if (!storeReadable(file))
        return REG_STATUS_ACCESS_DENIED;
    bool writable = false;
    if (create || wantsWrite(access))
        writable = storeWritable(file) && ensureStoreFolder(file);

    // The lock outlives the settings object, whose destruction syncs again.
    const HiveLock lock(file, writable);
    auto store = openStore(hive);

    bool exists = false;
    const QString group = resolveGroup(*store, subKey, &exists);
    if (!exists) {
        if (!create)
            return REG_STATUS_NOT_FOUND;
        if (!writable)
            return REG_STATUS_ACCESS_DENIED;
        const QString marker = joinGroup(group, kKeyMarker);
        store->setValue(marker, QStringLiteral("key"));
        if (!commit(*store, marker, QVariant()))
            return REG_STATUS_ACCESS_DENIED;
    } else if (wantsWrite(access) && !writable) {
        return REG_STATUS_ACCESS_DENIED;
    }

    *out = new RegKey{hive, group, access};
    return REG_STATUS_OK;
}

} // namespace

long regOpenKeyEx(RegHive hive, const QString &subKey, unsigned access, RegKey **out)
{
    return openKey(hive, subKey, access, out, false);
}

long regCreateKeyEx(RegHive hive, const QString &subKey, unsigned access, RegKey **out)
{
    return openKey(hive, subKey, access, out, true);
}

long regQueryDword(RegKey *key, const QString &name, quint32 *value)
{
    if (!key)
        return REG_STATUS_INVALID_HANDLE;
    if (!value)
        return REG_STATUS_INVALID_PARAMETER;
    if (!(key->access & REG_KEY_QUERY_VALUE))
        return REG_STATUS_ACCESS_DENIED;
    if (!validValueName(name))
        return REG_STATUS_NOT_FOUND;

    QMutexLocker locker(&registryMutex());
    const QString file = registryHiveFile(key->hive);
    if (!storeReadable(file))
        return REG_STATUS_ACCESS_DENIED;
    const HiveLock lock(file, false);
    auto store = openStore(key->hive);

    const QString fullName = joinGroup(key->group, resolveValueName(*store, key->group, name));
    const QVariant stored = store->value(fullName);
    if (stored.userType() != QMetaType::QString)
        return REG_STATUS_NOT_FOUND;
    const QString text = stored.toString();
    if (!text.startsWith(kDwordPrefix))
        return REG_STATUS_NOT_FOUND;
    const QString digits = text.mid(kDwordPrefix.size());
    if (digits.isEmpty() || digits.size() > 8)
        return REG_STATUS_NOT_FOUND;
    bool ok = false;
    const uint number = digits.toUInt(&ok, 16);
    if (!ok)
        return REG_STATUS_NOT_FOUND;
    *value = number;
    return REG_STATUS_OK;
}

long regSetDword(RegKey *key, const QString &name, quint32 value)
{
    if (!key)
        return REG_STATUS_INVALID_HANDLE;
    if (!(key->access & REG_KEY_SET_VALUE))
        return REG_STATUS_ACCESS_DENIED;
    if (!validValueName(name))
        return REG_STATUS_INVALID_PARAMETER;

    QMutexLocker locker(&registryMutex());
    const QString file = registryHiveFile(key->hive);
    if (!storeWritable(file) || !storeReadable(file) || !ensureStoreFolder(file))
        return REG_STATUS_ACCESS_DENIED;
    const HiveLock lock(file, true);
    auto store = openStore(key->hive);

    const QString fullName = joinGroup(key->group, resolveValueName(*store, key->group, name));
    const QVariant previous = store->value(fullName);
    store->setValue(fullName, kDwordPrefix + QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')));
    return commit(*store, fullName, previous) ? REG_STATUS_OK : REG_STATUS_ACCESS_DENIED;
}

long regCloseKey(RegKey *key)
{
    if (!key)
        return REG_STATUS_INVALID_HANDLE;
    delete key;
    return REG_STATUS_OK;
}

bool isWow64Process()
{
    return false;
}

QString registryHiveFile(RegHive hive)
{
    const QString redirected = qEnvironmentVariable("LUMARET_REGISTRY_DIR");
    if (!redirected.isEmpty())
        return QDir::cleanPath(QDir(redirected).absoluteFilePath(hiveFileName(hive)));
    if (hive == RegHive::LocalMachine)
        return QStringLiteral("/var/lib/lumaretassist/registry/") + hiveFileName(hive);
    return userConfigHome() + QStringLiteral("/Velmora/registry/") + hiveFileName(hive);
}
