/*
 * Asks the desktop's file manager over the session D-Bus to select a file, and otherwise opens the
 * file's folder instead. The bus call is asynchronous. A watcher's finished handler falls back to
 * opening the folder on any error, timeout included, and then disposes of itself.
 */
#include "platform/showinfolder/showinfolder.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

void openContainingFolder(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// libdbus would otherwise try to start a bus of its own (X11 autolaunch)
// when none is configured; only an existing bus is used.
bool sessionBusConfigured()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

void showInFolder(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // This is checked before sessionBus() is first touched, so a missing bus is never
    // autolaunched.
    if (!sessionBusConfigured()) {
        openContainingFolder(absolute);
        return;
    }
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openContainingFolder(absolute);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id; the id is left empty.
    call << QStringList{QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)} << QString();
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kShowInFolderBusTimeoutMs));
    // The watcher is the lambda's context, so the connection ends with it. absolute is captured by
    // value because showInFolder has already returned when the reply arrives.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [absolute](QDBusPendingCallWatcher *self) {
                         if (self->isError())
                             openContainingFolder(absolute);
                         // deleteLater is used because the watcher is still emitting finished at
                         // this point.
                         self->deleteLater();
                     });
}
