#pragma once

#include "transcode/core/decodebatchdata.h"

#include <QList>
#include <QSet>
#include <QThread>
#include <QVariant>
#include <QVector>

#include <atomic>

class DecodeThread;
class QTimerEvent;

// Runs one transcode batch at a time with four workers: the pool thread hands
// out one job per 100 ms to the first idle worker, the GUI-thread side relays
// the workers' begins and ends and reports progress every 300 ms.
class DecdeThreadPool : public QThread
{
    Q_OBJECT
public:
    explicit DecdeThreadPool(QObject *parent = nullptr);
    ~DecdeThreadPool() override;

    // Starts a batch as a new generation: ends still coming from workers of
    // an earlier, stopped batch are not counted toward it. Jobs whose output
    // path an earlier job of the batch already has are left out.
    void startDecode(DecodeBatchData batch);
    // Only asks the pool thread to stop handing out jobs and stop the workers.
    void stopDecode();
    // True while any worker's thread runs.
    bool isDecoding() const;

    // Overall progress and its maximum in whole seconds; every duration and
    // position is taken within [0, the file's duration].

    qint64 decodedSeconds() const;
    qint64 totalSeconds() const;
    static qint64 fileSeconds(const QString &path);

    // Keeps the first job for each output path and takes the later ones out
    // of the batch (with their durations); returns the jobs taken out. Two
    // jobs writing one output file at once would spoil each other's result.
    static QList<SrcFileData> removeOutputCollisions(DecodeBatchData &batch);
    // Jobs the last startDecode left out because of an output collision.
    QList<SrcFileData> droppedJobs() const { return m_droppedJobs; }

    DecodeThread *idleThread() const;
    void dispatchNext();

    QVector<DecodeThread *> threads() const { return workers; }
    quint64 generation() const { return m_generation.load(); }

signals:
    void decodeBeginSignal();
    void threadDecodeOnceBeginSignal(DecodeThread *pThread, QString filePath);
    void threadDecodeOnceEndSignal(DecodeThread *pThread, QString filePath);
    void threadDecodeOnceProgressChanged(DecodeThread *pThread, qlonglong value);
    // Every job of the batch has ended: 0 when all of them succeeded, else
    // the result of the last job that failed.
    void decodeEndSignal(int result);
    void decodeError(QString message);

protected:
    void run() override;
    void timerEvent(QTimerEvent *event) override;

private slots:
    void onDecodeOnceBeginSignal(QVariant fileData, quint64 generation);
    void onDecodeOnceEndSignal(QVariant fileData, int result, quint64 generation);

private:
    void createThreads(int count);
    static qint64 clampedSeconds(qint64 durationMs);

    DecodeBatchData batch;
    QVector<DecodeThread *> workers;
    int finishedCount = 0;
    QList<SrcFileData> finishedFiles;
    int nextIndex = 0;
    std::atomic<bool> keepRunning{false};
    int progressTimerId = 0;
    std::atomic<quint64> m_generation{0};
    int m_batchResult = 0;
    QList<SrcFileData> m_droppedJobs;
    // Workers whose end has been counted while their thread still winds down.
    QSet<DecodeThread *> m_reportedWorkers;
};
