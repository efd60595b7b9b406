// The crash report: written for access violations (a null write, a bus
// error, SIGSEGV sent by kill), readable by its owner only, overwritten by
// each crash; the process still dies of the original signal. Other signals
// write nothing.

#include "platform/crashdump/crashdump.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char **environ;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARET_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMARET_UNDER_SANITIZER 1
#endif
#endif

namespace {

struct ChildEnd
{
    bool signalled = false;
    int signal = 0;
    int exitCode = -1;
};

ChildEnd runChild(const QString &base, const char *action)
{
    const QByteArray program = QFile::encodeName(QStringLiteral(LUMARET_CRASH_CHILD));
    const QByteArray baseArg = base.toUtf8();
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(baseArg.constData()),
                    const_cast<char *>(action), nullptr};
    ChildEnd end;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return end;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    end.signalled = WIFSIGNALED(status);
    end.signal = end.signalled ? WTERMSIG(status) : 0;
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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
    QTemporaryDir m_dir;
};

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
    QTest::newRow("handler not installed") << QByteArray("noinstall-segv") << SIGSEGV << false;
}

void TestCrashDump::reportPerSignal()
{
    QFETCH(QByteArray, action);
    QFETCH(int, signal);
    QFETCH(bool, report);

    const QString base = m_dir.filePath(QStringLiteral("LumaretAssist_4.3.0_") + QString::fromLatin1(action));
    const QString dump = base + QStringLiteral(".dmp");
    const ChildEnd end = runChild(base, action.constData());

    // The process dies as it would have without the handler.
    QCOMPARE(end.signalled, signal != 0);
    QCOMPARE(end.signal, signal);
    if (signal == 0)
        QCOMPARE(end.exitCode, 0);

    QCOMPARE(QFileInfo::exists(dump), report);
    if (!report)
        return;
    QCOMPARE(modeOf(dump), 0600);
    const QByteArray text = readAll(dump);
    QVERIFY(text.startsWith("LumaretAssist crash report\n"));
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
    QCOMPARE(field("thread") != field("process"), action == "thread-segv");
}

void TestCrashDump::overwritesOlderReport()
{
    const QString base = m_dir.filePath(QStringLiteral("overwrite"));
    const QString dump = base + QStringLiteral(".dmp");
    {
        QFile old(dump);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(200000, 'O'));
    }
    QVERIFY(QFile::setPermissions(dump, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                            | QFile::ReadOther));
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    const QByteArray text = readAll(dump);
    QVERIFY(text.startsWith("LumaretAssist crash report\n"));
    QVERIFY(!text.contains("OOOOOOOO"));
    // A report left readable by others from before is narrowed too.
    QCOMPARE(modeOf(dump), 0600);
}

void TestCrashDump::missingFolderWritesNothing()
{
    const QString base = m_dir.filePath(QStringLiteral("missing/folder/LumaretAssist_4.3.0"));
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("missing"))));
}

void TestCrashDump::pathWithChineseCharacters()
{
    const QString folder = m_dir.filePath(QStringLiteral("用户/LumaretAssist"));
    QVERIFY(QDir().mkpath(folder));
    const QString base = folder + QStringLiteral("/LumaretAssist_4.3.0");
    const ChildEnd end = runChild(base, "segv");
    QCOMPARE(end.signal, SIGSEGV);
    QVERIFY(QFileInfo::exists(base + QStringLiteral(".dmp")));
}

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
    QVERIFY(!QFileInfo::exists(base + QStringLiteral(".dmp"))); // nothing written without a crash
}

QTEST_GUILESS_MAIN(TestCrashDump)
#include "tst_crashdump.moc"
