// Show in folder: the file manager's ShowItems on a private session bus
// started by the test (a local socket in a temporary folder), the fallback
// to opening the folder when no bus is configured or no file manager
// answers, and the path travelling as one URI whatever characters it holds.

#include "platform/showinfolder/showinfolder.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

// Receives what the desktop would open.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    // Every URL handed to the "file" scheme handler, in arrival order; init() empties it before
    // each test, so each test counts only its own.
    QList<QUrl> urls;
public slots:
    // Named as a string in setUrlHandler, so QDesktopServices calls it by name for file URLs
    // instead of launching a real program.
    void open(const QUrl &url) { urls.append(url); }
};

// Stands in for the file manager on the private bus.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QList<QStringList> calls;
public slots:
    // Exported as a D-Bus method through ExportAllSlots; each call records its URI list, so the
    // test can check that exactly one item arrived and how it was encoded.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        // The startup id is accepted only to match the method signature; nothing checks it.
        Q_UNUSED(startupId)
        calls.append(uris);
    }
};

class TestShowInFolder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void withoutBusOpensTheFolder_data();
    void withoutBusOpensTheFolder();
    void busAsksTheFileManager();
    void busWithoutFileManagerOpensTheFolder();
    void emptyPathDoesNothing();

private:
    UrlRecorder m_recorder;
};

namespace {

// The private bus, started before the application object: Qt connects to
// the session bus once per process, and the platform integration may do so
// while the application starts.
QTemporaryDir *gBusDir = nullptr;
// The dbus-daemon child; it runs with --nofork, so terminating this process ends the bus.
QProcess *gBus = nullptr;
// The address the daemon prints as its first line of output; it stays empty when the bus could not
// be started, and then both bus tests skip.
QString gAddress;

// Writes a session bus configuration that listens on a socket inside the temporary folder and lets
// any connection own any name and send anywhere, then starts dbus-daemon with it. Returns false if
// the program is missing, the folder or file can't be made, the process doesn't start within 5 s,
// or no address line arrives within 10 s.
bool startBus()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    gBusDir = new QTemporaryDir;
    if (daemon.isEmpty() || !gBusDir->isValid())
        return false;
    const QString config = gBusDir->filePath(QStringLiteral("bus.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QStringLiteral(
                   "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                   "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                   "<allow own=\"*\"/></policy></busconfig>\n")
                   .arg(gBusDir->path())
                   .toUtf8());
    file.close();
    gBus = new QProcess;
    gBus->start(daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1")});
    if (!gBus->waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    // The address can arrive some time after the process starts, so this polls in 200 ms steps
    // until a full line is readable or 10 s have passed.
    while (!gBus->canReadLine() && timer.elapsed() < 10000)
        gBus->waitForReadyRead(200);
    gAddress = QString::fromUtf8(gBus->readLine()).trimmed();
    return !gAddress.isEmpty();
}

// Handles a bus that never started, where gBus is null or has already exited; deleting the folder
// also removes the socket and the configuration file.
void stopBus()
{
    if (gBus && gBus->state() != QProcess::NotRunning) {
        gBus->terminate();
        gBus->waitForFinished(5000);
    }
    delete gBus;
    delete gBusDir;
}

} // namespace

void TestShowInFolder::initTestCase()
{
    // libdbus falls back to a socket at this standard path when DBUS_SESSION_BUS_ADDRESS is unset.
    // Requiring that no such socket exists means that removing the variable really leaves no bus.
    QVERIFY(!QFileInfo::exists(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/bus")));
    // Routes every file URL opened through QDesktopServices to the recorder for the whole run;
    // cleanupTestCase removes the handler.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_recorder, "open");
}

void TestShowInFolder::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestShowInFolder::init()
{
    m_recorder.urls.clear();
}

void TestShowInFolder::withoutBusOpensTheFolder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    // In each row, folder is the path without its last component. The later rows use quotes,
    // spaces, "#", "%" and "?", characters that would change meaning if a URL were built by string
    // concatenation.
    QTest::newRow("plain") << "/media/show/a.png" << "/media/show";
    QTest::newRow("spaces and quotes") << "/media/my show/it's \"x\".png" << "/media/my show";
    QTest::newRow("hash percent query") << "/media/#1 100%?/a#b.png" << "/media/#1 100%?";
}

void TestShowInFolder::withoutBusOpensTheFolder()
{
    // With the address removed, no bus is configured, so only the folder-opening fallback can
    // respond. Test functions run in declaration order, so the next test puts the address back.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    QFETCH(QString, path);
    QFETCH(QString, folder);
    showInFolder(path);
    QCOMPARE(m_recorder.urls.size(), 1);
    // Compares both the URL and its local path, so an encoding that loses a character fails one of
    // the two checks.
    QCOMPARE(m_recorder.urls.first(), QUrl::fromLocalFile(folder));
    QCOMPARE(m_recorder.urls.first().toLocalFile(), folder);
}

void TestShowInFolder::busAsksTheFileManager()
{
    if (gAddress.isEmpty())
        QSKIP("dbus-daemon is not available");
    // Restores the address that the previous test removed.
    qputenv("DBUS_SESSION_BUS_ADDRESS", gAddress.toUtf8());
    QVERIFY(QDBusConnection::sessionBus().isConnected());

    // A second, named connection to the same bus plays the file manager, separate from the default
    // session connection.
    QDBusConnection service = QDBusConnection::connectToBus(gAddress, QStringLiteral("fake"));
    QVERIFY(service.isConnected());
    FakeFileManager fake;
    QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &fake,
                                   QDBusConnection::ExportAllSlots));
    QVERIFY(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QString path = QStringLiteral("/media/my show/it's #1 100%?.png");
    showInFolder(path);
    // The method call may arrive asynchronously, so this waits up to 10 s for it.
    QTRY_COMPARE_WITH_TIMEOUT(fake.calls.size(), 1, 10000);
    QCOMPARE(fake.calls.first().size(), 1);
    // StrictMode parsing rejects unencoded characters. A raw "#" or space in the path would make
    // the URI invalid or split off a fragment, and the path comparison below would then fail.
    const QUrl uri(fake.calls.first().first(), QUrl::StrictMode);
    QVERIFY(uri.isValid());
    QCOMPARE(uri.toLocalFile(), path);
    // A short wait lets any late fallback reach the recorder before the test asserts that nothing
    // was opened.
    QTest::qWait(50);
    QCOMPARE(m_recorder.urls, QList<QUrl>());

    // Releases the name and drops the connection, so the next test finds no file manager on the
    // bus.
    service.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
    service.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake"));
}

void TestShowInFolder::busWithoutFileManagerOpensTheFolder()
{
    if (gAddress.isEmpty())
        QSKIP("no private bus");
    // The bus may take a moment to drop the previous test's name, so this waits up to 5 s for it
    // to disappear.
    QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(
                                 QStringLiteral("org.freedesktop.FileManager1")),
                             5000);
    showInFolder(QStringLiteral("/media/show/a b.png"));
    // With no owner for the name, the call fails and the folder is opened instead, possibly later,
    // so this polls for up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(m_recorder.urls.size(), 1, 10000);
    QCOMPARE(m_recorder.urls.first(), QUrl::fromLocalFile(QStringLiteral("/media/show")));
}

void TestShowInFolder::emptyPathDoesNothing()
{
    showInFolder(QString());
    // Waits briefly so that a delayed open would still be caught before the empty check.
    QTest::qWait(50);
    QCOMPARE(m_recorder.urls, QList<QUrl>());
}

int main(int argc, char **argv)
{
    // Clears any inherited address first, so that if startBus fails, no bus is configured rather
    // than a real user session.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const bool bus = startBus();
    // Set before QGuiApplication exists, so the first session bus connection Qt makes uses the
    // private bus.
    if (bus)
        qputenv("DBUS_SESSION_BUS_ADDRESS", gAddress.toUtf8());
    int result = 0;
    {
        // Scoped so the application and the test object are destroyed before stopBus ends the
        // daemon.
        QGuiApplication app(argc, argv);
        TestShowInFolder test;
        result = QTest::qExec(&test, argc, argv);
    }
    stopBus();
    return result;
}
#include "tst_showinfolder.moc"
