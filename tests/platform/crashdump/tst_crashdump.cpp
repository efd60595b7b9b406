// The crash report: written for access violations (a null write, a bus
// error, SIGSEGV sent by kill), readable by its owner only, overwritten by
// each crash; the process still dies of the original signal. Other signals
// write nothing.

#include "platform/crashdump/crashdump.h"
#include "tests/support/crashreport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>

namespace {

using CrashReport::ChildEnd;

// Starts the crash helper program (LUMARET_CRASH_CHILD) with the report base and action, and
// returns how it ended.
ChildEnd runChild(const QString &base, const char *action)
{
    return CrashReport::runChild(QStringLiteral(LUMARET_CRASH_CHILD), base, action);
}

// Returns the file's permission bits, including setuid, setgid and sticky (mask 07777), or -1 if
// stat fails.
int modeOf(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

} // namespace

class TestCrashDump : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void reportPerSignal_data();
    void reportPerSignal();
    void overwritesOlderReport();
    void missingFolderWritesNothing();
    void pathWithChineseCharacters();
    void installKeepsPathAndType();

private:
    // One temporary folder shared by all tests. Each test uses its own base name inside it.
    QTemporaryDir m_dir;
};

// Under a sanitizer the whole test is skipped; otherwise the folder must exist and the helper must
// be executable.
void TestCrashDump::initTestCase()
{
#ifdef LUMARET_UNDER_SANITIZER
    QSKIP("the sanitizer takes the fault signals itself");
#endif
    QVERIFY(m_dir.isValid());
    QVERIFY(QFileInfo(QStringLiteral(LUMARET_CRASH_CHILD)).isExecutable());
}

void TestCrashDump::reportPerSignal_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<int>("signal"); // 0: ends normally
    QTest::addColumn<bool>("report");

    QTest::newRow("null write") << QByteArray("segv") << SIGSEGV << true;
    QTest::newRow("null write in another thread") << QByteArray("thread-segv") << SIGSEGV << true;
    QTest::newRow("bus error") << QByteArray("bus") << SIGBUS << true;
    QTest::newRow("SIGSEGV sent by kill") << QByteArray("kill-segv") << SIGSEGV << true;
    QTest::newRow("division by zero") << QByteArray("fpe") << SIGFPE << false;
    QTest::newRow("abort") << QByteArray("abort") << SIGABRT << false;
    QTest::newRow("SIGTERM") << QByteArray("term") << SIGTERM << false;
    QTest::newRow("no crash") << QByteArray("none") << 0 << false;
    // Actions starting with "noinstall-" make the helper skip installing the handler, so no report
    // may appear.
    QTest::newRow("handler not installed") << QByteArray("noinstall-segv") << SIGSEGV << false;
}

void TestCrashDump::reportPerSignal()
{
    QFETCH(QByteArray, action);
    QFETCH(int, signal);
    QFETCH(bool, report);

    // A base per action keeps each row's report apart from the others.
    const QString base = m_dir.filePath(QStringLiteral("LumaretAssist_4.3.0_") + QString::fromLatin1(action));
    const QString dump = base + QStringLiteral(".dmp");
    const ChildEnd end = runChild(base, action.constData());

    // The process dies as it would have without the handler.
    QCOMPARE(end.signalled, signal != 0);
    QCOMPARE(end.signal, signal);
    // A child that was not signalled must exit with code 0.
    if (signal == 0)
        QCOMPARE(end.exitCode, 0);

    QCOMPARE(QFileInfo::exists(dump), report);
    if (!report)
        return;
    // 0600 means only the owner may read and write the report.
    QCOMPARE(modeOf(dump), 0600);
    const QByteArray text = CrashReport::read(base);
    QVERIFY(text.startsWith("LumaretAssist crash report\n"));
    // Only the SIGSEGV and SIGBUS rows expect a report, so the line ends in one of those two
    // names.
    const QByteArray signalLine = "signal: " + QByteArray::number(signal)
                                  + (signal == SIGSEGV ? " (SIGSEGV)" : " (SIGBUS)");
    QVERIFY2(text.contains(signalLine), text.left(300).constData());
    if (action == "segv" || action == "thread-segv")
        QVERIFY(text.contains("fault address: 0x0000000000000000"));
    if (action == "kill-segv")
        QVERIFY(text.contains("sent by process: "));
    QVERIFY(text.contains("\nbacktrace:\n"));
    QVERIFY(text.contains("\nmemory map:\n"));
    QVERIFY(text.contains("crashdump_child")); // the program's own mapping

    // The thread that faulted is named.
    const auto field = [&text](const QByteArray &name) {
        const int at = text.indexOf("\n" + name + ": ");
        if (at < 0)
            return QByteArray();
        const QByteArray rest = text.mid(at + name.size() + 3);
        return rest.left(rest.indexOf('\n'));
    };
    QVERIFY(!field("process").isEmpty());
    QVERIFY(!field("thread").isEmpty());
    // Thread and process differ only when the fault happens in a second thread.
    QCOMPARE(field("thread") != field("process"), action == "thread-segv");
}

void TestCrashDump::overwritesOlderReport()
{
    const QString base = m_dir.filePath(QStringLiteral("overwrite"));
    const QString dump = base + QStringLiteral(".dmp");
    {
        // A 200000-byte file of 'O' left over from an earlier report.
        QFile old(dump);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'O'));
    }
    QVERIFY(QFile::setPermissions(dump, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                            | QFile::ReadOther));
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    const QByteArray text = CrashReport::read(base);
    QVERIFY(text.startsWith("LumaretAssist crash report\n"));
    // No run of 'O' may remain, so the shorter new report replaced the old file rather than
    // writing over its start.
    QVERIFY(!text.contains("OOOOOOOO"));
    // A report left readable by others from before is narrowed too.
    QCOMPARE(modeOf(dump), 0600);
}

void TestCrashDump::missingFolderWritesNothing()
{
    // The folder of this base does not exist.
    const QString base = m_dir.filePath(QStringLiteral("missing/folder/LumaretAssist_4.3.0"));
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    // The handler creates no folders, and the process still dies of SIGSEGV.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
}

void TestCrashDump::pathWithChineseCharacters()
{
    // Checks that a non-ASCII folder name still gets its report written.
    const QString folder = m_dir.filePath(QStringLiteral("用户/LumaretAssist"));
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/LumaretAssist_4.3.0");
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    QVERIFY(QFileInfo::exists(base + QStringLiteral(".dmp")));
}

// The "paths" action installs the handler and prints its dump path and type without crashing.
void TestCrashDump::installKeepsPathAndType()
{
    const QString base = m_dir.filePath(QStringLiteral("LumaretAssist_4.3.0"));
    QProcess child;
    child.start(QStringLiteral(LUMARET_CRASH_CHILD), {base, QStringLiteral("paths")});
    QVERIFY(child.waitForFinished(10000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
    QVERIFY(lines.size() >= 2);
    QCOMPARE(lines[0], base + QStringLiteral(".dmp"));
    QCOMPARE(lines[1], QStringLiteral("2"));
    // Installing alone must not create the report file.
    QVERIFY(!QFileInfo::exists(base + QStringLiteral(".dmp"))); // nothing written without a crash
}

QTEST_GUILESS_MAIN(TestCrashDump)
#include "tst_crashdump.moc"
