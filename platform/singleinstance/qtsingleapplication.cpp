#include "platform/singleinstance/qtsingleapplication.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>

#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

QString currentUserName()
{
    const uid_t uid = ::geteuid();
    if (const passwd *entry = ::getpwuid(uid)) {
        if (entry->pw_name && *entry->pw_name)
            return QString::fromLocal8Bit(entry->pw_name);
    }
    return QString::number(uid);
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime;
    return QDir::tempPath();
}

} // namespace

QtSingleApplication::QtSingleApplication(int &argc, char **argv, bool guiEnabled)
    : QApplication(argc, argv)
{
    Q_UNUSED(guiEnabled);
    const QByteArray identity = QCoreApplication::applicationFilePath().toUtf8() + '\n' + currentUserName().toUtf8();
    m_id = QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha1).toHex());
    m_lockPath = runtimeFolder() + QStringLiteral("/qtsingleapp-") + m_id + QStringLiteral(".lock");
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // The lock is held for the life of the process: it never turns stale by
    // age, only when its owner is gone.
    m_lock->setStaleLockTime(0);
    m_running = !tryLock();
}

QtSingleApplication::~QtSingleApplication() = default;

bool QtSingleApplication::tryLock()
{
    if (m_lock->isLocked())
        return true;
    if (m_lock->tryLock(0))
        return true;
    // Only a lock held by a live process means another instance; a folder we
    // cannot use must not keep the program from starting.
    return m_lock->error() != QLockFile::LockFailedError;
}

bool QtSingleApplication::isRunning()
{
    if (m_running)
        m_running = !tryLock();
    return m_running;
}

QString QtSingleApplication::id() const
{
    return m_id;
}

QString QtSingleApplication::lockFilePath() const
{
    return m_lockPath;
}
