#pragma once

#include "transcode/core/decodebatchdata.h"
#include "transcode/core/engineapi.h"
#include "transcode/core/enginerun.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QThread>
#include <QVariant>

#include <atomic>

// Target size of a source under a job's size limit.
struct DecodeScale
{
    int width = 0;
    int height = 0;
    bool scaled = false;   // a "-vf scale=..." is needed
};

// Everything one job needs, worked out from the job and the probed source facts.
struct DecodePlan
{
    enum Action {
        RunEngine,      // run the engine on `arguments`
        SaveStill,      // write the still image with Qt (engine as fall-back)
        NothingToDo     // result 0 without running anything
    };
    Action action = NothingToDo;
    QList<QByteArray> arguments;       // complete argument vector ("ffmpeg", ...)
    QList<QByteArray> stillFallback;   // engine vector for a still image libvips cannot read
    QString outputPath;
    DecodeScale scale;
    bool alpha = false;
};

// Facts about a source that decide the plan (probed on the worker thread).
struct DecodeSourceInfo
{
    int fileType = 0;
    QSize size;              // coded size of the first video stream, or picture size
    int rotation = 0;        // display rotation of the first video stream, degrees
    QString audioCodec;      // upper-case codec name, empty without audio
    bool alpha = false;      // still image with alpha channel
};

// Runs one transcode job at a time on a thread of its own. Outputs are
// written under a temporary name and take their final name only on success.
class DecodeThread : public QThread
{
    Q_OBJECT
public:
    // The worker runs the engine whose table is current when it is created
    // (see setTranscodeEngine).
    explicit DecodeThread(QObject *parent = nullptr);
    ~DecodeThread() override;

    void startDecode(DecodeJobData job);
    void stopDecode();
    // Whole seconds of output of the job's engine run so far, within
    // [0, progress limit]; 0 before the engine has started on this job.
    qint64 decodeSeconds() const;
    int decodeFile(const DecodeJobData &job);

    // Generation of the current or last job (see DecdeThreadPool).
    quint64 jobGeneration() const { return m_generation.load(); }
    // Upper bound for decodeSeconds: the running source's duration in whole
    // seconds (0 when unknown, negative for none). Set before handing out a job.
    void setProgressLimit(qint64 seconds) { m_progressLimit.store(seconds); }

    static bool isDecodable(const QString &path);
    static QString outputFilePath(const QString &source, const QString &outDir,
                                  const QString &subFolder, int videoMode,
                                  int videoQuality, int audioMode);
    static bool hasAlphaChannel(const QString &path);
    static QString audioSuffix(const QString &path, int audioMode);
    static int appendAudioArgs(QList<QByteArray> &argv, int count, int audioMode,
                               int sampleRateCode, int bitRateCode);
    static QImage loadScaledImage(const QString &path, const QSize &maxSize);
    // Writes the picture fitted into maxSize to `output` without leaving
    // libvips: JPEG at quality 90, or PNG when `alpha`. False when libvips
    // cannot read, convert or write it.
    static bool saveScaledStill(const QString &source, const QSize &maxSize,
                                const QString &output, bool alpha);

    // Pure helpers, exposed for tests.
    static QString audioSuffixForCodec(const QString &codecName, int audioMode);
    static QString outputFilePathFor(const QString &source, const QString &outDir,
                                     const QString &subFolder, int videoMode,
                                     int videoQuality, int audioMode, int fileType,
                                     bool alpha, const QString &audioCodec);
    static DecodeScale fitIntoLimit(int w0, int h0, int maxW, int maxH);
    static DecodeScale computeScale(const QSize &source, int fileType, bool useMaxSize,
                                    const QSize &maxSize, int rotation = 0);
    static DecodePlan buildPlan(const DecodeJobData &job, const DecodeSourceInfo &info,
                                const QString &outputPath);
    static DecodeSourceInfo probeSource(const QString &path);

signals:
    void decodeBeginSignal(QVariant fileData);
    void decodeError(QString message);
    void decodeEndSignal(QVariant fileData, int result);
    // The same moments with the job's batch generation, for the pool.
    void jobBegun(QVariant fileData, quint64 generation);
    void jobEnded(QVariant fileData, int result, quint64 generation);

protected:
    void run() override;

private:
    int runEngine(const QList<QByteArray> &arguments);
    int runPlan(const DecodeJobData &current, DecodeSourceInfo info, const QString &staged);
    void reportFailure(const QString &source, const QStringList &details);

    DecodeJobData job;
    std::atomic<bool> inRun{false};
    std::atomic<bool> jobArmed{false};
    std::atomic<quint64> m_generation{0};
    std::atomic<qint64> m_progressLimit{-1};   // negative: no upper bound
    std::atomic<bool> m_engineActive{false};
    const TranscodeEngine *m_engine;
    EngineContextHolder context;
    EngineStopRelay m_stopRelay;
    EngineLogTail m_log;
    bool m_engineRan = false;   // the current job ran the engine (worker thread only)
};
