/*
 * Carries out a Windows-style shell request with Qt and answers in Win32-style codes. shellExecute
 * copies the test hook out under a mutex, then hands the request either to that hook or to launch.
 * launch resolves the file against the working folder and checks that it exists. It then starts an
 * executable detached with its split parameters, or gives other files and folders to the desktop's
 * default application.
 */
#include "platform/shellexecute/shellexecute.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QUrl>

namespace {

// Win32 treats any result above 32 as success, so 42 means started; the other constants are the
// error codes listed in the header.
constexpr qintptr kStarted = 42;
constexpr qintptr kFileNotFound = 2;
constexpr qintptr kPathNotFound = 3;
constexpr qintptr kAccessDenied = 5;
constexpr qintptr kBadFormat = 11;
constexpr qintptr kNoAssociation = 31;

// The mutex and the hook are function-local statics, built on first use whatever order the
// program's static objects are initialised in.
QMutex &hookMutex()
{
    static QMutex mutex;
    return mutex;
}

ShellExecuteHook &hookStorage()
{
    static ShellExecuteHook hook;
    return hook;
}

// Folder separators as the caller wrote them for Windows.
QString withForwardSlashes(const QString &path)
{
    QString result = path;
    for (QChar &c : result) {
        if (c == QLatin1Char('\\'))
            c = QLatin1Char('/');
    }
    return result;
}

qintptr openWithDesktop(const QString &path)
{
    // The desktop services need the GUI side of Qt.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return kNoAssociation;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? kStarted : kNoAssociation;
}

qintptr launch(const ShellExecuteRequest &request)
{
    const QString verb = request.operation.trimmed().toLower();
    const QString file = withForwardSlashes(request.file);
    if (file.isEmpty())
        return kFileNotFound;

    QString workDir;
    if (!request.directory.isEmpty()) {
        // A relative directory is resolved against the process's current folder, so "sub\bin"
        // becomes <current>/sub/bin.
        workDir = QDir::cleanPath(QDir::current().absoluteFilePath(withForwardSlashes(request.directory)));
        if (!QFileInfo(workDir).isDir())
            return kPathNotFound;
    } else {
        workDir = QDir::currentPath();
    }

    const QString path = QDir::cleanPath(QDir(workDir).absoluteFilePath(file));
    const QFileInfo info(path);
    // A missing file whose parent folder exists gives 2; a missing parent folder gives 3.
    if (!info.exists())
        return QFileInfo(info.absolutePath()).isDir() ? kFileNotFound : kPathNotFound;

    const bool openVerb = verb.isEmpty() || verb == QLatin1String("open");
    // runVerb is true for an empty verb, "open" and "runas", so "runas" starts a program exactly
    // as "open" does.
    const bool runVerb = openVerb || verb == QLatin1String("runas");

    if (info.isFile() && info.isExecutable()) {
        // Any other verb on an executable, such as "print", gets 31.
        if (!runVerb)
            return kNoAssociation;
        const QStringList arguments = QProcess::splitCommand(request.parameters);
        if (!QProcess::startDetached(path, arguments, workDir))
            return kBadFormat;
        return kStarted;
    }

    // "explore" counts only for folders; a document under "runas" falls through to 5, and every
    // other verb gets 31.
    if (openVerb || (verb == QLatin1String("explore") && info.isDir()))
        return openWithDesktop(path);
    if (verb == QLatin1String("runas"))
        return kAccessDenied;
    return kNoAssociation;
}

} // namespace

qintptr shellExecute(const QString &operation, const QString &file, const QString &parameters,
                     const QString &directory, int showCommand)
{
    const ShellExecuteRequest request{operation, file, parameters, directory, showCommand};
    ShellExecuteHook hook;
    {
        QMutexLocker locker(&hookMutex());
        // The hook is copied so it runs after the lock is released, which lets a hook call
        // setShellExecuteHook without deadlocking on the mutex.
        hook = hookStorage();
    }
    if (hook)
        return hook(request);
    return launch(request);
}

void setShellExecuteHook(ShellExecuteHook hook)
{
    QMutexLocker locker(&hookMutex());
    hookStorage() = std::move(hook);
}
