// transcode-bench: the same batch run twice, once through the pool (paced
// hand-out, four workers) and once as four plain engine runs at a time taking
// the same argument vectors from a queue, and the ratio of the wall times.
//
//   transcode-bench --out DIR [--video-mode N] [--quality N] [--audio-mode N] SOURCE ...

#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"
#include "transcode/core/vipsinit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>

#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Times one batch of sources two ways and prints both wall times and their ratio. runPlain first
// builds each engine argument vector with the same DecodeThread helpers the workers use, then four
// std::threads claim indices from an atomic counter and call transcode_main directly. runPool
// hands the same batch to a DecdeThreadPool and runs a local event loop until the pool's end
// signal. The plain run goes first and writes under OUT/plain, the pool run under OUT/pool, so
// neither overwrites the other's files. The exit status is 1 when either run reports a failure.
struct Timing
{
    qint64 wallMs = 0;
    // In runPlain this counts the engine runs that returned non-zero; in runPool it is only 0 or
    // 1, because the pool reports a single result for the whole batch.
    int failures = 0;
};

// The nested QEventLoop lets the pool's signals be delivered while this function blocks. The pool
// is constructed before the timer starts, so its construction is not part of the measured time.
Timing runPool(const DecodeBatchData &batch)
{
    DecdeThreadPool pool;
    QEventLoop loop;
    int result = 0;
    QObject::connect(&pool, &DecdeThreadPool::decodeEndSignal, &loop, [&](int r) {
        result = r;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    pool.startDecode(batch);
    loop.exec();
    // Polls once a millisecond until isDecoding reports false before the clock is read, so the
    // pooled time also covers workers still finishing after the end signal.
    while (pool.isDecoding())
        QThread::msleep(1);
    Timing t;
    t.wallMs = timer.elapsed();
    t.failures = result == 0 ? 0 : 1;
    return t;
}

// Probing, output path building and folder creation all happen before the timer starts, so the
// plain time measures only the engine runs.
Timing runPlain(const DecodeBatchData &batch)
{
    // Argument vectors exactly as the workers build them.
    std::vector<QList<QByteArray>> vectors;
    for (const SrcFileData &file : batch.jobs) {
        DecodeJobData job = makeDecodeJob(batch, file);
        const DecodeSourceInfo info = DecodeThread::probeSource(file.strSrcFilePath);
        const QString output = DecodeThread::outputFilePath(
            file.strSrcFilePath, batch.outDir, file.strSubDir, batch.videoMode,
            batch.videoQuality, batch.audioMode);
        QDir().mkpath(QFileInfo(output).absolutePath());
        vectors.push_back(DecodeThread::buildPlan(job, info, output).arguments);
    }

    // fetch_add hands each thread a distinct index, so each vector runs exactly once. For example,
    // with 3 vectors the threads draw 0, 1 and 2, then draw 3 to 6, which are past the end, and
    // each thread returns.
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> threads;
    for (int w = 0; w < 4; ++w) {
        threads.emplace_back([&] {
            // Each thread keeps one engine context for all of the runs it takes.
            EngineContextHolder context;
            for (;;) {
                const int i = next.fetch_add(1);
                if (i >= int(vectors.size()))
                    return;
                // The argv pointers borrow the bytes held in vectors, which outlive the joined
                // threads. The trailing nullptr follows the C argv convention and is left out of
                // argc by the -1.
                std::vector<char *> argv;
                for (const QByteArray &arg : vectors[size_t(i)])
                    argv.push_back(const_cast<char *>(arg.constData()));
                argv.push_back(nullptr);
                if (transcode_main(int(argv.size()) - 1, argv.data(), context.get()) != 0)
                    ++failures;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    Timing t;
    t.wallMs = timer.elapsed();
    t.failures = failures.load();
    return t;
}

} // namespace

// Options default to video mode 0, quality 1 and audio mode 0. bitRateCode is fixed at 1, and the
// other batch fields keep their DecodeBatchData defaults. A missing --out or an empty source list
// exits with 2 before any work starts.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    lumaretInitVips(argv[0]);

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output folder."),
                                    QStringLiteral("dir"));
    const QCommandLineOption videoOpt(QStringLiteral("video-mode"), QStringLiteral("Video mode."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption qualityOpt(QStringLiteral("quality"), QStringLiteral("Quality."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption audioOpt(QStringLiteral("audio-mode"), QStringLiteral("Audio mode."),
                                      QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({outOpt, videoOpt, qualityOpt, audioOpt});
    parser.addPositionalArgument(QStringLiteral("sources"), QStringLiteral("Source files."));
    parser.process(app);
    if (!parser.isSet(outOpt) || parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "transcode-bench: --out and sources are needed\n");
        return 2;
    }

    DecodeBatchData batch;
    batch.videoMode = parser.value(videoOpt).toInt();
    batch.videoQuality = parser.value(qualityOpt).toInt();
    batch.audioMode = parser.value(audioOpt).toInt();
    batch.bitRateCode = 1;
    for (const QString &source : parser.positionalArguments()) {
        batch.jobs.append(SrcFileData{source, QString()});
        // Durations are appended in job order, so durationsMs[i] belongs to jobs[i]; both runs
        // share the same probed values.
        batch.durationsMs.append(MediaFileMetaProbe::instance()->durationMs(source));
    }

    batch.outDir = parser.value(outOpt) + QStringLiteral("/plain");
    const Timing plain = runPlain(batch);
    batch.outDir = parser.value(outOpt) + QStringLiteral("/pool");
    const Timing pooled = runPool(batch);

    std::printf("jobs %d\n", int(batch.jobs.size()));
    std::printf("plain engine runs, 4 at a time: %lld ms (%d failed)\n",
                static_cast<long long>(plain.wallMs), plain.failures);
    std::printf("pool: %lld ms (%s)\n", static_cast<long long>(pooled.wallMs),
                pooled.failures ? "failed" : "ok");
    // A ratio below 1 means the pool was faster: 900 ms pooled over 1200 ms plain prints 0.750.
    // When the plain run took 0 ms, 0.0 is printed instead of dividing by zero.
    std::printf("ratio pool / plain: %.3f\n",
                plain.wallMs > 0 ? double(pooled.wallMs) / double(plain.wallMs) : 0.0);
    return plain.failures || pooled.failures ? 1 : 0;
}
