// Tests of the transcoding engine: job argument vectors end to end, results
// and messages of failing runs, cancel, progress, concurrent runs and reuse
// of one context.
#include "modules/libtranscode/transcode.h"
#include "modules/libtranscode/engine.h"
#include "tests/modules/libtranscode/testmedia.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Collects everything the engine logs during a run into one string. The mutex is there because
// runs log from other threads: the worker thread in the cancel tests, and codec threads in
// decodeErrors. Each concurrent run gets its own capture. sink is a plain static function so it
// can be stored as a C-style callback, with the capture object handed back through the opaque
// pointer.
struct LogCapture {
    std::mutex lock;
    std::string text;
    // Casts opaque back to the LogCapture that run_engine stored in log_opaque. The level argument
    // is ignored, so messages of every level that reach the sink are kept. Lines are appended as
    // given, with no separator added, so searches for a message work across the whole text.
    static void sink(void *opaque, int, const char *line)
    {
        auto *self = static_cast<LogCapture *>(opaque);
        std::lock_guard<std::mutex> g(self->lock);
        self->text += line;
    }
    // Returns a copy taken under the lock, so a caller can search the text while a run on another
    // thread is still appending to it.
    std::string get()
    {
        std::lock_guard<std::mutex> g(lock);
        return text;
    }
};

// Turns a Qt argument list into a C argv and runs the engine once on ctx. The program name
// "ffmpeg" is always entry 0, so an empty args list gives argc 1. The log sink is installed on the
// context before every run. Without a capture, a do-nothing sink is installed, which also replaces
// any sink left from an earlier run on the same context. The engine's return value is passed
// through unchanged.
int run_engine(TranscodeContext *ctx, const QStringList &args, LogCapture *log = nullptr)
{
    // storage owns the bytes that argv points into, and it lives until transcode_main returns.
    // Arguments are converted with toLocal8Bit, so non-ASCII paths follow the local encoding.
    std::vector<QByteArray> storage;
    storage.push_back("ffmpeg");
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    // The pointers are collected in a second pass, after storage has stopped growing, so each one
    // refers to an array already in its final place.
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    // A null pointer ends the vector, as in a C main. The count passed excludes it: for args
    // {"-version"}, argc is 2 and argv[2] is null.
    argv.push_back(nullptr);
    if (log) {
        ctx->log_sink = &LogCapture::sink;
        ctx->log_opaque = log;
    } else {
        // A captureless lambda converts to a plain function pointer. It discards every line, and
        // since it never reads the opaque pointer, that pointer is set to null.
        ctx->log_sink = [](void *, int, const char *) {};
        ctx->log_opaque = nullptr;
    }
    return transcode_main((int)storage.size(), argv.data(), ctx);
}

} // namespace

// Registers std::string with Qt's metatype system so it can be held in a QVariant, which test data
// columns require.
Q_DECLARE_METATYPE(std::string)

class TestLibTranscode : public QObject {
    Q_OBJECT

private:
    // Holds every generated source and every output of the test run. By default QTemporaryDir
    // removes itself with its contents when the test object is destroyed.
    QTemporaryDir dir;
    QString src;      // 2 s 320x240 mpeg4 + stereo aac 44.1 kHz
    QString longSrc;  // 12 s 640x360 mpeg4 + aac
    QString audioSrc; // 2 s wav, mono 48 kHz

    // Joins a bare file name onto the temporary directory. Each test relies on this to keep its
    // outputs apart, e.g. "h264.mov" becomes <dir>/h264.mov.
    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
    // Runs once before any test or data function and writes the three shared sources. make_clip
    // returns an empty string on success and a message otherwise. Comparing that result against an
    // empty QString makes a failure print the message and stop the whole test case, because every
    // later test reads these files.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        src = path("src.mp4");
        ClipSpec s;
        QCOMPARE(QString::fromStdString(make_clip(src.toStdString(), s)), QString());
        longSrc = path("long.mkv");
        ClipSpec l;
        l.width = 640;
        l.height = 360;
        l.seconds = 12;
        QCOMPARE(QString::fromStdString(make_clip(longSrc.toStdString(), l)), QString());
        audioSrc = path("tone.wav");
        ClipSpec a;
        a.video = false;
        a.audio_codec = "pcm_s16le";
        a.channels = 1;
        a.sample_rate = 48000;
        QCOMPARE(QString::fromStdString(make_clip(audioSrc.toStdString(), a)), QString());
    }

    // Each entry point must cope with a null context: the run and init calls report -1, progress
    // reads 0, and cancel does nothing.
    void nullContext()
    {
        char arg0[] = "ffmpeg";
        char *argv[] = {arg0, nullptr};
        QCOMPARE(transcode_main(1, argv, nullptr), -1);
        QCOMPARE(transcode_progress(nullptr), 0);
        transcode_cancel(nullptr); // must not crash
        QCOMPARE(transcode_context_init(nullptr), -1);
    }

    // Checks structural rules of the option table. Names must be unique. Per-file options must say
    // whether they apply to inputs, outputs or both. Exactly one of run_offset, file_offset and
    // handler must be set, with SIZE_MAX meaning no offset. FILE_FIELD and PER_STREAM entries must
    // store into the file. The loop stops at the first entry whose name is null, which serves as
    // the table's end.
    void optionTable()
    {
        using namespace lumaret_transcode;
        // 175 rows of the tool plus the accepted "hide_banner".
        QCOMPARE((int)kOptionTableSize, 176);
        QSet<QString> names;
        for (const OptionEntry *po = kOptionTable; po->name; po++) {
            QVERIFY2(!names.contains(po->name), po->name);
            names.insert(po->name);
            if (po->flags & PER_FILE)
                QVERIFY2(po->flags & (FOR_INPUT | FOR_OUTPUT), po->name);
            // Adds three booleans. An entry with only a handler gives 0 + 0 + 1 = 1 and passes. An
            // entry with a file offset and a handler gives 2 and fails.
            int targets = (po->run_offset != SIZE_MAX) + (po->file_offset != SIZE_MAX) + (po->handler != nullptr);
            QVERIFY2(targets == 1, po->name);
            if (po->flags & (FILE_FIELD | PER_STREAM))
                QVERIFY2(po->file_offset != SIZE_MAX, po->name);
        }
        // Look-up compares the name up to the first ':'.
        QCOMPARE(QString(find_option_entry("b:v")->name), QString("b"));
        QCOMPARE(QString(find_option_entry("profile:v")->name), QString("profile"));
        // The test reads ->name on a miss, so a failed lookup is expected to return an entry with
        // a null name rather than a null pointer. "bx" also shows that a name matching only a
        // prefix ("b") is not accepted.
        QVERIFY(find_option_entry("bx")->name == nullptr);
        QVERIFY(find_option_entry("hide_banner")->name != nullptr);
    }

    // Each row is one complete job: the output name selects the container, and the remaining
    // columns are what probing the result must show. An empty codec with 0 sizes, rate and
    // channels means that stream type must be absent.
    void jobVectors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("vcodec");
        QTest::addColumn<QString>("pixfmt");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("acodec");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");

        // Shared audio tail appended to rows whose audio settings are the same.
        const QStringList aac320{"-acodec", "aac", "-b:a", "320000"};
        QTest::newRow("h264 q0 mov") << (QStringList{"-vcodec", "libx264", "-g", "10", "-profile:v", "baseline", "-preset",
                                                     "ultrafast", "-crf", "16", "-pix_fmt", "yuv420p"} + aac320)
                                     << "h264.mov" << "h264" << "yuv420p" << 320 << 240 << "aac" << 44100 << 2;
        QTest::newRow("h264 custom scaled mp4")
            << (QStringList{"-vcodec", "libx264", "-g", "10", "-profile:v", "baseline", "-preset", "veryfast", "-b:v",
                            "8500000", "-pix_fmt", "yuv420p", "-vf", "scale=w=316:h=236", "-acodec", "aac", "-ar",
                            "48000", "-b:a", "256000"})
            << "h264s.mp4" << "h264" << "yuv420p" << 316 << 236 << "aac" << 48000 << 2;
        QTest::newRow("mpeg2 q2 mpg mp3")
            << QStringList{"-vcodec", "mpeg2video", "-g", "10", "-q", "2", "-strict", "-1", "-pix_fmt", "yuv420p",
                           "-acodec", "mp3", "-ar", "44100", "-b:a", "320000"}
            << "m2.mpg" << "mpeg2video" << "yuv420p" << 320 << 240 << "mp3" << 44100 << 2;
        QTest::newRow("mpeg2 q4 mov pcm 96k")
            << QStringList{"-vcodec", "mpeg2video", "-g", "10", "-q", "4", "-strict", "-1", "-pix_fmt", "yuv420p",
                           "-acodec", "pcm_s16le", "-ar", "96000", "-b:a", "1024000"}
            << "m2.mov" << "mpeg2video" << "yuv420p" << 320 << 240 << "pcm_s16le" << 96000 << 2;
        QTest::newRow("hap q") << (QStringList{"-vcodec", "hap", "-format", "hap_q", "-chunks", "8"} + aac320)
                               << "hapq.mov" << "hap" << "rgb0" << 320 << 240 << "aac" << 44100 << 2;
        QTest::newRow("hap alpha") << QStringList{"-vcodec", "hap", "-format", "hap_alpha", "-chunks", "8", "-acodec",
                                                  "pcm_s16le", "-b:a", "320000"}
                                   << "hapa.mov" << "hap" << "rgba" << 320 << 240 << "pcm_s16le" << 44100 << 2;
        QTest::newRow("copy both") << QStringList{"-vcodec", "copy", "-acodec", "copy"} << "copy.mp4" << "mpeg4"
                                   << "yuv420p" << 320 << 240 << "aac" << 44100 << 2;
        QTest::newRow("video only") << QStringList{"-vcodec", "libx264", "-preset", "ultrafast", "-an"} << "vonly.mkv"
                                    << "h264" << "yuv420p" << 320 << 240 << "" << 0 << 0;
        QTest::newRow("audio only mp3") << QStringList{"-vn", "-acodec", "mp3", "-ar", "48000", "-b:a", "256000"}
                                        << "a.mp3" << "" << "" << 0 << 0 << "mp3" << 48000 << 2;
        QTest::newRow("audio only pcm wav") << QStringList{"-vn", "-acodec", "pcm_s16le", "-ar", "44100", "-b:a", "320000"}
                                            << "a.wav" << "" << "" << 0 << 0 << "pcm_s16le" << 44100 << 2;
    }

    // Runs "-i src <row args> -y <out>", then probes the output and checks every video and audio
    // stream it finds against the row.
    void jobVectors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(QString, vcodec);
        QFETCH(QString, pixfmt);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, acodec);
        QFETCH(int, rate);
        QFETCH(int, channels);

        TranscodeContext ctx;
        LogCapture log;
        const QString o = path(out);
        // "-y" is needed because rows may reuse names across runs, and a run without it refuses to
        // replace an existing file (see existingOutputWithoutOverwrite).
        int rc = run_engine(&ctx, QStringList{"-i", src} + args + QStringList{"-y", o}, &log);
        QVERIFY2(rc == 0, log.get().c_str());
        FileFacts f = probe_file(o.toStdString());
        QVERIFY(f.ok);
        int nv = 0, na = 0;
        for (const StreamFacts &s : f.streams) {
            if (s.type == "video") {
                nv++;
                QCOMPARE(QString::fromStdString(s.codec), vcodec);
                QCOMPARE(QString::fromStdString(s.pix_fmt), pixfmt);
                QCOMPARE(s.width, width);
                QCOMPARE(s.height, height);
                // 2 s at 25 fps, every frame kept.
                QVERIFY2(qAbs(s.packets - 50) <= 1, QByteArray::number(s.packets));
                // The encoder tag is checked only for re-encoded video, since copied mpeg4 keeps
                // the source's stream. It is also skipped when the probed format name contains
                // "mpeg", as for the .mpg row.
                if (vcodec != "mpeg4" && f.format.find("mpeg") == std::string::npos)
                    QCOMPARE(QString::fromStdString(s.encoder_tag).left(5), QString("Lavc5"));
            } else if (s.type == "audio") {
                na++;
                QCOMPARE(QString::fromStdString(s.codec), acodec);
                QCOMPARE(s.sample_rate, rate);
                QCOMPARE(s.channels, channels);
                // A duration of 0 is also accepted, which covers a stream whose duration the probe
                // does not report. The container duration is still checked at the end.
                QVERIFY2(qAbs(s.duration - 2.0) < 0.1 || s.duration == 0, QByteArray::number(s.duration));
            }
        }
        // Exactly one stream of each kind the row asks for, and none of a kind whose codec is
        // empty.
        QCOMPARE(nv, vcodec.isEmpty() ? 0 : 1);
        QCOMPARE(na, acodec.isEmpty() ? 0 : 1);
        QVERIFY2(qAbs(f.duration - 2.0) < 0.15, QByteArray::number(f.duration));
        // The output is probed a second time only to read the H.264 profile of the first stream,
        // which the baseline rows place at index 0.
        if (vcodec == "h264" && args.contains("baseline"))
            QCOMPARE(probe_file(o.toStdString()).streams[0].profile, 578); // constrained baseline
        // Every successful job log must contain the mapping summary, which also shows that the
        // capture received the run's messages.
        QVERIFY(log.get().find("Stream mapping:") != std::string::npos);
    }

    // Each row gives the arguments, the expected return value and a substring the log must
    // contain; an empty message skips the log check. "SRC" is a placeholder that errorCases
    // replaces with the real source path. Some rows expect 0, because a warning does not fail the
    // run.
    void errorCases_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QString out = path("err.mp4");
        // An empty list means that only the program name reaches the engine.
        QTest::newRow("program name only") << QStringList{} << 1 << "Use -h to get full help";
        QTest::newRow("no output") << QStringList{"-i", "SRC"} << 1 << "At least one output file must be specified";
        QTest::newRow("missing input") << QStringList{"-i", path("nope.mp4"), "-y", out} << 1
                                       << "No such file or directory";
        QTest::newRow("unknown encoder") << QStringList{"-i", "SRC", "-vcodec", "nosuch", "-y", out} << 1
                                         << "Unknown encoder 'nosuch'";
        QTest::newRow("copy with filter") << QStringList{"-i", "SRC", "-vcodec", "copy", "-vf", "scale=10:10", "-y", out}
                                          << 1 << "Filtering and streamcopy cannot be used together";
        QTest::newRow("encoder option on input") << QStringList{"-crf", "20", "-i", "SRC", "-y", path("e.mov")} << 1
                                                 << "is not a decoding option";
        // The encoder option goes to an audio-only output that never uses it. The engine only
        // warns, so the run still returns 0.
        QTest::newRow("unused encoder option") << QStringList{"-i", "SRC", "-vn", "-acodec", "aac", "-crf", "20", "-y",
                                                              path("unused.m4a")}
                                               << 0 << "has not been used for any stream";
        QTest::newRow("fraction for int") << QStringList{"-i", "SRC", "-ar", "44.1", "-y", out} << 1
                                          << "Expected int64 for ar but found 44.1";
        QTest::newRow("unrecognized") << QStringList{"-foo", "-i", "SRC", "-y", out} << 1 << "Unrecognized option 'foo'";
        // Without "-y" the output URL comes right after an input-only option, so the option is
        // applied to an output and refused.
        QTest::newRow("input option on output") << QStringList{"-i", "SRC", "-itsoffset", "1", out} << 1
                                                << "cannot be applied to output url";
        QTest::newRow("missing -i argument") << QStringList{"-i"} << 1 << "Missing argument for option 'i'";
        QTest::newRow("unsupported rate") << QStringList{"-i", "SRC", "-vn", "-acodec", "mp3", "-ar", "96000", "-y",
                                                         path("r.mp3")}
                                          << 1 << "Error while opening encoder";
        QTest::newRow("no streams") << QStringList{"-i", "SRC", "-vn", "-an", "-y", out} << 1
                                    << "does not contain any stream";
        // Seeking 1000 s into a 2 s source leaves nothing to encode. The run still returns 0 and
        // logs the empty-output message.
        QTest::newRow("empty after seek") << QStringList{"-ss", "1000", "-i", "SRC", "-vn", "-acodec", "pcm_s16le", "-y",
                                                         path("empty.wav")}
                                          << 0 << "Output file is empty, nothing was encoded";
        // On Linux, writes to /dev/full fail for lack of space, so the muxer's writes fail and the
        // run ends with the failure message and 1.
        QTest::newRow("write failure") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-f", "mov", "-y", "/dev/full"}
                                       << 1 << "Conversion failed!";
        // Builds 64 comma-separated coefficients: one "16" followed by 63 more ",16".
        QString matrix = "16";
        for (int i = 1; i < 64; i++)
            matrix += ",16";
        // A full-length matrix for each of the three matrix options, plus an rc_override of two
        // slash-separated entries, must all parse. The run must succeed with no particular log
        // text.
        QTest::newRow("matrices and rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", matrix,
                                                                 "-chroma_intra_matrix", matrix, "-inter_matrix", matrix,
                                                                 "-rc_override", "0,10,2/11,20,-50", "-an", "-y",
                                                                 path("mat.mkv")}
                                                  << 0 << "";
        // Only three coefficients are given, so parsing must stop with the error text quoted in
        // the row.
        QTest::newRow("short matrix") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", "1,2,3", "-y",
                                                     out}
                                      << 1 << "Syntax error in matrix \"1,2,3\" at coeff 2";
        QTest::newRow("bad rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-rc_override", "1,2", "-y",
                                                        out}
                                         << 1 << "error parsing rc_override";
        // An informational option ends the run with 0 and needs no input or output.
        QTest::newRow("informational") << QStringList{"-version"} << 0 << "";
        QTest::newRow("hide_banner accepted") << QStringList{"-hide_banner", "-i", "SRC", "-vn", "-acodec", "pcm_s16le",
                                                             "-y", path("hb.wav")}
                                              << 0 << "Stream mapping";
        // Same job as shortCodecTag; here only the return value is checked.
        QTest::newRow("short tag") << QStringList{"-i", "SRC", "-vcodec", "copy", "-an", "-tag:v", "XV", "-strict", "-1", "-y",
                                                  path("tag.avi")}
                                   << 0 << "";
    }

    // replaceInStrings substitutes the placeholder inside each argument. On a mismatch, the
    // failure message carries the actual return value and the whole log.
    void errorCases()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, message);
        args.replaceInStrings("SRC", src);
        TranscodeContext ctx;
        LogCapture log;
        int rc = run_engine(&ctx, args, &log);
        QVERIFY2(rc == result, (QByteArray::number(rc) + "\n" + log.get().c_str()).constData());
        if (!message.isEmpty())
            QVERIFY2(log.get().find(message.toStdString()) != std::string::npos, log.get().c_str());
    }

    // MKTAG packs the four bytes into one codec tag value. The expected value has 'X' and 'V'
    // followed by two zero bytes, which is what the padding rule in the existing comment requires.
    void shortCodecTag()
    {
        // A tag shorter than four characters is padded with zero bytes.
        TranscodeContext ctx;
        const QString out = path("tag2.avi");
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "copy", "-an", "-tag:v", "XV", "-strict", "-1", "-y", out}), 0);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(f.streams.at(0).codec_tag, unsigned(MKTAG('X', 'V', 0, 0)));
    }

    // The target is first written with a single byte. Without "-y", the run must exit with 1
    // within five seconds instead of waiting for an answer, log the message, and leave the
    // one-byte file untouched.
    void existingOutputWithoutOverwrite()
    {
        const QString out = path("exists.wav");
        {
            QFile f(out);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        TranscodeContext ctx;
        LogCapture log;
        QElapsedTimer t;
        t.start();
        int rc = run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", out}, &log);
        QCOMPARE(rc, 1);
        QVERIFY(t.elapsed() < 5000); // no prompt, no hang
        QVERIFY2(log.get().find("already exists. Exiting.") != std::string::npos, log.get().c_str());
        QCOMPARE(QFile(out).size(), qint64(1));
        // "-y" in one run does not carry over to the next run on the same context.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", out}), 0);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", out}), 1);
    }

    // Runs a 12 s job on a worker thread while the main thread polls progress. rc starts at -100
    // so the poll can see when the run has ended by itself. The wait stops once progress reaches
    // 1, after 20 s, or when the run has returned, so the test cannot hang. The cancel is then
    // timed from request until the thread joins.
    void cancelRun()
    {
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("cancel.mkv");
        std::atomic<int> rc{-100};
        QElapsedTimer t;
        t.start();
        std::thread th([&] {
            rc = run_engine(&ctx, {"-i", longSrc, "-vcodec", "libx264", "-preset", "veryfast", "-acodec", "aac", "-y", out},
                            &log);
        });
        // Wait until the run makes progress, then cancel.
        while (transcode_progress(&ctx) < 1 && t.elapsed() < 20000 && rc == -100)
            QThread::msleep(5);
        QElapsedTimer c;
        c.start();
        transcode_cancel(&ctx);
        th.join();
        const qint64 cancelMs = c.elapsed();
        // A cancelled run must return 255, finish within one second, and log the quoted exit line.
        // The partial output must still probe as valid, with a duration between 0.5 and 11 of the
        // source's 12 seconds.
        QCOMPARE(int(rc), 255);
        QVERIFY2(cancelMs < 1000, QByteArray::number(cancelMs));
        QVERIFY(log.get().find("Exiting normally, received signal 1.") != std::string::npos);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QVERIFY2(f.duration > 0.5 && f.duration < 11.0, QByteArray::number(f.duration));
        // A stop requested before a run starts is ignored by that run.
        transcode_cancel(&ctx);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("after.wav")}), 0);
    }

    // Three rounds, each on a fresh context, cancelling at progress 1, 2 and 3. The cancel
    // latencies are collected and checked together at the end. The output's first stream must
    // still be H.264 and have a duration between 0.9 and 8 seconds.
    void cancelAt1080p()
    {
        // An H.264 job at 1080p on a source with real detail: the stop comes
        // back quickly and the output is finished and readable to its end.
        const QString hd = path("hd.mp4");
        ClipSpec s;
        s.width = 1920;
        s.height = 1080;
        s.seconds = 8;
        s.textured = true;
        s.video_codec = "libx264";
        QCOMPARE(QString::fromStdString(make_clip(hd.toStdString(), s)), QString());
        QList<qint64> latencies;
        // k also shifts the cancel point, so each round stops at a different place in the 8 s
        // clip.
        for (int k = 0; k < 3; k++) {
            TranscodeContext ctx;
            LogCapture log;
            const QString out = path(QString("hdcancel%1.mov").arg(k));
            std::atomic<int> rc{-100};
            QElapsedTimer t;
            t.start();
            std::thread th([&] {
                rc = run_engine(&ctx, {"-i", hd, "-vcodec", "libx264", "-preset", "veryfast", "-b:v", "8000k", "-acodec",
                                       "aac", "-b:a", "320k", "-y", out},
                                &log);
            });
            while (transcode_progress(&ctx) < 1 + k && t.elapsed() < 30000 && rc == -100)
                QThread::msleep(2);
            QElapsedTimer c;
            c.start();
            transcode_cancel(&ctx);
            th.join();
            latencies << c.elapsed();
            QCOMPARE(int(rc), 255);
            FileFacts f = probe_file(out.toStdString(), true);
            QVERIFY(f.ok);
            QCOMPARE(QString::fromStdString(f.streams.at(0).codec), QString("h264"));
            QVERIFY2(f.duration > 0.9 && f.duration < 8.0, QByteArray::number(f.duration));
        }
        // After sorting three values, at(1) is the median and last() the maximum. The median must
        // be under 500 ms and the worst under 1000 ms, each times slack.
        std::sort(latencies.begin(), latencies.end());
        qDebug() << "cancel latencies (ms):" << latencies;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        const qint64 slack = 3; // instrumented builds run several times slower
#else
        const qint64 slack = 1;
#endif
        QVERIFY2(latencies.at(1) < 500 * slack, QByteArray::number(latencies.at(1)));
        QVERIFY2(latencies.last() < 1000 * slack, QByteArray::number(latencies.last()));
    }

    // Polls progress every 10 ms while a 12 s job runs on another thread. Any drop against the
    // previous reading marks decreased. Any value below 0 or above 13 marks garbage, which allows
    // one above the source length. After the run, the progress value must equal the output
    // duration cut to whole seconds: a probed 12.04 s must read 12.
    void progressMonotonic()
    {
        TranscodeContext ctx;
        const QString out = path("progress.mkv");
        // done is set by the worker only after rc, so once the loop sees it true the final
        // progress value has been written.
        std::atomic<bool> done{false};
        std::atomic<int> rc{-100};
        std::thread th([&] {
            rc = run_engine(&ctx, {"-i", longSrc, "-vcodec", "mpeg2video", "-q", "4", "-acodec", "pcm_s16le", "-y", out});
            done = true;
        });
        int last = 0;
        bool decreased = false, garbage = false;
        QVector<int> seen;
        while (!done) {
            int p = transcode_progress(&ctx);
            if (p < last)
                decreased = true;
            if (p < 0 || p > 13)
                garbage = true;
            if (seen.isEmpty() || seen.last() != p)
                seen.append(p);
            last = p;
            QThread::msleep(10);
        }
        th.join();
        QCOMPARE(int(rc), 0);
        QVERIFY(!decreased);
        QVERIFY(!garbage);
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(transcode_progress(&ctx), int(f.duration));
        // The next run starts again from 0.
        std::atomic<int> first{-1};
        // A run that fails on a missing input must still reset progress to 0 rather than keep the
        // last run's 12.
        QCOMPARE(run_engine(&ctx, {"-i", path("nope.mp4"), "-y", path("x.mkv")}), 1);
        first = transcode_progress(&ctx);
        QCOMPARE(int(first), 0);
    }

    // Shows that separate contexts share no state. Each job first runs alone to give reference
    // outputs. Then, in three rounds, all four run at once on their own threads, contexts and
    // logs. Jobs marked deterministic must yield identical packet hashes to their serial run; the
    // H.264 job is compared only by stream count. No log may mention another job's output name, so
    // messages do not cross between runs.
    void concurrentRunsAreIndependent()
    {
        struct Job {
            QStringList args;
            QString out;
            bool deterministic;
        };
        const QVector<Job> jobs = {
            {{"-vcodec", "libx264", "-g", "10", "-preset", "ultrafast", "-crf", "20", "-pix_fmt", "yuv420p", "-acodec",
              "aac", "-b:a", "320000"},
             "c_h264.mp4", false},
            {{"-vcodec", "hap", "-format", "hap_q", "-chunks", "8", "-acodec", "pcm_s16le"}, "c_hap.mov", true},
            {{"-loglevel", "quiet", "-vcodec", "mpeg2video", "-q", "2", "-g", "10", "-acodec", "pcm_s16le"}, "c_m2.mov",
             true},
            {{"-vn", "-acodec", "pcm_s16le", "-ar", "48000"}, "c_audio.wav", true},
        };
        // Serial reference outputs.
        QVector<FileFacts> serial;
        for (const Job &j : jobs) {
            TranscodeContext ctx;
            QCOMPARE(run_engine(&ctx, QStringList{"-i", src} + j.args + QStringList{"-y", path("s_" + j.out)}), 0);
            serial.append(probe_file(path("s_" + j.out).toStdString(), true));
        }
        for (int round = 0; round < 3; round++) {
            // The vectors are sized before any thread starts and never resized, so the references
            // each thread takes to its own element stay valid until the joins.
            std::vector<TranscodeContext> ctxs(jobs.size());
            std::vector<LogCapture> logs(jobs.size());
            std::vector<int> rcs(jobs.size(), -100);
            std::vector<std::thread> threads;
            for (int i = 0; i < jobs.size(); i++) {
                // i is captured by value so that each thread keeps its own index. A capture by
                // reference would read the loop variable while the loop goes on changing it.
                threads.emplace_back([&, i] {
                    rcs[i] = run_engine(&ctxs[i], QStringList{"-i", src} + jobs[i].args + QStringList{"-y", path(jobs[i].out)},
                                        &logs[i]);
                });
            }
            for (auto &t : threads)
                t.join();
            for (int i = 0; i < jobs.size(); i++) {
                QCOMPARE(rcs[i], 0);
                FileFacts f = probe_file(path(jobs[i].out).toStdString(), true);
                QVERIFY(f.ok);
                QCOMPARE(f.streams.size(), serial[i].streams.size());
                if (jobs[i].deterministic)
                    QVERIFY2(f.packet_hashes == serial[i].packet_hashes, qPrintable(jobs[i].out));
                const std::string text = logs[i].get();
                for (int k = 0; k < jobs.size(); k++) {
                    if (k != i)
                        QVERIFY2(text.find(jobs[k].out.toStdString()) == std::string::npos, text.c_str());
                }
            }
            // The run with "-loglevel quiet" logged nothing; the others did.
            QVERIFY2(logs[2].get().empty(), logs[2].get().c_str());
            QVERIFY(!logs[1].get().empty());
        }
    }

    // A run that fails on an unknown encoder must release its inputs, output streams and filter
    // graphs, leaving those context pointers null. The next two runs then check that neither the
    // failure nor a quiet log level carries over. The closing compares are the values the
    // context's counters and flags must hold after a clean run.
    void contextReuse()
    {
        TranscodeContext ctx;
        LogCapture log;
        // A fatal stop, then a run that must start from clean state.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "nosuch", "-y", path("r1.mp4")}), 1);
        QVERIFY(ctx.input_files == nullptr);
        QVERIFY(ctx.output_streams == nullptr);
        QVERIFY(ctx.filtergraphs == nullptr);
        QCOMPARE(run_engine(&ctx, {"-loglevel", "quiet", "-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("r2.wav")}),
                 0);
        // The quiet log level of the last run does not carry over.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("r3.wav")}, &log), 0);
        QVERIFY(log.get().find("Stream mapping:") != std::string::npos);
        QCOMPARE(ctx.nb_frames_dup, 0);
        QCOMPARE(ctx.dup_warning, 1000);
        QCOMPARE(ctx.ffmpeg_exited, 1);
    }

    // Makes a PNG and a JPEG from the first frame, then rescales each one. PNG with rgba must stay
    // png/rgba at 160 wide. JPEG must come out as mjpeg in yuvj420p at 120 high. The log is shared
    // between the two rescale runs, so the failure text may include both.
    void stillImages()
    {
        // The still-image conversions of the jobs: png keeps alpha, jpg gets a
        // full-range format the JPEG encoder accepts by default.
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-frames:v", "1", "-y", path("still.png")}), 0);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-frames:v", "1", "-y", path("still.jpg")}), 0);
        QVERIFY2(run_engine(&ctx, {"-i", path("still.png"), "-pix_fmt", "rgba", "-vf", "scale=w=160:h=120", "-y",
                                   path("still_out.png")},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(path("still_out.png").toStdString());
        QCOMPARE(QString::fromStdString(f.streams.at(0).codec), QString("png"));
        QCOMPARE(QString::fromStdString(f.streams.at(0).pix_fmt), QString("rgba"));
        QCOMPARE(f.streams.at(0).width, 160);
        QVERIFY2(run_engine(&ctx, {"-i", path("still.jpg"), "-vf", "scale=w=160:h=120", "-y", path("still_out.jpg")}, &log) ==
                     0,
                 log.get().c_str());
        f = probe_file(path("still_out.jpg").toStdString());
        QCOMPARE(QString::fromStdString(f.streams.at(0).codec), QString("mjpeg"));
        QCOMPARE(QString::fromStdString(f.streams.at(0).pix_fmt), QString("yuvj420p"));
        QCOMPARE(f.streams.at(0).height, 120);
        // A format the encoder lacks is replaced by the closest one, with a warning.
        LogCapture warn;
        // Asks libx264 for rgba. The run must still succeed, and the log must show the quoted
        // auto-selection warning.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "libx264", "-preset", "ultrafast", "-pix_fmt", "rgba", "-frames:v",
                                   "3", "-an", "-y", path("x264rgba.mkv")},
                            &warn),
                 0);
        QVERIFY2(warn.get().find("Incompatible pixel format 'rgba' for codec 'libx264', auto-selecting format") !=
                     std::string::npos,
                 warn.get().c_str());
    }

    // "-d" must empty the log of its own run and set run_as_daemon. The next run without it must
    // log again and leave the flag at 0. The final call passes a raw argv, so the test can check
    // afterwards that the engine did not rewrite the caller's pointers, e.g. by dropping "-d" from
    // the vector.
    void daemonFlagSilencesOnlyItsRun()
    {
        TranscodeContext ctx;
        LogCapture quiet, loud;
        QCOMPARE(run_engine(&ctx, {"-d", "-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("d1.wav")}, &quiet), 0);
        QVERIFY2(quiet.get().empty(), quiet.get().c_str());
        QCOMPARE(ctx.run_as_daemon, 1);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vn", "-acodec", "pcm_s16le", "-y", path("d2.wav")}, &loud), 0);
        QVERIFY(loud.get().find("Stream mapping:") != std::string::npos);
        QCOMPARE(ctx.run_as_daemon, 0);
        // The caller's vector is left as it was.
        QByteArray a0("ffmpeg"), a1("-d"), a2("-version");
        char *argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
        // Set directly because run_engine is not used for this call; the do-nothing sink keeps the
        // version text out of the test output.
        ctx.log_sink = [](void *, int, const char *) {};
        QCOMPARE(transcode_main(3, argv, &ctx), 0);
        QCOMPARE(QByteArray(argv[1]), QByteArray("-d"));
        QCOMPARE(QByteArray(argv[2]), QByteArray("-version"));
    }

    // Runs on two separate contexts. The second run's "-vsync 0" together with "-r" must produce
    // the quoted warning.
    void vsyncIsPerRun()
    {
        // "-vsync vfr" in one run must not turn a later numeric value into a no-op.
        TranscodeContext a, b;
        QCOMPARE(run_engine(&a, {"-vsync", "vfr", "-i", src, "-vcodec", "mpeg2video", "-an", "-y", path("v1.mkv")}), 0);
        LogCapture log;
        QCOMPARE(run_engine(&b, {"-vsync", "0", "-i", src, "-vcodec", "mpeg2video", "-an", "-r", "25", "-y", path("v2.mkv")},
                            &log),
                 0);
        QVERIFY2(log.get().find("Using -vsync 0 and -r can produce invalid output files") != std::string::npos,
                 log.get().c_str());
    }

    // The generated 160x96 clip carries a 90-degree rotation. By default the output is turned
    // upright, giving 96 wide and 160 high. With "-autorotate 0" the stored 160 width is kept.
    void autorotate()
    {
        const QString rotated = path("rot.mp4");
        ClipSpec s;
        s.width = 160;
        s.height = 96;
        s.audio = false;
        s.rotation = 90;
        QCOMPARE(QString::fromStdString(make_clip(rotated.toStdString(), s)), QString());
        TranscodeContext ctx;
        QCOMPARE(run_engine(&ctx, {"-i", rotated, "-vcodec", "mpeg2video", "-y", path("rot_out.mkv")}), 0);
        FileFacts f = probe_file(path("rot_out.mkv").toStdString());
        QCOMPARE(f.streams.at(0).width, 96);
        QCOMPARE(f.streams.at(0).height, 160);
        QCOMPARE(run_engine(&ctx, {"-autorotate", "0", "-i", rotated, "-vcodec", "mpeg2video", "-y", path("rot_off.mkv")}),
                 0);
        f = probe_file(path("rot_off.mkv").toStdString());
        QCOMPARE(f.streams.at(0).width, 160);
    }

    // Output name, extra arguments, and the expected subtitle codec; an empty codec means the
    // output must have no subtitle stream.
    void subtitlesFollowTheVideo_data()
    {
        QTest::addColumn<QString>("out");
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("codec");
        QTest::newRow("mkv keeps ass") << "subs.mkv" << QStringList{} << "ass";
        QTest::newRow("mp4 has no default subtitle codec") << "subs.mp4" << QStringList{} << "";
        QTest::newRow("mp4 with mov_text") << "subs2.mp4" << QStringList{"-scodec", "mov_text"} << "mov_text";
        QTest::newRow("subtitles off") << "subs3.mkv" << QStringList{"-sn"} << "";
    }

    void subtitlesFollowTheVideo()
    {
        // A source with a text subtitle stream: automatic selection takes it when
        // the output format has a subtitle codec, and converts it.
        QFETCH(QString, out);
        QFETCH(QStringList, extra);
        QFETCH(QString, codec);
        // The subtitle source is made by the first row and reused by later rows; it is made only
        // if the file does not exist yet.
        const QString subsrc = path("subs_src.mkv");
        if (!QFile::exists(subsrc)) {
            ClipSpec s;
            s.subtitles = true;
            s.seconds = 3;
            QCOMPARE(QString::fromStdString(make_clip(subsrc.toStdString(), s)), QString());
        }
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, QStringList{"-i", subsrc, "-vcodec", "mpeg2video", "-acodec", "aac"} + extra +
                                      QStringList{"-y", path(out)},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(path(out).toStdString());
        QVERIFY(f.ok);
        // Video and audio always come first, so a subtitle stream, when present, is at index 2 and
        // the count is 3 instead of 2.
        QCOMPARE(int(f.streams.size()), codec.isEmpty() ? 2 : 3);
        if (!codec.isEmpty()) {
            QCOMPARE(QString::fromStdString(f.streams[2].type), QString("subtitle"));
            QCOMPARE(QString::fromStdString(f.streams[2].codec), codec);
            // mov fills the gaps between cues with empty samples.
            QVERIFY2(codec == "mov_text" ? f.streams[2].packets >= 3 : f.streams[2].packets == 3,
                     QByteArray::number(f.streams[2].packets));
        }
    }

    // Fraction of the source to corrupt, whether "-xerror" is given, and the return value the run
    // must give. The same 0.3 file succeeds without "-xerror" and fails with it.
    void decodeErrors_data()
    {
        QTest::addColumn<double>("corrupt");
        QTest::addColumn<bool>("xerror");
        QTest::addColumn<int>("result");
        QTest::newRow("mostly corrupt") << 0.9 << false << 69;
        QTest::newRow("some corrupt") << 0.3 << false << 0;
        QTest::newRow("some corrupt with -xerror") << 0.3 << true << 1;
        QTest::newRow("clean with -xerror") << 0.0 << true << 0;
    }

    void decodeErrors()
    {
        QFETCH(double, corrupt);
        QFETCH(bool, xerror);
        QFETCH(int, result);
        // Each fraction gets its own cached file named by percent: 0.3 gives corrupt_30.mkv and
        // 0.0 gives corrupt_0.mkv.
        const QString in = path(QString("corrupt_%1.mkv").arg(int(corrupt * 100)));
        if (!QFile::exists(in)) {
            ClipSpec s;
            s.audio = false;
            s.corrupt_fraction = corrupt;
            QCOMPARE(QString::fromStdString(make_clip(in.toStdString(), s)), QString());
        }
        QStringList args;
        if (xerror)
            args << "-xerror";
        // The null format with "-" as output decodes and encodes without writing a file, so only
        // decoding and the return value matter.
        args << "-i" << in << "-vcodec" << "mpeg2video" << "-f" << "null" << "-";
        TranscodeContext ctx;
        LogCapture log;
        int rc = run_engine(&ctx, args, &log);
        QVERIFY2(rc == result, (QByteArray::number(rc) + "\n" + log.get().c_str()).constData());
        if (corrupt > 0.5) {
            // Decoder messages come from codec threads too; they belong to this
            // run and follow its log level.
            QVERIFY(log.get().find("Error while decoding stream") != std::string::npos);
            LogCapture quiet;
            // The same job on the same context, now quiet, must give the same return value and an
            // empty log.
            QCOMPARE(run_engine(&ctx, QStringList{"-loglevel", "quiet"} + args, &quiet), result);
            QVERIFY2(quiet.get().empty(), quiet.get().c_str());
        }
    }

    // "-stream_loop 1" plays the input one extra time: the 2 s, 50-frame source gives about 4 s
    // and 100 packets.
    void streamLoop()
    {
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("loop.mkv");
        QVERIFY2(run_engine(&ctx, {"-stream_loop", "1", "-i", src, "-vcodec", "mpeg2video", "-acodec", "pcm_s16le", "-y", out},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QVERIFY2(qAbs(f.duration - 4.0) < 0.2, QByteArray::number(f.duration));
        QVERIFY2(qAbs(f.streams.at(0).packets - 100) <= 2, QByteArray::number(f.streams.at(0).packets));
    }

    // Each row gives a job, its output name and the expected results. frames is the expected
    // number of video packets, within one. rate 0 means there must be no audio stream. title is
    // the metadata title, empty when not set. For example, "-to 1.5" at 25 fps gives 37.5 frames,
    // written as 38, and "-frames:v 10" gives 10 / 25 = 0.4 s.
    void optionBreadth_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<double>("duration");
        QTest::addColumn<int>("frames"); // video packets, -1 = no video stream
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<QString>("title");
        QTest::newRow("-ss -t on input") << QStringList{"-ss", "0.5", "-i", "SRC", "-t", "1", "-vcodec", "mpeg2video",
                                                        "-acodec", "pcm_s16le"}
                                         << "o_sst.mov" << 1.0 << 25 << 320 << 44100 << 2 << "";
        QTest::newRow("-to on output") << QStringList{"-i", "SRC", "-to", "1.5", "-vcodec", "mpeg2video", "-acodec",
                                                      "pcm_s16le"}
                                       << "o_to.mov" << 1.5 << 38 << 320 << 44100 << 2 << "";
        // At "-r 30" the mov row expects 2 s × 30 = 60 packets, while the mkv row expects the
        // source's 50 unless "-vsync cfr" is given.
        QTest::newRow("-r 30 duplicates (cfr muxer)") << QStringList{"-i", "SRC", "-r", "30", "-vcodec", "mpeg2video", "-an"}
                                                      << "o_r30.mov" << 2.0 << 60 << 320 << 0 << 0 << "";
        QTest::newRow("-r 30 keeps frames (vfr muxer)") << QStringList{"-i", "SRC", "-r", "30", "-vcodec", "mpeg2video",
                                                                       "-an"}
                                                        << "o_r30.mkv" << 2.0 << 50 << 320 << 0 << 0 << "";
        QTest::newRow("-r 30 -vsync cfr") << QStringList{"-vsync", "cfr", "-i", "SRC", "-r", "30", "-vcodec", "mpeg2video",
                                                         "-an"}
                                          << "o_r30c.mkv" << 2.0 << 60 << 320 << 0 << 0 << "";
        QTest::newRow("-r 10 drops") << QStringList{"-i", "SRC", "-r", "10", "-vcodec", "mpeg2video", "-an"}
                                     << "o_r10.mkv" << 2.0 << 20 << 320 << 0 << 0 << "";
        QTest::newRow("-s") << QStringList{"-i", "SRC", "-s", "640x360", "-vcodec", "mpeg2video", "-an"} << "o_s.mkv"
                            << 2.0 << 50 << 640 << 0 << 0 << "";
        QTest::newRow("-ac -ar") << QStringList{"-i", "SRC", "-vn", "-ac", "1", "-ar", "22050", "-acodec", "pcm_s16le"}
                                 << "o_ac.wav" << 2.0 << -1 << 0 << 22050 << 1 << "";
        QTest::newRow("-metadata") << QStringList{"-i", "SRC", "-metadata", "title=x", "-vcodec", "copy", "-an"}
                                   << "o_meta.mkv" << 2.0 << 50 << 320 << 0 << 0 << "x";
        QTest::newRow("-map 0:a") << QStringList{"-i", "SRC", "-map", "0:a", "-acodec", "pcm_s16le"} << "o_map.mkv" << 2.0
                                  << -1 << 0 << 44100 << 2 << "";
        QTest::newRow("-frames:v") << QStringList{"-i", "SRC", "-frames:v", "10", "-vcodec", "mpeg2video", "-an"}
                                   << "o_fr.mkv" << 0.4 << 10 << 320 << 0 << 0 << "";
        QTest::newRow("-vf scale") << QStringList{"-i", "SRC", "-vf", "scale=w=160:h=120", "-vcodec", "mpeg2video", "-an"}
                                   << "o_vf.mkv" << 2.0 << 50 << 160 << 0 << 0 << "";
        QTest::newRow("-af volume") << QStringList{"-i", "SRC", "-vn", "-af", "volume=0.5", "-acodec", "pcm_s16le"}
                                    << "o_af.wav" << 2.0 << -1 << 0 << 44100 << 2 << "";
    }

    // Runs the job with "-y <out>", then checks duration within 0.12 s and the row's stream
    // expectations. If several streams of one kind existed, the last of each would be checked.
    void optionBreadth()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(double, duration);
        QFETCH(int, frames);
        QFETCH(int, width);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(QString, title);
        args.replaceInStrings("SRC", src);
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, args + QStringList{"-y", path(out)}, &log) == 0, log.get().c_str());
        FileFacts f = probe_file(path(out).toStdString());
        QVERIFY(f.ok);
        QVERIFY2(qAbs(f.duration - duration) < 0.12, QByteArray::number(f.duration));
        // The pointers point into f.streams, which is not changed after this, so they stay valid
        // until the end of the function.
        const StreamFacts *v = nullptr, *a = nullptr;
        for (const StreamFacts &s : f.streams) {
            if (s.type == "video")
                v = &s;
            if (s.type == "audio")
                a = &s;
        }
        if (frames < 0) {
            QVERIFY(!v);
        } else {
            QVERIFY(v);
            QVERIFY2(qAbs(v->packets - frames) <= 1, QByteArray::number(v->packets));
            QCOMPARE(v->width, width);
        }
        if (rate) {
            QVERIFY(a);
            QCOMPARE(a->sample_rate, rate);
            QCOMPARE(a->channels, channels);
        } else {
            QVERIFY(!a);
        }
        QCOMPARE(QString::fromStdString(f.title), title);
    }

    // Writes a one-line scale filter to a file and passes it with "-filter_script:v"; the output
    // must be 96x64. A missing script must fail with 1. Because the log is shared, the second
    // search runs over both runs' messages.
    void filterScript()
    {
        const QString script = path("scale.txt");
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("scale=w=96:h=64");
        }
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, {"-i", src, "-filter_script:v", script, "-vcodec", "mpeg2video", "-an", "-y",
                                   path("script.mkv")},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(path("script.mkv").toStdString());
        QCOMPARE(f.streams.at(0).width, 96);
        QCOMPARE(f.streams.at(0).height, 64);
        QCOMPARE(run_engine(&ctx, {"-i", src, "-filter_script:v", path("none.txt"), "-vcodec", "mpeg2video", "-an", "-y",
                                   path("script2.mkv")},
                            &log),
                 1);
        QVERIFY(log.get().find("Error opening file") != std::string::npos);
    }

    // Copied video keeps the input's tags, so the probe counts more than one. With "-map_metadata
    // -1" only a single tag may remain.
    void metadataMapDropsTags()
    {
        TranscodeContext ctx;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "copy", "-an", "-y", path("mm1.mkv")}), 0);
        QVERIFY(probe_file(path("mm1.mkv").toStdString()).metadata_count > 1); // copied from the input
        QCOMPARE(run_engine(&ctx, {"-i", src, "-map_metadata", "-1", "-vcodec", "copy", "-an", "-y", path("mm2.mkv")}), 0);
        // Only the muxer's own "encoder" tag remains.
        QCOMPARE(probe_file(path("mm2.mkv").toStdString()).metadata_count, 1);
    }

    // keys lists the indices of the key packets expected in the 50-frame output. Times map to the
    // first frame at or after them at 25 fps: 0.5 s falls between frames 12 and 13, so 13, and 1.2
    // s gives 30. "n_forced*0.55" forces at t ≥ 0, 0.55, 1.10, 1.65, i.e. frames 0, 14 (0.56 s),
    // 28 and 42. The prev_forced_t row forces at 0, then 19 (0.76 s), then 38 (1.52 s ≥ 0.76 +
    // 0.75).
    void forceKeyFrames_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("time list") << "SRC" << "0.5,1.2" << QList<int>{0, 13, 30};
        QTest::newRow("expr over n") << "SRC" << "expr:eq(mod(n,7),0)" << QList<int>{0, 7, 14, 21, 28, 35, 42, 49};
        QTest::newRow("expr over t and n_forced") << "SRC" << "expr:gte(t,n_forced*0.55)" << QList<int>{0, 14, 28, 42};
        QTest::newRow("expr over prev_forced_n") << "SRC" << "expr:if(isnan(prev_forced_n),1,gte(n,prev_forced_n+10))"
                                                 << QList<int>{0, 10, 20, 30, 40};
        QTest::newRow("expr over prev_forced_t") << "SRC" << "expr:if(isnan(prev_forced_t),1,gte(t-prev_forced_t,0.75))"
                                                 << QList<int>{0, 19, 38};
        QTest::newRow("source key frames") << "GOP7" << "source" << QList<int>{0, 7, 14, 21, 28, 35, 42, 49};
        QTest::newRow("chapters without chapters") << "SRC" << "chapters-0.1" << QList<int>{0};
    }

    // The GOP of 300 is longer than the 50 frames, and the scene-change threshold is very high, so
    // only the forced key frames should show up as keys. The debug log level makes the per-frame
    // forcing messages visible.
    void forceKeyFrames()
    {
        QFETCH(QString, source);
        QFETCH(QString, value);
        QFETCH(QList<int>, keys);
        QString in = src;
        // For the "source" mode, the generated clip's own key packets must match the row first, so
        // a failure points at the clip rather than the forcing.
        if (source == "GOP7") {
            in = path("gop7.mp4");
            if (!QFile::exists(in)) {
                ClipSpec g;
                g.audio = false;
                g.gop = 7;
                QCOMPARE(QString::fromStdString(make_clip(in.toStdString(), g)), QString());
            }
            FileFacts gf = probe_file(in.toStdString());
            QCOMPARE(QList<int>(gf.streams.at(0).key_packets.begin(), gf.streams.at(0).key_packets.end()), keys);
        }
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("fkf.mkv");
        QVERIFY2(run_engine(&ctx, {"-loglevel", "debug", "-i", in, "-an", "-vcodec", "mpeg2video", "-g", "300",
                                   "-sc_threshold", "1000000000", "-force_key_frames", value, "-y", out},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(f.streams.at(0).packets, 50);
        const std::vector<int> &k = f.streams.at(0).key_packets;
        QCOMPARE(QList<int>(k.begin(), k.end()), keys);
        // Every forced frame after the first is reported.
        int forcedLines = 0;
        // After each match the search starts one character further on, so each occurrence is
        // counted once.
        for (size_t p = 0; (p = log.get().find("Forced keyframe at time", p)) != std::string::npos; p++)
            forcedLines++;
        // At least one line for each forced key frame other than frame 0 must appear.
        QVERIFY2(forcedLines >= keys.size() - 1, QByteArray::number(forcedLines));
    }

    // A malformed expression must stop the run with 1 and quote the expression text after the
    // "expr:" prefix.
    void forceKeyFramesBadExpression()
    {
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-force_key_frames", "expr:gte(t,,",
                                   "-y", path("fkbad.mkv")},
                            &log),
                 1);
        QVERIFY(log.get().find("Invalid force_key_frames expression 'gte(t,,'") != std::string::npos);
    }

    void videoStatistics_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("version 2") << 2;
        QTest::newRow("version 1") << 1;
    }

    void videoStatistics()
    {
        QFETCH(int, version);
        TranscodeContext ctx;
        LogCapture log;
        const QString stats = path(QString("vstats%1.log").arg(version));
        const QString out = path("vstats.mkv");
        QVERIFY2(run_engine(&ctx, {"-i", src, "-vcodec", "mpeg2video", "-g", "12", "-acodec", "pcm_s16le",
                                   "-vstats_file", stats, "-vstats_version", QString::number(version), "-y", out},
                            &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        const StreamFacts &v = f.streams.at(0);
        QCOMPARE(QString::fromStdString(v.type), QString("video"));
        QFile file(stats);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), v.packets);
        const QRegularExpression re(
            version >= 2 ? "^out= +0 st= +0 frame= +(\\d+) q= +([\\d.]+) f_size= +(\\d+) s_size= +(\\d+)kB "
                           "time= (\\d+\\.\\d{3}) br= +([\\d.]+)kbits/s avg_br= +([\\d.]+)kbits/s type= ([IPB])$"
                         : "^frame= +(\\d+) q= +([\\d.]+) f_size= +(\\d+) s_size= +(\\d+)kB "
                           "time= (\\d+\\.\\d{3}) br= +([\\d.]+)kbits/s avg_br= +([\\d.]+)kbits/s type= ([IPB])$");
        qint64 bytes = 0;
        int lastFrame = 0, intra = 0;
        double lastTime = 0;
        for (const QString &l : lines) {
            QRegularExpressionMatch m = re.match(l);
            QVERIFY2(m.hasMatch(), qPrintable(l));
            const int frame = m.captured(1).toInt();
            QVERIFY2(frame >= lastFrame, qPrintable(l));
            lastFrame = frame;
            const int size = m.captured(3).toInt();
            bytes += size;
            // s_size counts the bytes written so far, this frame included.
            QVERIFY2(qAbs(m.captured(4).toDouble() - bytes / 1024.0) <= 1.0, qPrintable(l));
            // br is the frame size at 25 frames per second.
            QVERIFY2(qAbs(m.captured(6).toDouble() - size * 8 * 25 / 1000.0) < 0.1, qPrintable(l));
            const double time = m.captured(5).toDouble();
            // Times must not fall, and even the first must be at least 0.01.
            QVERIFY2(time >= lastTime && time >= 0.01, qPrintable(l));
            lastTime = time;
            intra += m.captured(8) == "I";
        }
        QCOMPARE(bytes, v.bytes);
        QCOMPARE(lastFrame, v.packets);
        QCOMPARE(intra, int(v.key_packets.size()));
        QVERIFY(lines.first().endsWith("type= I"));
    }

    // A statistics path in a missing directory must fail the run with 1 and log the open error.
    // The next run without "-vstats_file" must then succeed.
    void videoStatisticsUnwritable()
    {
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-vstats_file",
                                   path("no/such/dir/vstats.log"), "-y", path("vstats_bad.mkv")},
                            &log),
                 1);
        QVERIFY2(log.get().find("fopen: No such file or directory") != std::string::npos, log.get().c_str());
        // The statistics file name of that run does not reach the next one.
        QCOMPARE(run_engine(&ctx, {"-i", src, "-an", "-vcodec", "mpeg2video", "-y", path("vstats_next.mkv")}), 0);
    }

    // Whether the video keys should appear in each block, and whether duplicated frames are
    // expected. Taking the 25 fps source to 40 fps with "-vsync cfr" forces duplicates.
    void progressBlocks_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("dups");
        QTest::newRow("video and audio") << QStringList{"-i", "LONG", "-vcodec", "mpeg2video", "-acodec", "pcm_s16le"}
                                         << true << false;
        QTest::newRow("duplicated frames") << QStringList{"-vsync", "cfr", "-i", "SRC", "-r", "40", "-vcodec",
                                                          "mpeg2video", "-an"}
                                           << true << true;
        QTest::newRow("audio only") << QStringList{"-i", "SRC", "-vn", "-acodec", "pcm_s16le"} << false << false;
    }

    // Writes progress blocks to a file while "-nostats" is given. Each block must hold the
    // expected keys in order: twelve with video, nine without. So the line count must be a whole
    // multiple, e.g. 36 lines make three video blocks. Each block's progress reads "continue",
    // except the last, which reads "end".
    void progressBlocks()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, video);
        QFETCH(bool, dups);
        args.replaceInStrings("LONG", longSrc);
        args.replaceInStrings("SRC", src);
        const QString prog = path("progress.txt");
        const QString out = path(video ? "prog.mkv" : "prog.wav");
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, QStringList{"-progress", "file:" + prog, "-nostats"} + args + QStringList{"-y", out},
                            &log) == 0,
                 log.get().c_str());
        QFile file(prog);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QStringList expectedKeys;
        if (video)
            expectedKeys << "frame" << "fps" << "stream_0_0_q";
        expectedKeys << "bitrate" << "total_size" << "out_time_us" << "out_time_ms" << "out_time" << "dup_frames"
                     << "drop_frames" << "speed" << "progress";
        QCOMPARE(lines.size() % expectedKeys.size(), 0);
        const int blocks = lines.size() / expectedKeys.size();
        QVERIFY(blocks >= 1);
        qint64 lastUs = -1;
        QMap<QString, QString> last;
        for (int b = 0; b < blocks; b++) {
            QMap<QString, QString> kv;
            for (int i = 0; i < expectedKeys.size(); i++) {
                const QString l = lines.at(b * expectedKeys.size() + i);
                const int eq = l.indexOf('=');
                QCOMPARE(l.left(eq), expectedKeys.at(i));
                kv[l.left(eq)] = l.mid(eq + 1);
            }
            QCOMPARE(kv["progress"], QString(b == blocks - 1 ? "end" : "continue"));
            // Both keys must carry the same microsecond value.
            QCOMPARE(kv["out_time_us"], kv["out_time_ms"]);
            const qint64 us = kv["out_time_us"].toLongLong();
            QVERIFY(us >= lastUs);
            lastUs = us;
            // Rebuilds HH:MM:SS.micro from microseconds: 3723000004 gives 01:02:03.000004.
            const QString t = QString("%1:%2:%3.%4")
                                  .arg(us / 3600000000LL, 2, 10, QChar('0'))
                                  .arg(us / 60000000LL % 60, 2, 10, QChar('0'))
                                  .arg(us / 1000000LL % 60, 2, 10, QChar('0'))
                                  .arg(us % 1000000LL, 6, 10, QChar('0'));
            QCOMPARE(kv["out_time"], t);
            QVERIFY2(QRegularExpression("^ *[\\d.]+kbits/s$").match(kv["bitrate"]).hasMatch(), qPrintable(kv["bitrate"]));
            QVERIFY2(QRegularExpression("^ *[\\d.e+]+x$").match(kv["speed"]).hasMatch(), qPrintable(kv["speed"]));
            last = kv;
        }
        // The last block's total_size must equal the finished file's size, and its out_time must
        // be within 0.1 s of the probed duration.
        QCOMPARE(last["total_size"].toLongLong(), QFileInfo(out).size());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY2(qAbs(last["out_time_us"].toLongLong() / 1e6 - f.duration) < 0.1, qPrintable(last["out_time_us"]));
        if (video) {
            QCOMPARE(last["frame"].toInt(), f.streams.at(0).packets);
            QVERIFY(last["stream_0_0_q"].toDouble() > 0);
        }
        // The dup count of the block is the one of the status line.
        QCOMPARE(last["dup_frames"].toInt() > 0, dups);
        if (dups) {
            QVERIFY2(log.get().find("dup=" + last["dup_frames"].toStdString() + " ") != std::string::npos,
                     log.get().c_str());
        }
    }

    void sdpForRtpOutputs_data()
    {
        QTest::addColumn<bool>("rtp");
        QTest::newRow("two rtp outputs") << true;
        QTest::newRow("no rtp output") << false;
    }

    // Two UDP sockets are bound to loopback on port 0, so the kernel picks free ports, which
    // getsockname then reads back. Because run_engine blocks until the run ends, the packets wait
    // in the receive buffers and are drained afterwards without blocking. Each socket is closed
    // before any check, so a failing check does not leave it open.
    void sdpForRtpOutputs()
    {
        QFETCH(bool, rtp);
        // Two local receivers so that the packets have somewhere to go.
        int socks[2];
        int ports[2];
        for (int i = 0; i < 2; i++) {
            socks[i] = socket(AF_INET, SOCK_DGRAM, 0);
            QVERIFY(socks[i] >= 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = 0;
            QCOMPARE(bind(socks[i], (sockaddr *)&a, sizeof(a)), 0);
            socklen_t len = sizeof(a);
            QCOMPARE(getsockname(socks[i], (sockaddr *)&a, &len), 0);
            ports[i] = ntohs(a.sin_port);
            // 4 << 20 is 4194304 bytes, so the whole run's datagrams can wait unread until the
            // drain. The result of setsockopt is not checked.
            int big = 4 << 20;
            setsockopt(socks[i], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
        }
        const QString sdp = path(rtp ? "out.sdp" : "none.sdp");
        QFile::remove(sdp);
        // In the RTP row, each "-f rtp" output gets its own port. Without RTP outputs the SDP file
        // must not be created at all.
        QStringList args{"-i", src, "-sdp_file", sdp};
        if (rtp) {
            args << "-an" << "-vcodec" << "mpeg2video" << "-f" << "rtp"
                 << QString("rtp://127.0.0.1:%1").arg(ports[0]) << "-vn" << "-acodec" << "pcm_mulaw" << "-ar" << "8000"
                 << "-ac" << "1" << "-f" << "rtp" << QString("rtp://127.0.0.1:%1").arg(ports[1]);
        } else {
            args << "-vcodec" << "mpeg2video" << "-acodec" << "pcm_s16le" << "-y" << path("nosdp.mkv");
        }
        TranscodeContext ctx;
        LogCapture log;
        const int rc = run_engine(&ctx, args, &log);
        int received[2] = {0, 0};
        char buf[65536];
        for (int i = 0; i < 2; i++) {
            while (recv(socks[i], buf, sizeof(buf), MSG_DONTWAIT) > 0)
                received[i]++;
            close(socks[i]);
        }
        QVERIFY2(rc == 0, log.get().c_str());
        if (!rtp) {
            QVERIFY(!QFile::exists(sdp));
            return;
        }
        QVERIFY(received[0] > 0 && received[1] > 0);
        QFile file(sdp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 4);
        // The file starts with an "SDP:" line, then a v=0 description. It holds a loopback
        // connection line and one media line per output with the row's port and payload type.
        QCOMPARE(lines.at(0), QString("SDP:"));
        QCOMPARE(lines.at(1), QString("v=0"));
        QVERIFY2(lines.contains("c=IN IP4 127.0.0.1"), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QString("m=video %1 RTP/AVP 32").arg(ports[0])), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QString("m=audio %1 RTP/AVP 0").arg(ports[1])), qPrintable(lines.join('|')));
        // The video description comes first, as the outputs were given.
        QVERIFY(lines.indexOf(QRegularExpression("^m=video.*")) < lines.indexOf(QRegularExpression("^m=audio.*")));
    }

    // Codec options given to copied streams. "+nonsense" must be refused with the quoted stream
    // index: 0:0 for video, 0:1 for audio. A ":s" specifier matches no stream in this source, so
    // its bad value is never checked and the run succeeds.
    void copiedStreamOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("flags accepted") << QStringList{"-c", "copy", "-flags", "+bitexact"} << 0 << "";
        QTest::newRow("flags with matching specifier") << QStringList{"-c", "copy", "-flags:v", "+global_header"} << 0
                                                       << "";
        QTest::newRow("bad flags refused")
            << QStringList{"-c", "copy", "-flags", "+nonsense"} << 1
            << "Invalid value '+nonsense' for option 'flags' of output stream 0:0";
        QTest::newRow("bad flags on the audio stream") << QStringList{"-c", "copy", "-flags:a", "+nonsense"} << 1
                                                       << "for option 'flags' of output stream 0:1";
        QTest::newRow("specifier matching no stream") << QStringList{"-c", "copy", "-flags:s", "+nonsense"} << 0 << "";
        QTest::newRow("copypriorss takes a value") << QStringList{"-c", "copy", "-copypriorss:v", "1"} << 0 << "";
    }

    void copiedStreamOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(QString, message);
        TranscodeContext ctx;
        LogCapture log;
        QCOMPARE(run_engine(&ctx, QStringList{"-i", src} + args + QStringList{"-y", path("copyopts.mkv")}, &log), result);
        if (!message.isEmpty())
            QVERIFY2(log.get().find(message.toStdString()) != std::string::npos, log.get().c_str());
    }

    // The expected disposition flags of the video and audio output streams. A copy keeps the
    // source's default flag. "+forced" adds to it. A bare list replaces the flags of an encoded
    // stream. An unknown name fails the run, and its flag columns are unused.
    void outputDisposition_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("video");
        QTest::addColumn<int>("audio");
        const int def = AV_DISPOSITION_DEFAULT;
        QTest::newRow("copy keeps the source's") << QStringList{"-c", "copy"} << 0 << def << def;
        QTest::newRow("copy, audio cleared") << QStringList{"-c", "copy", "-disposition:a", "0"} << 0 << def << 0;
        QTest::newRow("copy, flags added") << QStringList{"-c", "copy", "-disposition:v", "+forced"} << 0
                                           << (def | AV_DISPOSITION_FORCED) << def;
        QTest::newRow("encoded, flags replaced")
            << QStringList{"-vcodec", "mpeg2video", "-acodec", "pcm_s16le", "-disposition:a", "comment+hearing_impaired"}
            << 0 << def << (AV_DISPOSITION_COMMENT | AV_DISPOSITION_HEARING_IMPAIRED);
        QTest::newRow("unknown name") << QStringList{"-c", "copy", "-disposition:a", "nosuch"} << 1 << 0 << 0;
    }

    void outputDisposition()
    {
        QFETCH(QStringList, args);
        QFETCH(int, result);
        QFETCH(int, video);
        QFETCH(int, audio);
        TranscodeContext ctx;
        LogCapture log;
        const QString out = path("disp.mkv");
        QCOMPARE(run_engine(&ctx, QStringList{"-i", src} + args + QStringList{"-y", out}, &log), result);
        if (result) {
            QVERIFY2(log.get().find("Invalid disposition 'nosuch'") != std::string::npos, log.get().c_str());
            return;
        }
        FileFacts f = probe_file(out.toStdString());
        QCOMPARE(int(f.streams.size()), 2);
        // Only the low 16 bits of the probed disposition are compared with the row.
        QCOMPARE(f.streams.at(0).disposition & 0xffff, video);
        QCOMPARE(f.streams.at(1).disposition & 0xffff, audio);
    }

    // "-t 1" must give an output of about one second, and "-frames:v 7" exactly seven video
    // packets.
    void trimAndFrames()
    {
        TranscodeContext ctx;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-t", "1", "-vcodec", "mpeg2video", "-acodec", "pcm_s16le", "-y",
                                   path("t1.mov")}),
                 0);
        FileFacts f = probe_file(path("t1.mov").toStdString());
        QVERIFY2(qAbs(f.duration - 1.0) < 0.1, QByteArray::number(f.duration));
        QCOMPARE(run_engine(&ctx, {"-i", src, "-frames:v", "7", "-an", "-vcodec", "mpeg2video", "-y", path("f7.mkv")}), 0);
        f = probe_file(path("f7.mkv").toStdString());
        QCOMPARE(f.streams.at(0).packets, 7);
    }
};

// Supplies main with a QCoreApplication and runs every private slot as a test, with no GUI.
QTEST_GUILESS_MAIN(TestLibTranscode)
#include "tst_libtranscode.moc"
