/*
 * Runs the built program as a child process against a loopback HTTP server and checks, for each
 * data row, whether the program launches the updater that sits beside it. Each row builds a fresh
 * temporary tree, and environment variables point the program's home, config, runtime, temp and
 * registry folders into it, so rows share no settings and no single-instance lock. The updater
 * copied in writes one run-*.txt record per start into the records folder. recordFiles counts
 * those records, and readRecord parses the user ids, working folder and arguments that the test
 * compares. The child is killed at the end of each row.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include "tests/support/testhttpserver.h"

// The built program, copied into a folder of its own beside a stand-in
// updater, asks a loopback update server for the newest version at start-up
// and starts the updater from its own folder only when it is due.
class TestUpdaterStart : public QObject
{
    Q_OBJECT

private:
    // Holds what one updater record says. Fields keep their zero or empty defaults when the record
    // cannot be opened or lacks a key, so an unreadable record shows up as uid 0 and an empty
    // argument list.
    struct Run {
        uid_t uid = 0;
        uid_t euid = 0;
        QString cwd;
        QStringList arguments;
    };

    // Lists only finished records. The updater writes each record under a .part name and renames
    // it afterwards, and .part files do not match run-*.txt, so a count never includes half a
    // record.
    static QStringList recordFiles(const QString &folder)
    {
        return QDir(folder).entryList(QStringList() << QStringLiteral("run-*.txt"), QDir::Files);
    }

    // Splits each line at its first '='. Lines with no '=', such as the empty one after the final
    // newline, are skipped. Every arg line is appended in order, so the list mirrors the updater's
    // argv starting with argv[0]; for example 'arg=/x/app/LuUpdaterPro.exe' adds that path.
    static Run readRecord(const QString &path)
    {
        Run run;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return run;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = line.left(eq);
            const QString value = QString::fromLocal8Bit(line.mid(eq + 1));
            if (key == "uid")
                run.uid = uid_t(value.toUInt());
            else if (key == "euid")
                run.euid = uid_t(value.toUInt());
            else if (key == "cwd")
                run.cwd = value;
            else if (key == "arg")
                run.arguments << value;
        }
        return run;
    }

    // QFile::copy does not overwrite an existing target, so this would fail on a second call for
    // the same path; each row uses a new temporary folder, so that does not happen. Owner read and
    // execute bits are added so the copy can be run.
    static bool copyExecutable(const QString &from, const QString &to)
    {
        // A copy, not a link: the program finds its folder through the
        // resolved path of its executable.
        return QFile::copy(from, to)
               && QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    }

private slots:
    // The rows expect the program to count as 4.3.0, since an equal version starts nothing.
    // Versions are compared group by group from the left: 4.2.20 stays older although 20 > 0, the
    // single group 5 is newer, and the single group 4 ranks below 4.3.0. downloadWaiting creates a
    // package folder, which must start the updater even on a 500 answer or an equal version.
    void updaterStartsOnlyWhenDue_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("downloadWaiting");
        QTest::addColumn<bool>("started");
        QTest::newRow("newer patch") << 200 << QByteArray(R"({"Version":"4.3.1"})") << false << true;
        QTest::newRow("newer major, one group") << 200 << QByteArray(R"({"Version":"5"})") << false << true;
        QTest::newRow("same version") << 200 << QByteArray(R"({"Version":"4.3.0"})") << false << false;
        QTest::newRow("older, larger last group") << 200 << QByteArray(R"({"Version":"4.2.20"})") << false << false;
        QTest::newRow("older, one group") << 200 << QByteArray(R"({"Version":"4"})") << false << false;
        QTest::newRow("server error, download waiting") << 500 << QByteArray("oops") << true << true;
        QTest::newRow("same version, download waiting") << 200 << QByteArray(R"({"Version":"4.3.0"})") << true
                                                        << true;
    }

    void updaterStartsOnlyWhenDue()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, downloadWaiting);
        QFETCH(bool, started);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Made canonical so that appDir equals the folder the program finds through its resolved
        // executable path, even when the temporary folder lies behind a symbolic link.
        const QString base = QDir(root.path()).canonicalPath();
        const QString appDir = base + QStringLiteral("/app");
        const QString records = base + QStringLiteral("/records");
        const QString config = base + QStringLiteral("/config");
        for (const QString &folder : {appDir, records, config, base + QStringLiteral("/home"),
                                      base + QStringLiteral("/tmp"), base + QStringLiteral("/runtime"),
                                      base + QStringLiteral("/registry")})
            QVERIFY(QDir().mkpath(folder));
        // Owner-only rights, because Qt expects XDG_RUNTIME_DIR to have mode 0700 and warns
        // otherwise.
        QFile::setPermissions(base + QStringLiteral("/runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ExeOwner);
        const QString program = appDir + QStringLiteral("/lumaretassist");
        QVERIFY(copyExecutable(QStringLiteral(LUMARET_BINARY), program));
        QVERIFY(copyExecutable(QStringLiteral(LUMARET_UPDATER_STANDIN), appDir + QStringLiteral("/LuUpdaterPro.exe")));

        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setRoute("GET", QStringLiteral("/LuAssistUpdate/Version.txt"), status, body);
        // The account and points servers get the port from TestHttpServer::closedPort(), so no
        // login traffic reaches the update server.
        const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        // This is where QSettings puts the program's store for organization Velmora and
        // application LumaretAssist under XDG_CONFIG_HOME, so the program reads these values at
        // start.
        const QString confPath = config + QStringLiteral("/Velmora/LumaretAssist.conf");
        {
            // Scoped so that the QSettings object is destroyed, and its values are written to
            // disk, before the program is started.
            QSettings settings(confPath, QSettings::IniFormat);
            settings.setValue(QStringLiteral("contentServerUrl"), server.baseUrl().toString());
            settings.setValue(QStringLiteral("accountServerUrl"), closed);
            settings.setValue(QStringLiteral("pointsServerUrl"), closed);
        }
        if (downloadWaiting) {
            // The folder path is used exactly as the program looks for it. Only the empty package
            // folder is created, so the folder's presence alone must count as a waiting download.
            const QString download = config + QStringLiteral("/DizuzeRediz/RivezAzoz/download");
            QVERIFY(QDir().mkpath(download + QStringLiteral("/package")));
        }

        QProcess lumaret;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("LUMARET_REGISTRY_DIR"), base + QStringLiteral("/registry"));
        // The single-instance lock lives in the temporary folder.
        environment.insert(QStringLiteral("TMPDIR"), base + QStringLiteral("/tmp"));
        environment.insert(QStringLiteral("LUMARET_UPDATER_RECORD"), records);
        lumaret.setProcessEnvironment(environment);
        // Started from elsewhere: the updater's folder must not follow the
        // working folder.
        lumaret.setWorkingDirectory(base + QStringLiteral("/home"));
        // The child's output goes straight to the test's own output, which helps when a row fails.
        lumaret.setProcessChannelMode(QProcess::ForwardedChannels);
        lumaret.start(program, QStringList());
        QVERIFY(lumaret.waitForStarted());

        // The first request shows that the version check has begun; it may take up to 30 s while
        // the program starts.
        QVERIFY(server.waitForRequests(QStringLiteral("/LuAssistUpdate/Version.txt"), 1, 30000));
        // Start-up goes on whatever the answer: the defaults are written and
        // the login dialog waits.
        QTRY_VERIFY_WITH_TIMEOUT(QSettings(confPath, QSettings::IniFormat).contains("transcoderPath"), 20000);
        if (started) {
            // Waits for a record only in rows where one is due. The fixed wait below then catches
            // a second run, or a late run in the rows that must start nothing.
            QTRY_COMPARE_WITH_TIMEOUT(recordFiles(records).size(), 1, 10000);
        }
        // The answer was handled long before: no (further) updater run comes.
        QTest::qWait(1500);
        // The program must still be running, because its login dialog stays open with nobody to
        // answer it.
        QCOMPARE(lumaret.state(), QProcess::Running);
        const QStringList files = recordFiles(records);
        QCOMPARE(files.size(), started ? 1 : 0);
        if (started) {
            const Run run = readRecord(records + QLatin1Char('/') + files.first());
            // From the program's own folder, without arguments, in that
            // folder, and with the rights of the user who started the program.
            QCOMPARE(run.arguments, QStringList() << appDir + QStringLiteral("/LuUpdaterPro.exe"));
            QCOMPARE(run.cwd, appDir);
            // Compares real and effective ids with the test's own, so the updater runs with the
            // same rights as the program.
            QCOMPARE(run.uid, getuid());
            QCOMPARE(run.euid, geteuid());
        }
        // Exactly one version request is made, even in the 500 row, so a failed answer is not
        // retried within this window.
        QCOMPARE(server.requestCount(QStringLiteral("/LuAssistUpdate/Version.txt")), 1);

        // Killed and waited for before the QTemporaryDir goes out of scope, so the tree is not
        // deleted under a running process.
        lumaret.kill();
        QVERIFY(lumaret.waitForFinished(10000));
    }
};

// The test itself shows no widgets; only the child process brings up a GUI.
QTEST_GUILESS_MAIN(TestUpdaterStart)
#include "tst_updaterstart.moc"
