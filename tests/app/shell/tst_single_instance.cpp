/*
 * Runs the built program twice as separate processes to check its single-instance behaviour. The
 * configuration file is first pointed at a refused port, the test waits for the first process to
 * write its defaults, then records the file's hash and modification time before starting the
 * second. The first process is killed at the end.
 */
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QtTest>

// A second start while the first runs prints the warning, ends with 0 and
// leaves the settings untouched.
class TestSingleInstance : public QObject
{
    Q_OBJECT
private:
    static QByteArray checksum(const QString &path)
    {
        QFile file(path);
        // An unreadable or missing file gives an empty checksum, so two such reads compare equal.
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }

private slots:
    void secondInstanceLeavesNoTrace()
    {
        // The child processes inherit this environment, so they resolve the same file through
        // XDG_CONFIG_HOME.
        const QString confPath = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Velmora/LumaretAssist.conf";
        {
            // Keep the first instance off the network: every server refuses.
            QSettings settings(confPath, QSettings::IniFormat);
            settings.setValue("contentServerUrl", "http://127.0.0.1:9");
            settings.setValue("accountServerUrl", "http://127.0.0.1:9");
            settings.setValue("pointsServerUrl", "http://127.0.0.1:9");
        }
        QProcess first;
        first.setProcessChannelMode(QProcess::MergedChannels);
        first.start(QStringLiteral(LUMARET_BINARY), QStringList());
        QVERIFY(first.waitForStarted());
        // The first instance writes its defaults, then waits in the login dialog.
        QTRY_VERIFY_WITH_TIMEOUT(QSettings(confPath, QSettings::IniFormat).contains("transcoderPath"), 15000);
        // A short pause so the first process's own writes have settled before the snapshot.
        QTest::qWait(500);
        QCOMPARE(first.state(), QProcess::Running);

        const QByteArray before = checksum(confPath);
        const QDateTime modified = QFileInfo(confPath).lastModified();

        QProcess second;
        second.start(QStringLiteral(LUMARET_BINARY), QStringList());
        // The second process must exit by itself within 15 s; a hang fails here.
        QVERIFY(second.waitForFinished(15000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // Read from the error channel on its own, as only the first process merges its channels.
        const QString errors = QString::fromLocal8Bit(second.readAllStandardError());
        QVERIFY2(errors.contains(QStringLiteral("lumaretassist is allready running")), qPrintable(errors));

        QCOMPARE(checksum(confPath), before);
        // The modification time catches a rewrite that leaves the content, and so the hash,
        // unchanged.
        QCOMPARE(QFileInfo(confPath).lastModified(), modified);
        QCOMPARE(first.state(), QProcess::Running);

        first.kill();
        first.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
