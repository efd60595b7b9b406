/*
 * Tests the single instance lock across real processes. This test process is itself a
 * QtSingleApplication, and a helper probe program, started through QProcess, prints one line:
 * "first" or "running", then the lock file path. HeldProbe keeps a probe alive and holding its
 * lock until stop() closes its standard input and expects a clean exit. runOnce starts a probe
 * that exits at once. snapshot lists every entry under the temporary folder before and after a
 * checking instance runs, so any file it created or touched shows up. The tests compare lock paths
 * with the runtime folder and across executables, and check what a normal exit or a kill leaves
 * behind.
 */
#include "platform/singleinstance/qtsingleapplication.h"

#include <QtTest>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>

namespace {

struct ProbeLine
{
    QString state;  // "first" or "running"
    // Text after the first space. It can hold further spaces, because it is taken whole with
    // mid().
    QString lockPath;
};

// Splits at the first space: "first /tmp/a b.lock" gives state "first" and path "/tmp/a b.lock".
// Text with no space becomes the state with an empty path. An empty read gives both fields empty,
// which then fails the callers' state comparisons.
ProbeLine parseLine(const QByteArray &line)
{
    const QString text = QString::fromLocal8Bit(line).trimmed();
    const int space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {text, QString()};
    return {text.left(space), text.mid(space + 1)};
}

// Starts the probe and waits for its one line; it stays alive until stop().
class HeldProbe
{
public:
    // Allows 15 s to start and another 15 s for a full line. On timeout, readLine returns whatever
    // arrived, possibly nothing, and the failure shows up in the caller's state check rather than
    // here.
    explicit HeldProbe(const QString &program)
    {
        m_process.start(program, {QStringLiteral("hold")});
        if (m_process.waitForStarted(15000)) {
            QElapsedTimer timer;
            timer.start();
            while (!m_process.canReadLine() && timer.elapsed() < 15000)
                m_process.waitForReadyRead(500);
            m_line = parseLine(m_process.readLine());
        }
    }
    // Kills in the destructor, so a QCOMPARE that returns early doesn't leave a probe holding its
    // lock for later tests.
    ~HeldProbe() { kill(); }
    const ProbeLine &line() const { return m_line; }
    // True only if the probe ends within 15 s with exit code 0 after its standard input is closed.
    bool stop()
    {
        m_process.closeWriteChannel();
        return m_process.waitForFinished(15000) && m_process.exitCode() == 0;
    }
    // A process that has already ended counts as success, so the destructor's call after stop() or
    // kill() returns at once.
    bool kill()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.kill();
        return m_process.waitForFinished(15000);
    }

private:
    QProcess m_process;
    ProbeLine m_line;
};

// The exit code is -1 when the probe doesn't finish within 15 s or ends abnormally, so a crash
// can't pass as a clean exit. The state and path come from everything the probe wrote to standard
// output.
ProbeLine runOnce(const QString &program, int *exitCode)
{
    QProcess process;
    process.start(program, QStringList());
    if (!process.waitForFinished(15000)) {
        *exitCode = -1;
        return {};
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return parseLine(process.readAllStandardOutput());
}

// Every file and folder below a root with size and times, to see whether a
// process left anything behind.
QStringList snapshot(const QString &root)
{
    QStringList entries;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Size and modification time are recorded together with the metadata change time, which
        // also moves on changes such as permissions or links. Sorting makes the list independent
        // of iteration order, so two snapshots compare directly.
        entries << QStringLiteral("%1 %2 %3 %4")
                       .arg(info.filePath())
                       .arg(info.size())
                       .arg(info.lastModified().toMSecsSinceEpoch())
                       .arg(info.metadataChangeTime().toMSecsSinceEpoch());
    }
    entries.sort();
    return entries;
}

QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Uses the temporary folder when XDG_RUNTIME_DIR is unset; the tests expect every lock file
    // directly inside this folder.
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

class TestQtSingleApplication : public QObject
{
    Q_OBJECT

public:
    explicit TestQtSingleApplication(QtSingleApplication *app) : m_app(app) {}

private slots:
    void initTestCase();
    void thisProcessHoldsItsLock();
    void secondInstanceSeesFirst_data();
    void secondInstanceSeesFirst();
    void lockDoesNotAgeOut();
    void otherExecutableDoesNotClash();

private:
    QtSingleApplication *m_app;
    QTemporaryDir m_tmp;
    // Path to the probe executable, fixed at build time; initTestCase stops the run if it is not
    // executable.
    const QString m_probe = QStringLiteral(SINGLEAPP_PROBE);
};

void TestQtSingleApplication::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    QVERIFY(QFileInfo(m_probe).isExecutable());
}

void TestQtSingleApplication::thisProcessHoldsItsLock()
{
    // Asked twice: checking must not change the answer for the instance that holds the lock.
    QVERIFY(!m_app->isRunning());
    QVERIFY(!m_app->isRunning());
    QCOMPARE(m_app->id().size(), 40);
    QCOMPARE(QFileInfo(m_app->lockFilePath()).absolutePath(), QFileInfo(runtimeFolder()).absoluteFilePath());
    QVERIFY(QFileInfo(m_app->lockFilePath()).isFile());

    // Anyone else asking for the same lock is refused while we live.
    QLockFile other(m_app->lockFilePath());
    // With tryLock(0), the attempt returns at once instead of waiting for the lock.
    other.setStaleLockTime(0);
    QVERIFY(!other.tryLock(0));
    QCOMPARE(other.error(), QLockFile::LockFailedError);
}

void TestQtSingleApplication::secondInstanceSeesFirst_data()
{
    QTest::addColumn<bool>("firstCrashes");
    QTest::newRow("first ends normally") << false;
    QTest::newRow("first is killed") << true;
}

void TestQtSingleApplication::secondInstanceSeesFirst()
{
    QFETCH(bool, firstCrashes);

    auto first = std::make_unique<HeldProbe>(m_probe);
    QCOMPARE(first->line().state, QStringLiteral("first"));
    const QString lockPath = first->line().lockPath;
    QCOMPARE(QFileInfo(lockPath).absolutePath(), QFileInfo(runtimeFolder()).absoluteFilePath());
    QVERIFY(QFileInfo(lockPath).isFile());
    // The probe is a different executable from this test, so its lock must be a different file.
    QVERIFY(lockPath != m_app->lockFilePath());

    // The second instance only looks: nothing anywhere in the test's private
    // folders changes.
    const QString root = QDir::tempPath();
    const QStringList before = snapshot(root);
    int exitCode = -1;
    const ProbeLine second = runOnce(m_probe, &exitCode);
    QCOMPARE(exitCode, 0);
    QCOMPARE(second.state, QStringLiteral("running"));
    QCOMPARE(second.lockPath, lockPath);
    // The second instance ran between the two snapshots; identical lists show that it created,
    // removed and touched nothing under the temporary folder.
    QCOMPARE(snapshot(root), before);

    // Each row ends the first instance differently: a kill leaves the lock file in place, while a
    // normal end removes it.
    if (firstCrashes) {
        QVERIFY(first->kill());
        // A process that died leaves its lock file behind.
        QVERIFY(QFileInfo(lockPath).isFile());
    } else {
        QVERIFY(first->stop());
        QVERIFY(!QFileInfo(lockPath).exists());
    }
    first.reset();

    // In both cases, a new instance becomes "first" again, so a lock file left by a killed process
    // does not block it.
    HeldProbe third(m_probe);
    QCOMPARE(third.line().state, QStringLiteral("first"));
    const ProbeLine fourth = runOnce(m_probe, &exitCode);
    QCOMPARE(fourth.state, QStringLiteral("running"));
    QVERIFY(third.stop());
}

void TestQtSingleApplication::lockDoesNotAgeOut()
{
    // However long the first instance has been running, its lock holds.
    HeldProbe first(m_probe);
    QCOMPARE(first.line().state, QStringLiteral("first"));
    QFile lock(first.line().lockPath);
    QVERIFY(lock.open(QIODevice::ReadWrite));
    // Backdates the lock file's modification time by two days while its holder is still alive.
    const QDateTime longAgo = QDateTime::currentDateTime().addDays(-2);
    QVERIFY(lock.setFileTime(longAgo, QFileDevice::FileModificationTime));
    lock.close();

    // Nor does the second instance try to break it (which would leave traces
    // in the runtime folder).
    const QStringList before = snapshot(QDir::tempPath());
    int exitCode = -1;
    QCOMPARE(runOnce(m_probe, &exitCode).state, QStringLiteral("running"));
    QCOMPARE(exitCode, 0);
    // An instance that broke the old lock would have removed or rewritten it, and the snapshot
    // would differ.
    QCOMPARE(snapshot(QDir::tempPath()), before);
    QVERIFY(first.stop());
}

void TestQtSingleApplication::otherExecutableDoesNotClash()
{
    // The same binary at another path; the lock paths below show that the lock depends on the
    // executable's location.
    const QString copy = m_tmp.filePath(QStringLiteral("elsewhere/singleapp_probe"));
    QVERIFY(QDir().mkpath(QFileInfo(copy).absolutePath()));
    QVERIFY(QFile::copy(m_probe, copy));

    HeldProbe original(m_probe);
    QCOMPARE(original.line().state, QStringLiteral("first"));
    HeldProbe other(copy);
    QCOMPARE(other.line().state, QStringLiteral("first"));
    // Both copies are "first" at once, each with its own lock file.
    QVERIFY(other.line().lockPath != original.line().lockPath);

    // Each still keeps its own second instance out.
    int exitCode = -1;
    QCOMPARE(runOnce(copy, &exitCode).state, QStringLiteral("running"));
    QCOMPARE(runOnce(m_probe, &exitCode).state, QStringLiteral("running"));
    QVERIFY(original.stop());
    QVERIFY(other.stop());
}

int main(int argc, char **argv)
{
    QtSingleApplication app(argc, argv);
    TestQtSingleApplication test(&app);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qtsingleapplication.moc"
