// The worker pool on the fake engine: dispatch order and pacing, the batch
// end, stops, batch generations and the progress sums.

#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"

#include "fakeengine.h"

#include <algorithm>
#include "tests/support/testmain.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

// Each test builds its own DecdeThreadPool against FakeEngine, whose per-input Scripts decide how
// long a run lasts, what it returns and whether it holds until released or cancelled.
class TestTranscodePool : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void tenJobsPacedInOrder();
    void batchResult_data();
    void batchResult();
    void oneJobBatch();
    void stopWithJobsLeft();
    void stopDuringLastJobs();
    void staleEndsDoNotCount();
    void sums();
    void sumsClampBadValues();
    void noDoubleCountWhileWorkerWindsDown();
    void progressSignal();
    void errorRelayed();
    void fileSeconds();
    void outputCollisions_data();
    void outputCollisions();
    void collidingJobsRunOnce();

private:
    // Creates count one-byte input files named prefix1.mp4 onward, and a batch whose jobs and
    // durationsMs lists run in parallel, each job getting durationMs; the output folder is the
    // current test's m_out.
    DecodeBatchData makeBatch(int count, const QString &prefix, qint64 durationMs = 10000);

    // Holds the input folder and every output folder, and removes them all when the test object is
    // destroyed.
    QTemporaryDir m_tmp;
    // Shared by all tests, so each test gives its files a distinct prefix to keep them apart.
    QString m_in;
    // Output folder of the current test, new for each test function and for each data row.
    QString m_out;
};

void TestTranscodePool::initTestCase()
{
    QVERIFY(m_tmp.isValid());
    m_in = m_tmp.filePath(QStringLiteral("in"));
    QVERIFY(QDir().mkpath(m_in));
}

void TestTranscodePool::init()
{
    // Runs before every test; the run counts and scripts checked below assume the engine starts
    // empty.
    FakeEngine::reset();
    // The counter outlives each call, so out1, out2, ... are never reused and the empty-folder
    // checks never see another test's files.
    static int round = 0;
    m_out = m_tmp.filePath(QStringLiteral("out%1").arg(++round));
}

DecodeBatchData TestTranscodePool::makeBatch(int count, const QString &prefix, qint64 durationMs)
{
    DecodeBatchData batch;
    for (int i = 0; i < count; ++i) {
        // For prefix "ten" the files are ten1.mp4 to ten10.mp4.
        const QString path = m_in + QStringLiteral("/%1%2.mp4").arg(prefix).arg(i + 1);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write("x");
        batch.jobs.append(SrcFileData{path, QString()});
        // Index i of durationsMs belongs to index i of jobs; the pool's second totals are built
        // from these.
        batch.durationsMs.append(durationMs);
    }
    batch.outDir = m_out;
    batch.videoMode = 0;
    batch.videoQuality = 1;
    batch.audioMode = 0;
    batch.bitRateCode = 1;
    return batch;
}

void TestTranscodePool::tenJobsPacedInOrder()
{
    FakeEngine::Script script;
    // Each run lasts 400 ms, long enough that all four busy workers are still running when job 5
    // is due.
    script.wallMs = 400;
    FakeEngine::setDefaultScript(script);

    DecdeThreadPool pool;
    QSignalSpy begin(&pool, &DecdeThreadPool::decodeBeginSignal);
    QSignalSpy onceBegin(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);

    // When each worker took its job, on the worker's own thread (the engine
    // run starts later, after the worker's own preparations).
    QMutex takenLock;
    QList<qint64> taken;
    // DirectConnection runs the lambda on the worker's thread as the signal is emitted, so the
    // time is the take-over time, not when the main loop gets to it; the mutex guards the list
    // against several workers appending at once.
    for (DecodeThread *worker : pool.threads()) {
        connect(worker, &DecodeThread::decodeBeginSignal, worker,
                [&takenLock, &taken](const QVariant &) {
                    QMutexLocker lock(&takenLock);
                    taken << FakeEngine::now();
                },
                Qt::DirectConnection);
    }

    const DecodeBatchData batch = makeBatch(10, QStringLiteral("ten"));
    pool.startDecode(batch);
    QVERIFY(end.wait(30000));
    // The extra wait lets a second, late decodeEndSignal arrive so the count below would catch it.
    QTest::qWait(200);
    QCOMPARE(end.count(), 1);
    // 0 means every job succeeded, as in batchResult's all-succeed row.
    QCOMPARE(end.first().at(0).toInt(), 0);
    QCOMPARE(begin.count(), 1);
    QCOMPARE(onceBegin.count(), 10);
    QCOMPARE(onceEnd.count(), 10);

    // Handed out strictly in list order, to known workers.
    const QVector<DecodeThread *> workers = pool.threads();
    for (int i = 0; i < 10; ++i) {
        // Hand-out arguments: 0 is the worker, 1 the input path.
        QCOMPARE(onceBegin.at(i).at(1).toString(), batch.jobs.at(i).strSrcFilePath);
        QVERIFY(workers.contains(onceBegin.at(i).at(0).value<DecodeThread *>()));
    }

    // Every job ran once. The engine runs may start in a slightly different
    // order than the hand-out (each worker prepares its output first), so
    // they are matched to the jobs by input.
    QList<FakeEngine::Run> runs;
    for (const SrcFileData &job : batch.jobs) {
        const QList<FakeEngine::Run> all = FakeEngine::runs();
        auto it = std::find_if(all.cbegin(), all.cend(),
                               [&job](const FakeEngine::Run &run) { return run.input == job.strSrcFilePath; });
        QVERIFY2(it != all.cend(), qPrintable(job.strSrcFilePath));
        runs << *it;
    }
    // Exactly ten runs, so no job was started twice.
    QCOMPARE(FakeEngine::runs().size(), 10);
    // Ten jobs but at most four runs overlap, so later jobs had to wait for a free worker.
    QCOMPARE(FakeEngine::maxConcurrentRuns(), 4);
    // At most one job per 100 ms pass (loose bounds: the pacing, not the load).
    QMutexLocker lock(&takenLock);
    QCOMPARE(taken.size(), 10);
    // The times are taken on the workers' threads, so one late-starting worker
    // can shorten a single gap under load; two hand-outs apart always include
    // at least one whole 100 ms pass.
    for (int i = 2; i < 10; ++i) {
        // For hand-outs at 0, 100 and 130 ms the 30 ms gap alone would fail, yet 130 - 0 still
        // spans a whole pass and passes.
        const qint64 gap = taken.at(i) - taken.at(i - 2);
        QVERIFY2(gap >= 100, qPrintable(QStringLiteral("gap %1 between jobs %2 and %3").arg(gap).arg(i - 1).arg(i + 1)));
    }
    // The first four go out one pass apart while workers are free.
    const qint64 firstFour = taken.at(3) - taken.at(0);
    // Three pass gaps come to about 300 ms; 250 allows jitter, and the 2000 ms bound catches a
    // stalled dispatch.
    QVERIFY2(firstFour >= 250 && firstFour < 2000, qPrintable(QString::number(firstFour)));
    // Job 5 waits for a worker and follows the first end closely.
    qint64 firstEnd = runs.at(0).endMs;
    for (int i = 1; i < 4; ++i)
        firstEnd = qMin(firstEnd, runs.at(i).endMs);
    // runs.at(4) is job 5: it can't start before a worker frees up, and must start within a second
    // after that.
    QVERIFY(runs.at(4).startMs >= firstEnd);
    QVERIFY(runs.at(4).startMs - firstEnd < 1000);
    lock.unlock();
    QTRY_VERIFY(!pool.isDecoding());
    QTRY_VERIFY(pool.isFinished());
}

void TestTranscodePool::batchResult_data()
{
    QTest::addColumn<QList<int>>("results");
    QTest::addColumn<int>("expected");
    // results gives each job's engine return code in list order; expected is the batch result.
    QTest::newRow("all succeed") << QList<int>{0, 0, 0, 0, 0} << 0;
    // A failure anywhere is not reported as success.
    QTest::newRow("first fails, last succeeds") << QList<int>{1, 0, 0, 0, 0} << 1;
    // The failing job's own code is passed on: 69 in gives 69 out.
    QTest::newRow("middle fails with 69") << QList<int>{0, 0, 69, 0, 0} << 69;
    QTest::newRow("last fails") << QList<int>{0, 0, 0, 0, 1} << 1;
}

void TestTranscodePool::batchResult()
{
    QFETCH(QList<int>, results);
    QFETCH(int, expected);
    const DecodeBatchData batch = makeBatch(results.size(), QStringLiteral("res"));
    for (int i = 0; i < results.size(); ++i) {
        FakeEngine::Script script;
        // Later jobs run longer (job 1 for 30 ms, job 5 for 270 ms), which keeps the ends in list
        // order, so each row checks whether a later success can overwrite an earlier failure.
        script.wallMs = 30 + 60 * i;   // ends come in list order
        script.result = results.at(i);
        FakeEngine::setScript(batch.jobs.at(i).strSrcFilePath, script);
    }
    DecdeThreadPool pool;
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(batch);
    QVERIFY(end.wait(20000));
    // Gives a duplicate end time to arrive before counting.
    QTest::qWait(100);
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.first().at(0).toInt(), expected);
}

void TestTranscodePool::oneJobBatch()
{
    FakeEngine::Script script;
    script.wallMs = 50;
    // A single failing job: the batch result must be its 69, as in batchResult.
    script.result = 69;
    FakeEngine::setDefaultScript(script);
    DecdeThreadPool pool;
    QSignalSpy onceBegin(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(makeBatch(1, QStringLiteral("one")));
    QVERIFY(end.wait(10000));
    QTest::qWait(100);
    QCOMPARE(onceBegin.count(), 1);
    QCOMPARE(onceEnd.count(), 1);
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.first().at(0).toInt(), 69);
    // The failed job's output must not remain, hidden temporary files included.
    QVERIFY(QDir(m_out).entryList(QDir::Files | QDir::Hidden).isEmpty());   // failed output removed
}

void TestTranscodePool::stopWithJobsLeft()
{
    FakeEngine::Script script;
    // hold keeps each run going until it is released or cancelled, reporting position 2 meanwhile.
    script.hold = true;
    script.heldPosition = 2;
    FakeEngine::setDefaultScript(script);

    DecdeThreadPool pool;
    QSignalSpy onceBegin(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(makeBatch(10, QStringLiteral("stop")));
    QTRY_COMPARE(FakeEngine::activeRuns(), 4);
    // Each running job already has a file in the output folder; Hidden is included so that
    // temporary names count.
    QTRY_COMPARE(QDir(m_out).entryList(QDir::Files | QDir::Hidden).size(), 4);   // partial outputs, under temporary names
    QVERIFY(pool.isDecoding());

    QElapsedTimer timer;
    timer.start();
    pool.stopDecode();
    QTRY_VERIFY_WITH_TIMEOUT(!pool.isDecoding(), 2000);
    // Stopping must not wait for the held runs to end on their own: it has to take under a second.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTRY_VERIFY(pool.isFinished());

    QTRY_COMPARE(onceEnd.count(), 4);
    QTest::qWait(300);
    // Only the four running jobs were ever handed out; the stop also halted the dispatch of jobs 5
    // to 10.
    QCOMPARE(onceBegin.count(), 4);   // jobs 5 to 10 never handed out
    QCOMPARE(end.count(), 0);          // so the batch never ends
    QCOMPARE(FakeEngine::runCount(), 4);
    for (const FakeEngine::Run &run : FakeEngine::runs())
        QVERIFY(run.cancelled);
    // Cancelled runs leave no partial output behind.
    QVERIFY(QDir(m_out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestTranscodePool::stopDuringLastJobs()
{
    FakeEngine::Script script;
    script.hold = true;
    FakeEngine::setDefaultScript(script);
    DecdeThreadPool pool;
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(makeBatch(4, QStringLiteral("last")));
    QTRY_COMPARE(FakeEngine::activeRuns(), 4);
    pool.stopDecode();
    QVERIFY(end.wait(5000));
    QTest::qWait(200);
    QCOMPARE(end.count(), 1);
    // With no job left to hand out, stopping the running jobs does end the batch, with 255 as the
    // result rather than an engine code.
    QCOMPARE(end.first().at(0).toInt(), 255);
    QTRY_VERIFY(!pool.isDecoding());
    QVERIFY(QDir(m_out).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestTranscodePool::staleEndsDoNotCount()
{
    DecdeThreadPool pool;
    QSignalSpy onceBegin(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);

    // Batch A: four runs that take a while to stop.
    FakeEngine::Script slowStop;
    slowStop.hold = true;
    // Each cancelled run takes 500 ms longer to stop, so A's workers are still busy when B starts.
    slowStop.cancelDelayMs = 500;
    FakeEngine::setDefaultScript(slowStop);
    const DecodeBatchData a = makeBatch(4, QStringLiteral("genA"));
    pool.startDecode(a);
    QTRY_COMPARE(FakeEngine::activeRuns(), 4);
    pool.stopDecode();

    // Batch B starts at once, while A's workers still wind down.
    const DecodeBatchData b = makeBatch(1, QStringLiteral("genB"));
    FakeEngine::Script quick;
    quick.wallMs = 100;
    FakeEngine::setScript(b.jobs.first().strSrcFilePath, quick);
    // Cleared so that A's signals so far don't count; end is not cleared, so the single end
    // expected below means A must never end.
    onceBegin.clear();
    onceEnd.clear();
    // A new batch right after a stop: ends from A's runs arrive after this and must be ignored.
    pool.startDecode(b);

    QVERIFY(end.wait(10000));
    QTest::qWait(300);
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.first().at(0).toInt(), 0);
    // Only B's job is reported; A's four ends are not part of B.
    QCOMPARE(onceEnd.count(), 1);
    QCOMPARE(onceEnd.first().at(1).toString(), b.jobs.first().strSrcFilePath);
    QCOMPARE(onceBegin.count(), 1);
    QTRY_VERIFY(!pool.isDecoding());
    // Four cancelled A runs plus B's one; none of A's jobs was run again.
    QCOMPARE(FakeEngine::runCount(), 5);
}

void TestTranscodePool::sums()
{
    DecodeBatchData batch = makeBatch(2, QStringLiteral("sum"));
    // 90500 and 59999 ms count as 90 and 59 whole seconds, 149 in total.
    batch.durationsMs = {90500, 59999};
    FakeEngine::Script quick;
    quick.wallMs = 20;
    FakeEngine::setScript(batch.jobs.at(0).strSrcFilePath, quick);
    FakeEngine::Script held;
    held.hold = true;
    held.heldPosition = 12;
    FakeEngine::setScript(batch.jobs.at(1).strSrcFilePath, held);

    DecdeThreadPool pool;
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    pool.startDecode(batch);
    // The total is set once startDecode returns, before any run has ended.
    QCOMPARE(pool.totalSeconds(), qint64(149));
    QTRY_COMPARE(onceEnd.count(), 1);
    // 102 = 90 for the finished job 1 plus 12, the held job 2's current position.
    QTRY_COMPARE(pool.decodedSeconds(), qint64(102));
    FakeEngine::releaseHeld();
    QTRY_COMPARE(onceEnd.count(), 2);
    // Both finished: each counts with its full duration.
    QCOMPARE(pool.decodedSeconds(), qint64(90 + 59));
    QCOMPARE(pool.totalSeconds(), qint64(149));
}

void TestTranscodePool::sumsClampBadValues()
{
    DecodeBatchData batch = makeBatch(3, QStringLiteral("clamp"));
    // A container without a duration reports the no-value constant / 1000.
    batch.durationsMs = {INT64_MIN / 1000, 10000, 20000};
    FakeEngine::Script garbage;
    garbage.hold = true;
    // An INT_MIN position must not pull the sum below zero; it counts as 0.
    garbage.heldPosition = INT_MIN;
    FakeEngine::setScript(batch.jobs.at(0).strSrcFilePath, garbage);
    FakeEngine::Script ahead;
    ahead.hold = true;
    // 5000 s lies past job 2's 10 s duration, so it counts as 10.
    ahead.heldPosition = 5000;
    FakeEngine::setScript(batch.jobs.at(1).strSrcFilePath, ahead);
    FakeEngine::Script normal;
    normal.hold = true;
    normal.heldPosition = 7;
    FakeEngine::setScript(batch.jobs.at(2).strSrcFilePath, normal);

    DecdeThreadPool pool;
    QSignalSpy progress(&pool, &DecdeThreadPool::threadDecodeOnceProgressChanged);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    pool.startDecode(batch);
    // 30 = 0 for the job without a usable duration, plus 10 and 20.
    QCOMPARE(pool.totalSeconds(), qint64(30));
    QTRY_COMPARE(FakeEngine::activeRuns(), 3);
    // 0 + 10 + 7: the three held positions after clamping.
    QTRY_COMPARE(pool.decodedSeconds(), qint64(0 + 10 + 7));
    QTRY_VERIFY(progress.count() >= 3);
    for (const QList<QVariant> &args : progress) {
        const qlonglong value = args.at(1).toLongLong();
        // Each reported position lies between 0 and 20, the longest duration in the batch.
        QVERIFY(value >= 0 && value <= 20);
    }
    FakeEngine::releaseHeld();
    QTRY_COMPARE(onceEnd.count(), 3);
    // Finished jobs count their full clamped durations: 0 + 10 + 20.
    QCOMPARE(pool.decodedSeconds(), qint64(30));
}

void TestTranscodePool::noDoubleCountWhileWorkerWindsDown()
{
    DecodeBatchData batch = makeBatch(1, QStringLiteral("wind"), 10000);
    FakeEngine::Script script;
    script.wallMs = 30;
    script.mediaSeconds = 10;
    FakeEngine::setDefaultScript(script);

    DecdeThreadPool pool;
    // Keep the worker's thread alive for a while after it reported its end.
    for (DecodeThread *worker : pool.threads())
        connect(worker, &DecodeThread::jobEnded, worker,
                [] { QThread::msleep(600); }, Qt::DirectConnection);
    QSignalSpy onceEnd(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal);
    pool.startDecode(batch);
    QTRY_COMPARE(onceEnd.count(), 1);
    QVERIFY(pool.isDecoding());   // still winding down
    // 10, not 20: the ended job counts as finished and is not counted again as running while its
    // worker is still busy.
    QCOMPARE(pool.decodedSeconds(), qint64(10));
    QTRY_VERIFY(!pool.isDecoding());
    // Still 10 once the worker has gone idle.
    QCOMPARE(pool.decodedSeconds(), qint64(10));
}

void TestTranscodePool::progressSignal()
{
    FakeEngine::Script held;
    held.hold = true;
    held.heldPosition = 4;
    FakeEngine::setDefaultScript(held);
    DecdeThreadPool pool;
    QSignalSpy onceBegin(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal);
    QSignalSpy progress(&pool, &DecdeThreadPool::threadDecodeOnceProgressChanged);
    pool.startDecode(makeBatch(1, QStringLiteral("prog")));
    QTRY_COMPARE(onceBegin.count(), 1);
    // At least two reports, so the last one reflects the held position.
    QTRY_VERIFY(progress.count() >= 2);
    DecodeThread *worker = onceBegin.first().at(0).value<DecodeThread *>();
    QCOMPARE(progress.last().at(0).value<DecodeThread *>(), worker);
    // Argument 1 is the position in seconds, the held 4.
    QCOMPARE(progress.last().at(1).toLongLong(), 4LL);
    FakeEngine::releaseHeld();
    QTRY_VERIFY(!pool.isDecoding());
    // No busy worker, no progress report.
    progress.clear();
    QTest::qWait(700);
    QCOMPARE(progress.count(), 0);
}

void TestTranscodePool::errorRelayed()
{
    DecodeBatchData batch = makeBatch(1, QStringLiteral("err"));
    const QString text = m_in + QStringLiteral("/notes.txt");
    QFile f(text);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // A text file the pool can't decode, added after a valid job.
    batch.jobs.append(SrcFileData{text, QString()});
    batch.durationsMs.append(0);
    FakeEngine::Script quick;
    quick.wallMs = 20;
    FakeEngine::setDefaultScript(quick);

    DecdeThreadPool pool;
    QSignalSpy errors(&pool, &DecdeThreadPool::decodeError);
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(batch);
    QVERIFY(end.wait(10000));
    QCOMPARE(errors.count(), 1);
    // The message is a fixed prefix followed by the full path of the file.
    QCOMPARE(errors.first().at(0).toString(), QStringLiteral("不支持文件解码:") + text);
    // -1, not 0: the undecodable file makes the batch fail even though the other job succeeded.
    QCOMPARE(end.first().at(0).toInt(), -1);
}

void TestTranscodePool::fileSeconds()
{
    // A file that can't be opened gives 0 seconds, not an error value.
    QCOMPARE(DecdeThreadPool::fileSeconds(m_in + QStringLiteral("/missing.mp4")), qint64(0));
}

void TestTranscodePool::outputCollisions_data()
{
    QTest::addColumn<QStringList>("paths");     // relative to the input folder
    QTest::addColumn<QStringList>("subs");
    QTest::addColumn<QList<int>>("kept");        // positions kept, in order

    // Jobs clash when their base name and sub-folder match, whatever their suffix or input folder.
    QTest::newRow("two suffixes, one folder")
        << QStringList{"c1/clip.mp4", "c1/clip.mov"} << QStringList{"", ""} << QList<int>{0};
    QTest::newRow("same name, two folders added alone")
        << QStringList{"c2a/clip.mp4", "c2b/clip.mp4"} << QStringList{"", ""} << QList<int>{0};
    QTest::newRow("same name under two same-named added folders")
        << QStringList{"c3a/clips/c.mp4", "c3b/clips/c.mp4"} << QStringList{"clips", "clips"}
        << QList<int>{0};
    QTest::newRow("same name, different sub-folders")
        << QStringList{"c4/x/clip.mp4", "c4/y/clip.mp4"} << QStringList{"x", "y"}
        << QList<int>{0, 1};
    // A picture and a video of one name both stay, so their outputs don't clash.
    QTest::newRow("video and picture of one name")
        << QStringList{"c5/clip.mp4", "c5/clip.png"} << QStringList{"", ""} << QList<int>{0, 1};
    // a.mkv and a.avi clash with a.mp4 and are dropped; b and c are untouched and keep their
    // order.
    QTest::newRow("first of three kept, others after it")
        << QStringList{"c6/a.mp4", "c6/b.mp4", "c6/a.mkv", "c6/c.mp4", "c6/a.avi"}
        << QStringList{"", "", "", "", ""} << QList<int>{0, 1, 3};
}

void TestTranscodePool::outputCollisions()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, subs);
    QFETCH(QList<int>, kept);

    DecodeBatchData batch;
    batch.outDir = m_out;
    batch.videoMode = 0;
    batch.videoQuality = 1;
    for (int i = 0; i < paths.size(); ++i) {
        batch.jobs.append(SrcFileData{m_in + QLatin1Char('/') + paths.at(i), subs.at(i)});
        // Distinct durations 1000, 2000, ... show that each kept job keeps its own duration.
        batch.durationsMs.append(1000 * (i + 1));
    }
    // Copy taken before the call, which edits batch in place.
    const DecodeBatchData original = batch;
    // The return value holds the jobs that were removed.
    const QList<SrcFileData> dropped = DecdeThreadPool::removeOutputCollisions(batch);

    QCOMPARE(batch.jobs.size(), kept.size());
    QCOMPARE(batch.durationsMs.size(), kept.size());
    for (int i = 0; i < kept.size(); ++i) {
        QVERIFY(batch.jobs.at(i) == original.jobs.at(kept.at(i)));
        QCOMPARE(batch.durationsMs.at(i), original.durationsMs.at(kept.at(i)));
    }
    // Every job is either kept or returned, none lost or duplicated.
    QCOMPARE(dropped.size() + kept.size(), original.jobs.size());
    for (const SrcFileData &file : dropped)
        QVERIFY(original.jobs.contains(file) && !batch.jobs.contains(file));
}

void TestTranscodePool::collidingJobsRunOnce()
{
    DecodeBatchData batch = makeBatch(1, QStringLiteral("dup"));
    // Same base name as dup1.mp4 in the same folder, so its output would clash.
    const QString twin = m_in + QStringLiteral("/dup1.mov");
    QFile f(twin);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    batch.jobs.append(SrcFileData{twin, QString()});
    batch.durationsMs.append(5000);
    FakeEngine::Script script;
    script.wallMs = 50;
    FakeEngine::setDefaultScript(script);

    DecdeThreadPool pool;
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    pool.startDecode(batch);
    // 10 s, the kept job's 10000 ms only; the dropped job's 5000 ms is not counted.
    QCOMPARE(pool.totalSeconds(), qint64(10));
    // The drop happens inside startDecode, and the later of the two files is the one dropped.
    QCOMPARE(pool.droppedJobs().size(), 1);
    QCOMPARE(pool.droppedJobs().first().strSrcFilePath, twin);
    QVERIFY(end.wait(10000));
    QCOMPARE(end.first().at(0).toInt(), 0);
    QTest::qWait(300);
    // The dropped twin is never run.
    QCOMPARE(FakeEngine::runCount(), 1);
    QCOMPARE(FakeEngine::runs().first().input, batch.jobs.first().strSrcFilePath);
}

LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestTranscodePool)
#include "tst_transcodepool.moc"
