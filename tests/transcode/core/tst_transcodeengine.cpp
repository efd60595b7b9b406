// End to end on the real engine: the worker's argument vectors produce the
// codecs, profiles, pixel formats and sizes they ask for; stops leave nothing
// behind; what a job logs; four runs at once in the pool.

#include "transcode/core/decdethreadpool.h"
#include "transcode/core/decodethread.h"

#include "tests/support/mediafixtures.h"
#include "tests/support/testmain.h"
#include "tests/transcode/core/stderrcapture.h"

#include <QDir>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace {

// What `inspect` reads from one stream: the codec name upper-cased, frame size, profile, fourcc
// tag as text and sample rate; `pixFmt` is filled only for the video stream.
struct StreamFacts
{
    QString codec;
    int width = 0;
    int height = 0;
    int profile = FF_PROFILE_UNKNOWN;
    QString pixFmt;
    QString tag;
    int sampleRate = 0;
};

// Result of `inspect`. When `opened` is false nothing else was filled. `video` and `audio` hold
// the first stream of each type, and an empty `codec` means the file has no such stream.
struct FileFacts
{
    bool opened = false;
    StreamFacts video;
    StreamFacts audio;
    int maxKeyGap = 0;   // video packets from one key frame to the next
};

// Opens the file with libavformat, copies the parameters of its first video and first audio
// stream, then reads every packet to measure how far apart the video key frames are. The context
// is closed before returning on every path after a successful open.
FileFacts inspect(const QString &path)
{
    FileFacts facts;
    AVFormatContext *ctx = nullptr;
    // Pictures are opened by their literal name, '%' included.
    const AVInputFormat *format = nullptr;
    AVDictionary *options = nullptr;
    // Forcing the image2 demuxer with `pattern_type` "none" makes a name like "p50%d.png" open as
    // that one file rather than as a numbered sequence.
    if (path.contains(QLatin1Char('%'))) {
        format = av_find_input_format("image2");
        av_dict_set(&options, "pattern_type", "none", 0);
    }
    const int opened = avformat_open_input(&ctx, path.toUtf8().constData(), format, &options);
    // Freed whether or not the open worked; `avformat_open_input` leaves any option it did not use
    // in the dictionary.
    av_dict_free(&options);
    if (opened < 0)
        return facts;
    facts.opened = true;
    // The return value is ignored, so the parameters may be only what the container header gave.
    avformat_find_stream_info(ctx, nullptr);
    int videoIndex = -1;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVCodecParameters *par = ctx->streams[i]->codecpar;
        StreamFacts s;
        // `avcodec_get_name` gives lower-case short names such as "h264"; upper-casing lets the
        // tables compare against "H264" or "MPEG2VIDEO".
        s.codec = QString::fromUtf8(avcodec_get_name(par->codec_id)).toUpper();
        s.width = par->width;
        s.height = par->height;
        s.profile = par->profile;
        s.sampleRate = par->sample_rate;
        char tag[AV_FOURCC_MAX_STRING_SIZE] = {0};
        // The fourcc becomes text so HAP rows can compare tags such as "Hap1" directly.
        av_fourcc_make_string(tag, par->codec_tag);
        s.tag = QString::fromLatin1(tag);
        // Only the first video stream counts, and its index is kept for the packet scan below.
        // `par->format` is read as a pixel format only here, because for audio it holds a sample
        // format.
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && videoIndex < 0) {
            const char *fmt = av_get_pix_fmt_name(AVPixelFormat(par->format));
            s.pixFmt = QString::fromLatin1(fmt ? fmt : "");
            facts.video = s;
            videoIndex = int(i);
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && facts.audio.codec.isEmpty()) {
            facts.audio = s;
        }
    }
    if (videoIndex >= 0) {
        AVPacket *pkt = av_packet_alloc();
        int sinceKey = 0;
        bool seenKey = false;
        // Counts video packets per key-frame run. For the packets K P P K P, the second K records
        // 3 and the tail leaves 2, so `maxKeyGap` is 3. Packets before the first key frame are
        // counted, but their run is discarded when that key arrives.
        while (av_read_frame(ctx, pkt) >= 0) {
            if (pkt->stream_index == videoIndex) {
                if (pkt->flags & AV_PKT_FLAG_KEY) {
                    if (seenKey)
                        facts.maxKeyGap = qMax(facts.maxKeyGap, sinceKey);
                    seenKey = true;
                    sinceKey = 0;
                }
                ++sinceKey;
            }
            av_packet_unref(pkt);
        }
        // The run after the last key frame counts too. A file with a single key frame and 30 video
        // packets gets 30, and one with no key frames gets its total packet count.
        facts.maxKeyGap = qMax(facts.maxKeyGap, sinceKey);
        av_packet_free(&pkt);
    }
    avformat_close_input(&ctx);
    return facts;
}

} // namespace

// QtTest runs the private slots in declaration order. `m_tmp` lives for the whole run, so sources
// made by one slot or row are reused by later ones.
class TestTranscodeEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void modes_data();
    void modes();
    void stillFallbackVectors_data();
    void stillFallbackVectors();
    void stopLeavesNothing();
    void engineLog();
    void fourAtOnce();

private:
    int runJob(const DecodeJobData &job);
    QString makeSource(const QString &name, const MediaFixtures::Spec &spec);

    QTemporaryDir m_tmp;
};

void TestTranscodeEngine::initTestCase()
{
    // A failed QSKIP here skips every test in the class, since all of them need H.264 sources.
    QVERIFY(m_tmp.isValid());
    if (!MediaFixtures::haveH264Encoder())
        QSKIP("no H.264 encoder in this FFmpeg build");
}

// Returns the path under "in/" and writes the fixture only if that path does not exist yet. Rows
// that share a name therefore reuse the first file, whatever spec they pass. A write error is only
// logged, so callers check that the file exists.
QString TestTranscodeEngine::makeSource(const QString &name, const MediaFixtures::Spec &spec)
{
    const QString path = m_tmp.filePath(QStringLiteral("in/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(path)) {
        const QString error = MediaFixtures::write(path, spec);
        if (!error.isEmpty())
            qWarning("fixture %s: %s", qPrintable(name), qPrintable(error));
    }
    return path;
}

// Runs one job on its own worker and returns the result code, taken from the second argument of
// `decodeEndSignal`, or INT_MIN if no end arrives within 120 s.
int TestTranscodeEngine::runJob(const DecodeJobData &job)
{
    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(job);
    // `wait` is true only for a signal that arrives during the wait, so the `isEmpty` check also
    // accepts an end emitted before waiting began.
    if (!ends.wait(120000) && ends.isEmpty())
        return INT_MIN;
    // Joins the thread before `worker` goes out of scope.
    worker.wait();
    return ends.first().at(1).toInt();
}

// Numeric columns are the job's own mode codes. `nameEnd` is the only file expected in the output
// directory, an empty `videoCodec` expects no video stream, and a zero `sampleRate` leaves the
// rate unchecked.
void TestTranscodeEngine::modes_data()
{
    QTest::addColumn<QString>("sourceName");
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<int>("sourceAudio");     // 0 none, else an AVCodecID
    QTest::addColumn<int>("videoMode");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("audioMode");
    QTest::addColumn<int>("rateCode");
    QTest::addColumn<QSize>("limit");         // invalid: no limit
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("nameEnd");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QSize>("videoSize");
    QTest::addColumn<QString>("videoDetail");  // tag, or profile number, or pixel format
    QTest::addColumn<QString>("audioCodec");
    QTest::addColumn<int>("sampleRate");

    const int aac = AV_CODEC_ID_AAC;
    const QString cb = QString::number(FF_PROFILE_H264_CONSTRAINED_BASELINE);
    // Re-encoding trims each side: the 318x178 source is expected as 316x176, while the copy row
    // keeps 318x178.
    QTest::newRow("h264 smooth, odd size") << "odd.mp4" << QSize(318, 178) << aac << 0 << 1 << 0
                                           << 0 << QSize() << 0 << "odd_Lumaret优化_H264.mov"
                                           << "H264" << QSize(316, 176) << "profile " + cb
                                           << "AAC" << 0;
    // Fitting 180x320 inside 160x90 scales by 90/320, giving about 50.6x90. The expected 48x88 is
    // that fit trimmed further on both sides.
    QTest::newRow("h264 quality, portrait limited")
        << "tall.mp4" << QSize(180, 320) << aac << 0 << 0 << 0 << 0 << QSize(160, 90) << 0
        << QString::fromUtf8("tall_Lumaret优化_H264_高质量.mov") << "H264" << QSize(48, 88)
        << "pix yuv420p" << "AAC" << 0;
    QTest::newRow("mpeg2") << "odd.mp4" << QSize(318, 178) << aac << 1 << 1 << 0 << 0 << QSize()
                           << 0 << "odd_Lumaret优化_MPEG2.ts" << "MPEG2VIDEO" << QSize(316, 176)
                           << "profile 4" << "AAC" << 0;
    // The three HAP rows differ only in `quality`, and each variant is told apart by its fourcc
    // tag.
    QTest::newRow("hap alpha") << "odd.mp4" << QSize(318, 178) << aac << 2 << 0 << 0 << 0
                               << QSize() << 0 << QString::fromUtf8("odd_Lumaret优化_HAP_透明.mov")
                               << "HAP" << QSize(316, 176) << "tag Hap5" << "AAC" << 0;
    QTest::newRow("hap plain") << "odd.mp4" << QSize(318, 178) << aac << 2 << 1 << 0 << 0
                               << QSize() << 0 << "odd_Lumaret优化_HAP.mov" << "HAP"
                               << QSize(316, 176) << "tag Hap1" << "AAC" << 0;
    QTest::newRow("hap q") << "odd.mp4" << QSize(318, 178) << aac << 2 << 2 << 0 << 0 << QSize()
                           << 0 << "odd_Lumaret优化_HAPQ.mov" << "HAP" << QSize(316, 176)
                           << "tag HapY" << "AAC" << 0;
    // Mode 3 for both video and audio copies the streams, so the size stays unchanged and the
    // empty detail skips the profile, tag and pixel-format checks.
    QTest::newRow("copy keeps the size")
        << "odd.mp4" << QSize(318, 178) << aac << 3 << 0 << 3 << 0 << QSize() << 0
        << QString::fromUtf8("odd_Lumaret优化_复制.mov") << "H264" << QSize(318, 178) << ""
        << "AAC" << 0;
    QTest::newRow("pcm audio") << "odd.mp4" << QSize(318, 178) << aac << 0 << 1 << 2 << 0
                               << QSize() << 0 << "odd_Lumaret优化_H264.mov" << "H264"
                               << QSize(316, 176) << "" << "PCM_S16LE" << 0;
    // Video mode 5 with quality -1 writes no video stream. `rateCode` 2 is expected to give 48000
    // Hz.
    QTest::newRow("mp3 at 48k, no video") << "odd.mp4" << QSize(318, 178) << aac << 5 << -1 << 1
                                          << 2 << QSize() << 0 << "odd_Lumaret优化.mp3" << ""
                                          << QSize() << "" << "MP3" << 48000;
    QTest::newRow("flac copied out of mkv")
        << "lossless.mkv" << QSize(64, 48) << int(AV_CODEC_ID_FLAC) << 5 << -1 << 3 << 0 << QSize()
        << 0 << "lossless_Lumaret优化.flac" << "" << QSize() << "" << "FLAC" << 0;
    // No video and audio mode 4 leave nothing to write, so the job must return 1 and create no
    // file.
    QTest::newRow("no video and no audio")
        << "odd.mp4" << QSize(318, 178) << aac << 5 << -1 << 4 << 0 << QSize() << 1 << "" << ""
        << QSize() << "" << "" << 0;
}

void TestTranscodeEngine::modes()
{
    QFETCH(QString, sourceName);
    QFETCH(QSize, sourceSize);
    QFETCH(int, sourceAudio);
    QFETCH(int, videoMode);
    QFETCH(int, quality);
    QFETCH(int, audioMode);
    QFETCH(int, rateCode);
    QFETCH(QSize, limit);
    QFETCH(int, result);
    QFETCH(QString, nameEnd);
    QFETCH(QString, videoCodec);
    QFETCH(QSize, videoSize);
    QFETCH(QString, videoDetail);
    QFETCH(QString, audioCodec);
    QFETCH(int, sampleRate);

    // Rows that need encoders an FFmpeg build may lack are skipped instead of failed.
    if (videoMode == 2 && !avcodec_find_encoder_by_name("hap"))
        QSKIP("no HAP encoder in this FFmpeg build");
    if (audioMode == 1 && !avcodec_find_encoder(AV_CODEC_ID_MP3))
        QSKIP("no MP3 encoder in this FFmpeg build");

    MediaFixtures::Spec spec;
    spec.width = sourceSize.width();
    spec.height = sourceSize.height();
    spec.audio = sourceAudio != 0;
    spec.audioCodecId = sourceAudio;
    spec.seconds = 1.0;
    const QString source = makeSource(sourceName, spec);
    QVERIFY(QFileInfo::exists(source));

    // Each row gets a fresh directory from the counter, so the exact file-list check sees only
    // that row's output.
    static int round = 0;
    const QString outDir = m_tmp.filePath(QStringLiteral("out%1").arg(++round));
    DecodeJobData job;
    job.strSrcFilePath = source;
    job.outDir = outDir;
    job.videoMode = videoMode;
    job.videoQuality = quality;
    job.audioMode = audioMode;
    job.sampleRateCode = rateCode;
    job.bitRateCode = 1;
    job.useMaxSize = limit.isValid();
    job.maxSize = limit;
    job.customMbps = 2.0;

    QCOMPARE(runJob(job), result);
    // Hidden files are listed too, so a leftover temporary file would also fail the comparison.
    const QStringList files = QDir(outDir).entryList(QDir::Files | QDir::Hidden);
    if (result != 0) {
        QVERIFY(files.isEmpty());
        return;
    }
    QCOMPARE(files, QStringList{nameEnd});
    const QString output = outDir + QLatin1Char('/') + nameEnd;
    // The static name builder, with no subdirectory, must agree with the file the engine actually
    // wrote.
    QCOMPARE(DecodeThread::outputFilePath(source, outDir, QString(), videoMode, quality, audioMode),
             output);

    const FileFacts facts = inspect(output);
    QVERIFY(facts.opened);
    QCOMPARE(facts.video.codec, videoCodec);
    if (!videoCodec.isEmpty()) {
        QCOMPARE(QSize(facts.video.width, facts.video.height), videoSize);
        if (videoDetail.startsWith(QLatin1String("profile ")))
            QCOMPARE(facts.video.profile, videoDetail.mid(8).toInt());
        else if (videoDetail.startsWith(QLatin1String("tag ")))
            QCOMPARE(facts.video.tag, videoDetail.mid(4));
        else if (videoDetail.startsWith(QLatin1String("pix ")))
            QCOMPARE(facts.video.pixFmt, videoDetail.mid(4));
        // Both re-encoding modes must produce yuv420p with key frames at most 10 video packets
        // apart.
        if (videoMode == 0 || videoMode == 1) {
            QCOMPARE(facts.video.pixFmt, QStringLiteral("yuv420p"));
            QVERIFY2(facts.maxKeyGap <= 10, qPrintable(QString::number(facts.maxKeyGap)));
        }
    }
    QCOMPARE(facts.audio.codec, audioCodec);
    if (sampleRate)
        QCOMPARE(facts.audio.sampleRate, sampleRate);
}

void TestTranscodeEngine::stillFallbackVectors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("alpha");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("opaque") << "flat.png" << false << QSize(64, 48) << QSize() << QSize(64, 48);
    // 200x100 fitted into 100x100 gives 100x50, and the expected result trims the height to 48.
    QTest::newRow("alpha, limited") << "logo.png" << true << QSize(200, 100) << QSize(100, 100)
                                    << QSize(100, 48);
    QTest::newRow("percent in the name") << "p50%d.png" << true << QSize(40, 20) << QSize()
                                         << QSize(40, 20);
}

// Builds the plan as the worker would, without running the worker, then passes
// `plan.stillFallback` straight to `transcode_main`.
void TestTranscodeEngine::stillFallbackVectors()
{
    // The vectors the worker gives the engine for pictures libvips cannot
    // read, run on the real engine with pictures it can.
    QFETCH(QString, name);
    QFETCH(bool, alpha);
    QFETCH(QSize, size);
    QFETCH(QSize, limit);
    QFETCH(QSize, expected);

    const QString source = m_tmp.filePath(QStringLiteral("still/") + name);
    QDir().mkpath(QFileInfo(source).absolutePath());
    // The alpha picture is filled semi-transparent so that `probeSource` reports alpha.
    QImage picture(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    picture.fill(alpha ? QColor(0, 0, 255, 100) : QColor(Qt::yellow));
    QVERIFY(picture.save(source, "PNG"));

    const QString outDir = m_tmp.filePath(QStringLiteral("outStill"));
    QDir().mkpath(outDir);
    DecodeJobData job;
    job.strSrcFilePath = source;
    job.outDir = outDir;
    job.useMaxSize = limit.isValid();
    job.maxSize = limit;
    const DecodeSourceInfo info = DecodeThread::probeSource(source);
    QCOMPARE(info.alpha, alpha);
    const QString output = DecodeThread::outputFilePath(source, outDir, QString(), 0, 1, 0);
    const DecodePlan plan = DecodeThread::buildPlan(job, info, output);
    // The plan must choose `SaveStill`; only then is `stillFallback` the vector under test.
    QCOMPARE(int(plan.action), int(DecodePlan::SaveStill));

    std::vector<char *> argv;
    // The pointers refer into the byte arrays held by `plan`, which outlive the call. The trailing
    // null mirrors a C `argv`, and the count passed excludes it.
    for (const QByteArray &arg : plan.stillFallback)
        argv.push_back(const_cast<char *>(arg.constData()));
    argv.push_back(nullptr);
    EngineContextHolder context;
    QCOMPARE(transcode_main(int(argv.size()) - 1, argv.data(), context.get()), 0);

    // Written under its literal name, nothing else.
    QCOMPARE(QDir(outDir).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(output).fileName()});
    const FileFacts facts = inspect(output);
    QVERIFY(facts.opened);
    QCOMPARE(QSize(facts.video.width, facts.video.height), expected);
    // Pictures with alpha are expected as PNG in rgba, opaque ones as MJPEG.
    QCOMPARE(facts.video.codec, alpha ? QStringLiteral("PNG") : QStringLiteral("MJPEG"));
    if (alpha)
        QCOMPARE(facts.video.pixFmt, QStringLiteral("rgba"));
    // All rows share "outStill", so each output is removed to keep the next row's file-list check
    // exact.
    QFile::remove(output);
}

// Starts a 60 s job, waits until at least one second is decoded, then stops it. The stop must
// complete within a second, end with code 255 and leave no file.
void TestTranscodeEngine::stopLeavesNothing()
{
    MediaFixtures::Spec spec;
    spec.width = 640;
    spec.height = 360;
    spec.seconds = 60.0;
    const QString source = makeSource(QStringLiteral("long.mp4"), spec);
    QVERIFY(QFileInfo::exists(source));
    const QString outDir = m_tmp.filePath(QStringLiteral("outStop"));

    DecodeJobData job;
    job.strSrcFilePath = source;
    job.outDir = outDir;
    job.videoMode = 1;   // MPEG-2 at best quality: slow enough to be stopped
    job.videoQuality = 0;
    job.audioMode = 0;
    job.bitRateCode = 1;

    DecodeThread worker;
    QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
    worker.startDecode(job);
    // If the job ends before a second of progress, stopping cannot be tested, hence the skip.
    QTRY_VERIFY_WITH_TIMEOUT(worker.decodeSeconds() >= 1 || !ends.isEmpty(), 60000);
    if (!ends.isEmpty())
        QSKIP("the engine finished before it could be stopped");
    QElapsedTimer timer;
    timer.start();
    worker.stopDecode();
    QVERIFY(ends.wait(10000) || !ends.isEmpty());
    QVERIFY(worker.wait(5000));
    // Time runs from `stopDecode` until the thread has joined.
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(ends.first().at(1).toInt(), 255);
    QVERIFY(QDir(outDir).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestTranscodeEngine::engineLog()
{
    // A good job prints nothing at the engine's informational level (banner,
    // stream maps, statistics); a failed one carries the engine's own
    // error lines in its message.
    MediaFixtures::Spec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 0.5;
    const QString good = makeSource(QStringLiteral("quiet.mp4"), spec);
    // A file of 4096 identical bytes that no demuxer can open, expected to make the job end with
    // 1.
    const QString broken = m_tmp.filePath(QStringLiteral("in/broken.mp4"));
    {
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, '\x17'));
    }
    const QString outDir = m_tmp.filePath(QStringLiteral("outLog"));

    struct Case
    {
        QString source;
        int result;
    };
    // Both cases write into the same directory, one after the other.
    for (const Case &c : {Case{good, 0}, Case{broken, 1}}) {
        DecodeJobData job;
        job.strSrcFilePath = c.source;
        job.outDir = outDir;
        job.videoQuality = 1;
        job.bitRateCode = 1;
        DecodeThread worker;
        QSignalSpy ends(&worker, &DecodeThread::decodeEndSignal);
        QSignalSpy errors(&worker, &DecodeThread::decodeError);
        // The text is read only after the thread is joined, so everything printed during the run
        // has been captured.
        StderrCapture capture;
        worker.startDecode(job);
        QVERIFY(ends.wait(60000) || !ends.isEmpty());
        QVERIFY(worker.wait(5000));
        const QByteArray printed = capture.text();
        QCOMPARE(ends.first().at(1).toInt(), c.result);
        QVERIFY2(!printed.contains("Stream mapping") && !printed.contains("ffmpeg version")
                     && !printed.contains("Input #0"),
                 printed.constData());
        if (c.result == 0) {
            QCOMPARE(errors.count(), 0);
            continue;
        }
        QCOMPARE(errors.count(), 1);
        // The message is multi-line: the first line is a fixed prefix followed by the source path,
        // and the last line carries the engine's own error text.
        const QStringList lines = errors.first().at(0).toString().split(QLatin1Char('\n'));
        QCOMPARE(lines.first(), QStringLiteral("转码失败:") + broken);
        QVERIFY(lines.size() >= 2);
        QVERIFY2(lines.last().contains(QStringLiteral("Invalid data")), qPrintable(lines.last()));
        QVERIFY(printed.contains("Invalid data"));
    }
}

// Six 12 s sources of 960x540 go through the pool, limited to 192x108, which is exactly one fifth
// on each side. The sixth job writes into "sub/dir".
void TestTranscodeEngine::fourAtOnce()
{
    DecodeBatchData batch;
    batch.outDir = m_tmp.filePath(QStringLiteral("outPool"));
    batch.videoMode = 0;
    batch.videoQuality = 1;
    batch.audioMode = 0;
    batch.bitRateCode = 1;
    batch.useMaxSize = true;
    batch.maxSize = QSize(192, 108);
    for (int i = 0; i < 6; ++i) {
        MediaFixtures::Spec spec;
        spec.width = 960;
        spec.height = 540;
        spec.seconds = 12.0;
        const QString source = makeSource(QStringLiteral("pool%1.mp4").arg(i), spec);
        batch.jobs.append(SrcFileData{source, i == 5 ? QStringLiteral("sub/dir") : QString()});
        batch.durationsMs.append(12000);
    }

    DecdeThreadPool pool;
    QSignalSpy end(&pool, &DecdeThreadPool::decodeEndSignal);
    // Per worker: positions within one job never go back, and stay within
    // the job's duration.
    QHash<DecodeThread *, qlonglong> lastSeen;
    int backwards = 0;
    int outOfRange = 0;
    int reports = 0;
    // Resetting on each begin lets a worker that takes another job start from 0 without being
    // counted as going backwards.
    connect(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal, this,
            [&lastSeen](DecodeThread *worker, const QString &) { lastSeen.insert(worker, 0); });
    connect(&pool, &DecdeThreadPool::threadDecodeOnceProgressChanged, this,
            [&](DecodeThread *worker, qlonglong value) {
                ++reports;
                if (value < lastSeen.value(worker))
                    ++backwards;
                // Progress values are compared against 12, the source length in seconds.
                if (value < 0 || value > 12)
                    ++outOfRange;
                lastSeen.insert(worker, value);
            });
    int running = 0;
    int mostRunning = 0;
    QElapsedTimer clock;
    clock.start();
    QStringList timeline;
    // A second handler on the same begin signal counts how many jobs overlap in time.
    connect(&pool, &DecdeThreadPool::threadDecodeOnceBeginSignal, this,
            [&](DecodeThread *, const QString &path) {
                mostRunning = qMax(mostRunning, ++running);
                timeline << QStringLiteral("%1 begin %2").arg(clock.elapsed()).arg(QFileInfo(path).fileName());
            });
    connect(&pool, &DecdeThreadPool::threadDecodeOnceEndSignal, this,
            [&](DecodeThread *, const QString &path) {
                --running;
                timeline << QStringLiteral("%1 end %2").arg(clock.elapsed()).arg(QFileInfo(path).fileName());
            });

    pool.startDecode(batch);
    QVERIFY(end.wait(120000));
    QCOMPARE(end.count(), 1);
    QCOMPARE(end.first().at(0).toInt(), 0);
    QTRY_VERIFY(!pool.isDecoding());
    // Six jobs of 12 s each give 72 decoded seconds.
    QCOMPARE(pool.decodedSeconds(), qint64(72));
    QCOMPARE(backwards, 0);
    QCOMPARE(outOfRange, 0);
    // Four at once is asserted on the fake engine; here the run times vary.
    QVERIFY(mostRunning >= 3);
    qInfo("progress reports: %d, most jobs at once: %d; %s", reports, mostRunning,
          qPrintable(timeline.join(QStringLiteral(", "))));

    // Each output path is rebuilt with the same builder and modes the batch used, including the
    // subdirectory.
    for (int i = 0; i < 6; ++i) {
        const SrcFileData &file = batch.jobs.at(i);
        const QString output = DecodeThread::outputFilePath(file.strSrcFilePath, batch.outDir,
                                                            file.strSubDir, 0, 1, 0);
        const FileFacts facts = inspect(output);
        QVERIFY2(facts.opened, qPrintable(output));
        QCOMPARE(QSize(facts.video.width, facts.video.height), QSize(192, 108));
        QCOMPARE(facts.audio.codec, QStringLiteral("AAC"));
    }
    QVERIFY(QFileInfo::exists(batch.outDir + QStringLiteral("/sub/dir/pool5_Lumaret优化_H264.mov")));
}

LUMARET_MEDIA_TEST_MAIN(QCoreApplication, TestTranscodeEngine)
#include "tst_transcodeengine.moc"
