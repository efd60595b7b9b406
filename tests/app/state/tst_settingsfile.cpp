// The settings file holds account data: its folder is the owner's alone and
// the file stays readable by its owner only after every save, also when it
// was deleted while the program runs.

#include "app/state/decodeoperator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSysInfo>
#include <QtTest>

#include <sys/stat.h>

namespace {

int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// Whether the file on disk holds the probe value. Read as bytes: another
// QSettings on the same file would share the pending changes and save them
// itself.
bool holds(const QString &path, int value)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.readAll().contains("probe=" + QByteArray::number(value) + "\n");
}

} // namespace

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void folderAndFileAtStart();
    void modeKeptAfterEverySave_data();
    void modeKeptAfterEverySave();
    void abandonedLockDoesNotHoldTheStart_data();
    void abandonedLockDoesNotHoldTheStart();
};

void TestSettingsFile::folderAndFileAtStart()
{
    // A default umask would give 0755 and 0644.
    ::umask(022);
    QSettings *settings = DecodeOperator::instance()->settings;
    const QString file = settings->fileName();
    QCOMPARE(modeOf(QFileInfo(file).absolutePath()), 0700);
    QCOMPARE(modeOf(file), 0600);
}

void TestSettingsFile::modeKeptAfterEverySave_data()
{
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<int>("widened");
    QTest::newRow("file deleted while running") << true << 0;
    QTest::newRow("file widened while running") << false << 0644;
}

void TestSettingsFile::modeKeptAfterEverySave()
{
    QFETCH(bool, deleted);
    QFETCH(int, widened);
    ::umask(022);
    QSettings *settings = DecodeOperator::instance()->settings;
    const QString file = settings->fileName();
    static int round = 0;
    const int first = ++round * 10;
    settings->setValue(QStringLiteral("probe"), first);
    QTRY_VERIFY(holds(file, first));
    if (deleted)
        QVERIFY(QFile::remove(file));
    else
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), mode_t(widened)), 0);

    // The save QSettings does on its own, from the event loop.
    settings->setValue(QStringLiteral("probe"), first + 1);
    QTRY_VERIFY(holds(file, first + 1));
    QCOMPARE(modeOf(file), 0600);
}

void TestSettingsFile::abandonedLockDoesNotHoldTheStart_data()
{
    QTest::addColumn<QByteArray>("lock");
    // A program killed while it saved leaves the lock file beside the
    // settings: empty when it died between creating and filling it.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("unreadable") << QByteArray("\x01\x02not a lock");
    // A process that has ended (its pid is free again).
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ended.waitForFinished(5000);
    const QByteArray pid = QByteArray::number(ended.processId() > 0 ? ended.processId() : 999999);
    QTest::newRow("owner gone") << pid + "\nLumaretAssist\n" + QSysInfo::machineHostName().toUtf8() + "\n";
}

void TestSettingsFile::abandonedLockDoesNotHoldTheStart()
{
    QFETCH(QByteArray, lock);
    const QString file = DecodeOperator::instance()->settings->fileName();
    const QString lockPath = file + QStringLiteral(".lock");
    {
        QFile stale(lockPath);
        QVERIFY(stale.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stale.write(lock);
    }
    static int round = 100;
    const int value = ++round;

    // The start: the state object is built on the settings, writes its
    // defaults and saves from the event loop. QSettings waits for a lock it
    // cannot take until the lock is 30 s old.
    QElapsedTimer clock;
    clock.start();
    DecodeOperator::resetInstanceForTest();
    QSettings *settings = DecodeOperator::instance()->settings;
    settings->setValue(QStringLiteral("probe"), value);
    QTRY_VERIFY_WITH_TIMEOUT(holds(file, value), 40000);
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!QFile::exists(lockPath));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
