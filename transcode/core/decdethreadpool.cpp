/*
 * Runs one batch at a time across four reusable DecodeThread workers. startDecode ends any earlier
 * pool run, drops jobs with colliding outputs, bumps the generation and starts run(). On the pool
 * thread, run() gives one job per 100 ms tick to an idle worker and then waits for the workers.
 * The workers' begin and end signals reach slots on the thread that owns the pool; the slots
 * ignore other generations and keep the finished count, the finished files and the set of counted
 * workers. decodedSeconds reads that state, and a 300 ms timer reports each current worker's
 * position.
 */
#include "transcode/core/decdethreadpool.h"
#include "platform/crashdump/crashdump.h"

#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"

#include <QDir>
#include <QSet>
#include <QTimerEvent>

DecdeThreadPool::DecdeThreadPool(QObject *parent)
    : QThread(parent)
{
    registerDecodeMetaTypes();
    qRegisterMetaType<DecodeThread *>("DecodeThread*");
    createThreads(4);
    // Fires every 300 ms in the constructing thread, even when no batch runs.
    progressTimerId = startTimer(300, Qt::CoarseTimer);
    finishedCount = 0;
}

DecdeThreadPool::~DecdeThreadPool()
{
    // The pool thread is stopped first so it hands out no new job while the workers are being
    // stopped.
    keepRunning.store(false);
    wait();
    for (DecodeThread *worker : qAsConst(workers)) {
        worker->stopDecode();
        worker->wait();
    }
}

void DecdeThreadPool::createThreads(int count)
{
    for (int i = 0; i < count; ++i) {
        auto *worker = new DecodeThread(this);
        connect(worker, &DecodeThread::jobBegun, this, &DecdeThreadPool::onDecodeOnceBeginSignal);
        connect(worker, &DecodeThread::jobEnded, this, &DecdeThreadPool::onDecodeOnceEndSignal);
        connect(worker, &DecodeThread::decodeError, this, &DecdeThreadPool::decodeError);
        workers.append(worker);
    }
}

void DecdeThreadPool::startDecode(DecodeBatchData newBatch)
{
    // A pool thread that is still winding down after a stop must end before
    // the batch it reads is replaced.
    keepRunning.store(false);
    wait();

    batch = newBatch;
    // Missing durations count as zero seconds: three jobs with one duration become [d, 0, 0].
    while (batch.durationsMs.size() < batch.jobs.size())
        batch.durationsMs.append(0);
    m_droppedJobs = removeOutputCollisions(batch);
    finishedCount = 0;
    finishedFiles.clear();
    m_batchResult = 0;
    m_reportedWorkers.clear();
    // Bumped before start so every job dispatched from now on carries the new value, and late ends
    // of the old batch fail the slots' check.
    m_generation.fetch_add(1);
    keepRunning.store(true);
    start(QThread::InheritPriority);
}

void DecdeThreadPool::stopDecode()
{
    // Does not wait: run() sees the flag within one 100 ms tick and then stops the running
    // workers.
    keepRunning.store(false);
}

bool DecdeThreadPool::isDecoding() const
{
    for (DecodeThread *worker : workers) {
        if (worker->isRunning())
            return true;
    }
    return false;
}

// cleanPath makes "out//a.mov" and "out/a.mov" one output. With jobs A, B, C where B's output
// equals A's, the batch keeps A and C with their durations and B is returned.
QList<SrcFileData> DecdeThreadPool::removeOutputCollisions(DecodeBatchData &target)
{
    QList<SrcFileData> dropped;
    QSet<QString> outputs;
    DecodeBatchData kept = target;
    kept.jobs.clear();
    kept.durationsMs.clear();
    for (int i = 0; i < target.jobs.size(); ++i) {
        const SrcFileData &file = target.jobs.at(i);
        const QString output = QDir::cleanPath(DecodeThread::outputFilePath(
            file.strSrcFilePath, target.outDir, file.strSubDir, target.videoMode,
            target.videoQuality, target.audioMode));
        if (outputs.contains(output)) {
            dropped.append(file);
            continue;
        }
        outputs.insert(output);
        kept.jobs.append(file);
        kept.durationsMs.append(target.durationsMs.value(i));
    }
    target = kept;
    return dropped;
}

qint64 DecdeThreadPool::clampedSeconds(qint64 durationMs)
{
    // Truncates to whole seconds: 2500 ms gives 2, and zero or negative durations give 0.
    return durationMs > 0 ? durationMs / 1000 : 0;
}

qint64 DecdeThreadPool::fileSeconds(const QString &path)
{
    // A container without a duration reports a huge negative value.
    return clampedSeconds(MediaFileMetaProbe::instance()->durationMs(path));
}

qint64 DecdeThreadPool::totalSeconds() const
{
    qint64 total = 0;
    for (int i = 0; i < batch.jobs.size(); ++i)
        total += clampedSeconds(batch.durationsMs.value(i));
    return total;
}

// Finished jobs count at their full duration and running workers at their position: with a 60 s
// job done and a second job at 12 s, the result is 72. Identical files give identical outputs, so
// only one survives removeOutputCollisions and indexOf finds each file's own job.
qint64 DecdeThreadPool::decodedSeconds() const
{
    qint64 done = 0;
    for (const SrcFileData &file : finishedFiles) {
        const int position = batch.jobs.indexOf(file);
        if (position >= 0)
            done += clampedSeconds(batch.durationsMs.value(position));
    }
    const quint64 current = m_generation.load();
    for (DecodeThread *worker : workers) {
        // A worker whose end is already counted above is not counted twice.
        if (worker->isRunning() && worker->jobGeneration() == current
            && !m_reportedWorkers.contains(worker))
            done += worker->decodeSeconds();
    }
    return done;
}

DecodeThread *DecdeThreadPool::idleThread() const
{
    for (DecodeThread *worker : workers) {
        if (!worker->isRunning())
            return worker;
    }
    return nullptr;
}

void DecdeThreadPool::dispatchNext()
{
    if (batch.jobs.isEmpty() || nextIndex >= batch.jobs.size())
        return;
    DecodeThread *worker = idleThread();
    // Without an idle worker nextIndex stays put, so the same job is tried again on the next tick.
    if (!worker)
        return;

    const SrcFileData &file = batch.jobs.at(nextIndex);
    DecodeJobData job = makeDecodeJob(batch, file);
    job.generation = m_generation.load();

    // Set before the worker starts so its reported position never passes the file's duration; an
    // unknown duration gives a limit of 0.
    worker->setProgressLimit(clampedSeconds(batch.durationsMs.value(nextIndex)));
    worker->startDecode(job);
    ++nextIndex;
}

void DecdeThreadPool::run()
{
    installThreadCrashStack();
    nextIndex = 0;
    emit decodeBeginSignal();

    // At most one job per 100 ms tick, so the four workers start about 100 ms apart.
    while (keepRunning.load() && nextIndex < batch.jobs.size()) {
        dispatchNext();
        QThread::msleep(100);
    }

    while (keepRunning.load()) {
        if (!isDecoding())
            break;
        QThread::msleep(100);
    }

    for (DecodeThread *worker : qAsConst(workers)) {
        if (worker->isRunning())
            worker->stopDecode();
    }
}

void DecdeThreadPool::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != progressTimerId) {
        QThread::timerEvent(event);
        return;
    }
    const quint64 current = m_generation.load();
    for (DecodeThread *worker : qAsConst(workers)) {
        if (worker->isRunning() && worker->jobGeneration() == current)
            emit threadDecodeOnceProgressChanged(worker, worker->decodeSeconds());
    }
}

void DecdeThreadPool::onDecodeOnceBeginSignal(QVariant fileData, quint64 generation)
{
    if (generation != m_generation.load())
        return;
    const SrcFileData file = fileData.value<SrcFileData>();
    auto *worker = qobject_cast<DecodeThread *>(sender());
    // A worker starting a new job has its live position counted again by decodedSeconds.
    m_reportedWorkers.remove(worker);
    emit threadDecodeOnceBeginSignal(worker, file.strSrcFilePath);
}

void DecdeThreadPool::onDecodeOnceEndSignal(QVariant fileData, int result, quint64 generation)
{
    if (generation != m_generation.load())
        return;
    const SrcFileData file = fileData.value<SrcFileData>();
    auto *worker = qobject_cast<DecodeThread *>(sender());
    // Until its next begin, decodedSeconds counts this worker's file by its full duration, not by
    // its position.
    m_reportedWorkers.insert(worker);
    emit threadDecodeOnceEndSignal(worker, file.strSrcFilePath);

    ++finishedCount;
    finishedFiles.append(file);
    // The batch counts as done only when every job succeeded; otherwise it
    // carries the last failure.
    if (result != 0)
        m_batchResult = result;
    if (finishedCount >= batch.jobs.size())
        emit decodeEndSignal(m_batchResult);
}
