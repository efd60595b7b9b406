// transcode-cli: runs one batch through the real pool and workers without the
// page and prints what happens as JSON lines with time stamps (milliseconds
// since the start), for tests and benchmarks.
//
//   transcode-cli --out DIR [options] SOURCE[::SUBDIR] ...
//   transcode-cli --batch batch.json [options]
//
// Options mirror the transcode settings: --video-mode N, --quality N,
// --mbps X, --audio-mode N, --rate-code N, --bit-code N, --max WxH,
// --cancel-after SECONDS, --progress (also print the per-worker positions).
// A batch file holds {"outDir", "videoMode", "videoQuality", "customMbps",
// "audioMode", "sampleRateCode", "bitRateCode", "maxSize": [w, h],
// "jobs": [{"path", "subDir"}]}; options given on the command line win.

#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"
#include "transcode/core/mediafilemetaprobe.h"
#include "transcode/core/vipsinit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>

#ifdef LUMARET_FAKE_ENGINE
#include "tests/transcode/core/fakeengine.h"
#endif

namespace {

// Runs one transcode batch headless and writes each thing that happens as one compact JSON object
// per line on stdout, stamped with "t", the milliseconds since main started. Settings start from
// built-in defaults, may be replaced by a batch file, and are then overridden by each command-line
// option that is given; sources may carry a "::SUBDIR" suffix. main connects the pool's signals
// and each worker's own end signal to event printers before startDecode, prints the jobs the pool
// dropped as "collision", and can arm a cancel timer. A 20 ms poll ends the event loop once the
// batch has ended or been cancelled and no worker runs. g_clock is the time base for every event
// and is started at the top of main.
QElapsedTimer g_clock;

// Takes the event by value so "t" can be added without touching the caller's object. The flush
// after each line lets a reader on a pipe see each event as it happens, not when the buffer fills.
void emitEvent(QJsonObject event)
{
    event.insert(QStringLiteral("t"), double(g_clock.elapsed()));
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Starts an object holding only the "event" name; callers add their fields and pass it to
// emitEvent.
QJsonObject event(const char *name)
{
    QJsonObject e;
    e.insert(QStringLiteral("event"), QString::fromLatin1(name));
    return e;
}

bool readBatchFile(const QString &path, DecodeBatchData &batch, QString &error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read ") + path;
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        error = parseError.errorString();
        return false;
    }
    const QJsonObject o = doc.object();
    batch.outDir = o.value(QStringLiteral("outDir")).toString();
    batch.videoMode = o.value(QStringLiteral("videoMode")).toInt(0);
    batch.videoQuality = o.value(QStringLiteral("videoQuality")).toInt(1);
    batch.customMbps = o.value(QStringLiteral("customMbps")).toDouble(10.0);
    batch.audioMode = o.value(QStringLiteral("audioMode")).toInt(0);
    batch.sampleRateCode = o.value(QStringLiteral("sampleRateCode")).toInt(0);
    batch.bitRateCode = o.value(QStringLiteral("bitRateCode")).toInt(1);
    const QJsonArray max = o.value(QStringLiteral("maxSize")).toArray();
    // The size limit applies only when there are exactly two entries; otherwise useMaxSize keeps
    // its earlier value. [1920, 1080] gives 1920x1080, and an entry that is not a number reads as
    // 0.
    if (max.size() == 2) {
        batch.useMaxSize = true;
        batch.maxSize = QSize(max.at(0).toInt(), max.at(1).toInt());
    }
    // A job without "path" or "subDir" gets an empty string for that field.
    for (const QJsonValue &v : o.value(QStringLiteral("jobs")).toArray()) {
        const QJsonObject job = v.toObject();
        batch.jobs.append(SrcFileData{job.value(QStringLiteral("path")).toString(),
                                      job.value(QStringLiteral("subDir")).toString()});
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    lumaretInitVips(argv[0]);
    g_clock.start();
#ifdef LUMARET_FAKE_ENGINE
    // The fake engine's run length comes from the environment.
    FakeEngine::reset();
    FakeEngine::Script script;
    script.wallMs = qEnvironmentVariableIntValue("LUMARET_FAKE_WALL_MS");
    // An unset, non-numeric or non-positive value falls back to 200 ms. mediaSeconds is wallMs /
    // 100 but at least 1, so 450 ms gives 4 s and 50 ms gives 1 s.
    if (script.wallMs <= 0)
        script.wallMs = 200;
    script.mediaSeconds = qMax(1, script.wallMs / 100);
    FakeEngine::setDefaultScript(script);
#endif

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Runs one transcode batch headless."));
    parser.addHelpOption();
    const QCommandLineOption batchOpt(QStringLiteral("batch"), QStringLiteral("Batch file (JSON)."),
                                      QStringLiteral("file"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output folder."),
                                    QStringLiteral("dir"));
    const QCommandLineOption videoOpt(QStringLiteral("video-mode"),
                                      QStringLiteral("0 H.264, 1 MPEG-2, 2 HAP, 3 copy, 5 none."),
                                      QStringLiteral("n"));
    const QCommandLineOption qualityOpt(QStringLiteral("quality"), QStringLiteral("Quality position."),
                                        QStringLiteral("n"));
    const QCommandLineOption mbpsOpt(QStringLiteral("mbps"), QStringLiteral("Custom video rate."),
                                     QStringLiteral("x"));
    const QCommandLineOption audioOpt(QStringLiteral("audio-mode"),
                                      QStringLiteral("0 AAC, 1 MP3, 2 PCM, 3 copy, 4 none."),
                                      QStringLiteral("n"));
    const QCommandLineOption rateOpt(QStringLiteral("rate-code"), QStringLiteral("Sample-rate code."),
                                     QStringLiteral("n"));
    const QCommandLineOption bitOpt(QStringLiteral("bit-code"), QStringLiteral("Bit-rate code."),
                                    QStringLiteral("n"));
    const QCommandLineOption maxOpt(QStringLiteral("max"), QStringLiteral("Size limit WxH."),
                                    QStringLiteral("WxH"));
    const QCommandLineOption cancelOpt(QStringLiteral("cancel-after"),
                                       QStringLiteral("Stop the batch after this many seconds."),
                                       QStringLiteral("seconds"));
    const QCommandLineOption progressOpt(QStringLiteral("progress"),
                                         QStringLiteral("Print per-worker positions."));
    parser.addOptions({batchOpt, outOpt, videoOpt, qualityOpt, mbpsOpt, audioOpt, rateOpt, bitOpt,
                       maxOpt, cancelOpt, progressOpt});
    parser.addPositionalArgument(QStringLiteral("sources"),
                                 QStringLiteral("Source files, optionally SOURCE::SUBDIR."));
    parser.process(app);

    // These defaults apply when no --batch is given; a batch file sets the same three fields again
    // from its own keys or defaults.
    DecodeBatchData batch;
    batch.videoQuality = 1;
    batch.bitRateCode = 1;
    batch.customMbps = 10.0;
    if (parser.isSet(batchOpt)) {
        QString error;
        if (!readBatchFile(parser.value(batchOpt), batch, error)) {
            std::fprintf(stderr, "transcode-cli: %s\n", qPrintable(error));
            return 2;
        }
    }
    if (parser.isSet(outOpt))
        batch.outDir = parser.value(outOpt);
    if (parser.isSet(videoOpt))
        batch.videoMode = parser.value(videoOpt).toInt();
    if (parser.isSet(qualityOpt))
        batch.videoQuality = parser.value(qualityOpt).toInt();
    if (parser.isSet(mbpsOpt))
        batch.customMbps = parser.value(mbpsOpt).toDouble();
    if (parser.isSet(audioOpt))
        batch.audioMode = parser.value(audioOpt).toInt();
    if (parser.isSet(rateOpt))
        batch.sampleRateCode = parser.value(rateOpt).toInt();
    if (parser.isSet(bitOpt))
        batch.bitRateCode = parser.value(bitOpt).toInt();
    if (parser.isSet(maxOpt)) {
        // Splits on a lower-case 'x': "1280x720" sets 1280 by 720. Any other number of parts, as
        // in "1280X720" or "1280", leaves the size limit as it was.
        const QStringList wh = parser.value(maxOpt).split(QLatin1Char('x'));
        if (wh.size() == 2) {
            batch.useMaxSize = true;
            batch.maxSize = QSize(wh.at(0).toInt(), wh.at(1).toInt());
        }
    }
    for (const QString &arg : parser.positionalArguments()) {
        // Splits at the first "::": "a.mp4::sub/dir" gives path a.mp4 and subDir sub/dir. Sources
        // on the command line are appended after the batch file's jobs.
        const int split = arg.indexOf(QStringLiteral("::"));
        if (split < 0)
            batch.jobs.append(SrcFileData{arg, QString()});
        else
            batch.jobs.append(SrcFileData{arg.left(split), arg.mid(split + 2)});
    }
    // Checked after the batch file and the options are merged, so either one can supply the folder
    // and the sources.
    if (batch.outDir.isEmpty() || batch.jobs.isEmpty()) {
        std::fprintf(stderr, "transcode-cli: an output folder and at least one source are needed\n");
        return 2;
    }
    // Durations are probed in job order, so durationsMs lines up with jobs.
    for (const SrcFileData &job : qAsConst(batch.jobs))
        batch.durationsMs.append(MediaFileMetaProbe::instance()->durationMs(job.strSrcFilePath));

    DecdeThreadPool pool;
    // The worker list is taken once. indexOf on it gives each event's "worker" number, and -1 for
    // a pointer not in the list.
    const QVector<DecodeThread *> workers = pool.threads();
    const bool showProgress = parser.isSet(progressOpt);
    bool batchEnded = false;
    bool cancelled = false;
    int exitCode = 0;

    // Every connection is made before startDecode, so signals emitted from within it are printed
    // too. The lambdas capture main's locals by reference, and all of those locals live until
    // app.exec returns.
    QObject::connect(&pool, &DecdeThreadPool::decodeBeginSignal, &app, [&pool] {
        QJsonObject e = event("begin");
        e.insert(QStringLiteral("totalSeconds"), double(pool.totalSeconds()));
        emitEvent(e);
    });
    QObject::connect(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal, &app,
                     [&workers](DecodeThread *worker, const QString &path) {
                         QJsonObject e = event("jobBegin");
                         e.insert(QStringLiteral("worker"), workers.indexOf(worker));
                         e.insert(QStringLiteral("path"), path);
                         emitEvent(e);
                     });
    QObject::connect(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal, &app,
                     [&workers](DecodeThread *worker, const QString &path) {
                         QJsonObject e = event("jobEnd");
                         e.insert(QStringLiteral("worker"), workers.indexOf(worker));
                         e.insert(QStringLiteral("path"), path);
                         emitEvent(e);
                     });
    // Each worker's decodeEndSignal carries the job as a QVariant, which is unpacked as
    // SrcFileData to get the path.
    for (DecodeThread *worker : workers) {
        // The per-job result is only carried by the worker's own end signal.
        QObject::connect(worker, &DecodeThread::decodeEndSignal, &app,
                         [&workers, worker](const QVariant &file, int result) {
                             QJsonObject e = event("jobResult");
                             e.insert(QStringLiteral("worker"), workers.indexOf(worker));
                             e.insert(QStringLiteral("path"),
                                      file.value<SrcFileData>().strSrcFilePath);
                             e.insert(QStringLiteral("result"), result);
                             emitEvent(e);
                         });
    }
    // This is connected whether or not --progress is given; the flag is checked on each signal.
    QObject::connect(&pool, &DecdeThreadPool::threadDecodeOnceProgressChanged, &app,
                     [&workers, &pool, showProgress](DecodeThread *worker, qlonglong seconds) {
                         if (!showProgress)
                             return;
                         QJsonObject e = event("progress");
                         e.insert(QStringLiteral("worker"), workers.indexOf(worker));
                         e.insert(QStringLiteral("seconds"), double(seconds));
                         e.insert(QStringLiteral("decodedSeconds"), double(pool.decodedSeconds()));
                         emitEvent(e);
                     });
    QObject::connect(&pool, &DecdeThreadPool::decodeError, &app, [](const QString &message) {
        QJsonObject e = event("error");
        e.insert(QStringLiteral("message"), message);
        emitEvent(e);
    });
    // Any non-zero batch result maps to exit code 1, while the printed event keeps the raw value.
    QObject::connect(&pool, &DecdeThreadPool::decodeEndSignal, &app,
                     [&batchEnded, &exitCode](int result) {
                         batchEnded = true;
                         exitCode = result == 0 ? 0 : 1;
                         QJsonObject e = event("batchEnd");
                         e.insert(QStringLiteral("result"), result);
                         emitEvent(e);
                     });

    pool.startDecode(batch);
    // droppedJobs is read straight after startDecode, and each dropped job prints one "collision"
    // line.
    for (const SrcFileData &file : pool.droppedJobs()) {
        QJsonObject e = event("collision");
        e.insert(QStringLiteral("path"), file.strSrcFilePath);
        emitEvent(e);
    }

    if (parser.isSet(cancelOpt)) {
        // Seconds may be fractional: "1.5" gives 1500 ms. The timer sets cancelled before
        // stopDecode, so the poll can finish even if no batchEnd ever arrives.
        const int ms = int(parser.value(cancelOpt).toDouble() * 1000);
        QTimer::singleShot(ms, &app, [&pool, &cancelled] {
            cancelled = true;
            pool.stopDecode();
            emitEvent(event("cancel"));
        });
    }

    // Done when the batch has ended (or was stopped) and no worker runs.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        // Needs both isDecoding false and isFinished true. The exit code is 3 only when the cancel
        // fired and no batchEnd came; if batchEnd arrived, its result decides. While neither flag
        // is set, the poll keeps waiting.
        if ((batchEnded || cancelled) && !pool.isDecoding() && pool.isFinished()) {
            QJsonObject e = event("idle");
            e.insert(QStringLiteral("decodedSeconds"), double(pool.decodedSeconds()));
            emitEvent(e);
            app.exit(cancelled && !batchEnded ? 3 : exitCode);
        }
    });
    poll.start(20);
    return app.exec();
}
