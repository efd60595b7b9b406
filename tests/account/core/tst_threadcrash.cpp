// A fault on a thread the program starts still writes the crash report: a
// stack overflow there leaves no stack for the handler, so each such thread
// sets up a signal stack of its own. The account threads do.

#include "account/core/advertisingthread.h"
#include "account/core/lunetworkrequest.h"
#include "platform/crashdump/crashdump.h"
#include "tests/support/crashreport.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <signal.h>

namespace {

// Whether the calling thread has a signal stack of its own.
bool hasSignalStack()
{
    stack_t current;
    return sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE);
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
    const CrashReport::ChildEnd end =
        CrashReport::runChild(QStringLiteral(LUMARET_THREADCRASH_CHILD), base, action.constData());
    QCOMPARE(end.signal, int(SIGSEGV));
    QVERIFY(end.signalled);
    QCOMPARE(QFileInfo::exists(base + QStringLiteral(".dmp")), report);
    if (!report)
        return;
    const QByteArray text = CrashReport::read(base);
    QVERIFY(!text.isEmpty());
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
