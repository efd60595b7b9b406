// A fault on a thread the program starts still writes the crash report: a
// stack overflow there leaves no stack for the handler, so each such thread
// sets up a signal stack of its own. The account threads do.

#include "account/core/advertisingthread.h"
#include "account/core/lunetworkrequest.h"
#include "platform/crashdump/crashdump.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LUMARET_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define LUMARET_UNDER_SANITIZER 1
#endif
#endif

namespace {

// Whether the calling thread has a signal stack of its own.
bool hasSignalStack()
{
    stack_t current;
    return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
}

int runChild(const QString &base, const char *action, bool *signalled)
{
    const QByteArray program = QFile::encodeName(QStringLiteral(LUMARET_THREADCRASH_CHILD));
    const QByteArray baseArg = base.toUtf8();
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(baseArg.constData()),
                    const_cast<char *>(action), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, program.constData(), nullptr, nullptr, argv, environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    *signalled = WIFSIGNALED(status);
    return WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status);
}

} // namespace

class TestThreadCrash : public QObject
{
    Q_OBJECT
private slots:
    void overflowOnWorkerThread_data();
    void overflowOnWorkerThread();
    void installIsPerThreadAndRepeatable();
    void requestThreadHasSignalStack();
    void advertisementThreadHasSignalStack();
};

void TestThreadCrash::overflowOnWorkerThread_data()
{
    QTest::addColumn<QByteArray>("action");
    QTest::addColumn<bool>("report");
    QTest::newRow("thread with its own signal stack") << QByteArray("overflow") << true;
    // Why every thread needs one: without it the handler cannot run.
    QTest::newRow("thread without") << QByteArray("overflow-without-stack") << false;
}

void TestThreadCrash::overflowOnWorkerThread()
{
#ifdef LUMARET_UNDER_SANITIZER
    QSKIP("the sanitizer takes the fault signals itself");
#endif
    QFETCH(QByteArray, action);
    QFETCH(bool, report);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("LumaretAssist_4.3.0"));
    bool signalled = false;
    QCOMPARE(runChild(base, action.constData(), &signalled), int(SIGSEGV));
    QVERIFY(signalled);
    const QString dump = base + QStringLiteral(".dmp");
    QCOMPARE(QFileInfo::exists(dump), report);
    if (!report)
        return;
    QFile file(dump);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("signal: 11 (SIGSEGV)"));
    // Written on the worker thread, not the main one.
    const int process = text.mid(text.indexOf("process: ") + 9).split('\n').first().toInt();
    const int thread = text.mid(text.indexOf("thread: ") + 8).split('\n').first().toInt();
    QVERIFY(process > 0 && thread > 0);
    QVERIFY(thread != process);
}

void TestThreadCrash::installIsPerThreadAndRepeatable()
{
    bool before = true;
    bool first = false;
    bool again = false;
    bool after = false;
    QThread *thread = QThread::create([&]() {
        before = hasSignalStack();
        first = installThreadCrashStack();
        again = installThreadCrashStack();
        after = hasSignalStack();
    });
    thread->start();
    QVERIFY(thread->wait(5000));
    delete thread;
    QVERIFY(!before);
    QVERIFY(first && again && after);
}

void TestThreadCrash::requestThreadHasSignalStack()
{
    auto *request = new LuNetworkRequest;
    request->moveToOwnThread(true);
    bool has = false;
    QVERIFY(QMetaObject::invokeMethod(request, [&has]() { has = hasSignalStack(); }, Qt::BlockingQueuedConnection));
    QVERIFY(has);
    // Back to this thread, which stops the request's thread and deletes both.
    QObject *home = this;
    QVERIFY(QMetaObject::invokeMethod(request, [request, home]() { request->moveToThread(home->thread()); },
                                      Qt::BlockingQueuedConnection));
    delete request;
}

void TestThreadCrash::advertisementThreadHasSignalStack()
{
    AdvertisingThread thread;
    thread.loadConfiguration(); // built-in advertisements, no network
    bool has = false;
    bool called = false;
    connect(&thread, &AdvertisingThread::haveUpdataSignal, this, [&](QString, QString, int) {
        if (!called && QThread::currentThread() == &thread) {
            has = hasSignalStack();
            called = true;
        }
    }, Qt::DirectConnection);
    thread.startRotation();
    QTRY_VERIFY_WITH_TIMEOUT(called, 5000);
    thread.stopRotation();
    QVERIFY(has);
}

QTEST_GUILESS_MAIN(TestThreadCrash)
#include "tst_threadcrash.moc"
