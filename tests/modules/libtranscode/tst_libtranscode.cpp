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

#include <atomic>
#include <mutex>
#include <thread>

namespace {

struct LogCapture {
    std::mutex lock;
    std::string text;
    static void sink(void *opaque, int, const char *line)
    {
        auto *self = static_cast<LogCapture *>(opaque);
        std::lock_guard<std::mutex> g(self->lock);
        self->text += line;
    }
    std::string get()
    {
        std::lock_guard<std::mutex> g(lock);
        return text;
    }
};

int run_engine(TranscodeContext *ctx, const QStringList &args, LogCapture *log = nullptr)
{
    std::vector<QByteArray> storage;
    storage.push_back("ffmpeg");
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &b : storage)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    if (log) {
        ctx->log_sink = &LogCapture::sink;
        ctx->log_opaque = log;
    } else {
        ctx->log_sink = [](void *, int, const char *) {};
        ctx->log_opaque = nullptr;
    }
    return transcode_main((int)storage.size(), argv.data(), ctx);
}

} // namespace

Q_DECLARE_METATYPE(std::string)

class TestLibTranscode : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    QString src;      // 2 s 320x240 mpeg4 + stereo aac 44.1 kHz
    QString longSrc;  // 12 s 640x360 mpeg4 + aac
    QString audioSrc; // 2 s wav, mono 48 kHz

    QString path(const QString &name) const { return dir.filePath(name); }

private slots:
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

    void nullContext()
    {
        char arg0[] = "ffmpeg";
        char *argv[] = {arg0, nullptr};
        QCOMPARE(transcode_main(1, argv, nullptr), -1);
        QCOMPARE(transcode_progress(nullptr), 0);
        transcode_cancel(nullptr); // must not crash
        QCOMPARE(transcode_context_init(nullptr), -1);
    }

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
            int targets = (po->run_offset != SIZE_MAX) + (po->file_offset != SIZE_MAX) + (po->handler != nullptr);
            QVERIFY2(targets == 1, po->name);
            if (po->flags & (FILE_FIELD | PER_STREAM))
                QVERIFY2(po->file_offset != SIZE_MAX, po->name);
        }
        // Look-up compares the name up to the first ':'.
        QCOMPARE(QString(find_option_entry("b:v")->name), QString("b"));
        QCOMPARE(QString(find_option_entry("profile:v")->name), QString("profile"));
        QVERIFY(find_option_entry("bx")->name == nullptr);
        QVERIFY(find_option_entry("hide_banner")->name != nullptr);
    }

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
                if (vcodec != "mpeg4" && f.format.find("mpeg") == std::string::npos)
                    QCOMPARE(QString::fromStdString(s.encoder_tag).left(5), QString("Lavc5"));
            } else if (s.type == "audio") {
                na++;
                QCOMPARE(QString::fromStdString(s.codec), acodec);
                QCOMPARE(s.sample_rate, rate);
                QCOMPARE(s.channels, channels);
                QVERIFY2(qAbs(s.duration - 2.0) < 0.1 || s.duration == 0, QByteArray::number(s.duration));
            }
        }
        QCOMPARE(nv, vcodec.isEmpty() ? 0 : 1);
        QCOMPARE(na, acodec.isEmpty() ? 0 : 1);
        QVERIFY2(qAbs(f.duration - 2.0) < 0.15, QByteArray::number(f.duration));
        if (vcodec == "h264" && args.contains("baseline"))
            QCOMPARE(probe_file(o.toStdString()).streams[0].profile, 578); // constrained baseline
        QVERIFY(log.get().find("Stream mapping:") != std::string::npos);
    }

    void errorCases_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("message");
        const QString out = path("err.mp4");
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
        QTest::newRow("unused encoder option") << QStringList{"-i", "SRC", "-vn", "-acodec", "aac", "-crf", "20", "-y",
                                                              path("unused.m4a")}
                                               << 0 << "has not been used for any stream";
        QTest::newRow("fraction for int") << QStringList{"-i", "SRC", "-ar", "44.1", "-y", out} << 1
                                          << "Expected int64 for ar but found 44.1";
        QTest::newRow("unrecognized") << QStringList{"-foo", "-i", "SRC", "-y", out} << 1 << "Unrecognized option 'foo'";
        QTest::newRow("input option on output") << QStringList{"-i", "SRC", "-itsoffset", "1", out} << 1
                                                << "cannot be applied to output url";
        QTest::newRow("missing -i argument") << QStringList{"-i"} << 1 << "Missing argument for option 'i'";
        QTest::newRow("unsupported rate") << QStringList{"-i", "SRC", "-vn", "-acodec", "mp3", "-ar", "96000", "-y",
                                                         path("r.mp3")}
                                          << 1 << "Error while opening encoder";
        QTest::newRow("no streams") << QStringList{"-i", "SRC", "-vn", "-an", "-y", out} << 1
                                    << "does not contain any stream";
        QTest::newRow("empty after seek") << QStringList{"-ss", "1000", "-i", "SRC", "-vn", "-acodec", "pcm_s16le", "-y",
                                                         path("empty.wav")}
                                          << 0 << "Output file is empty, nothing was encoded";
        QTest::newRow("write failure") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-f", "mov", "-y", "/dev/full"}
                                       << 1 << "Conversion failed!";
        QString matrix = "16";
        for (int i = 1; i < 64; i++)
            matrix += ",16";
        QTest::newRow("matrices and rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", matrix,
                                                                 "-chroma_intra_matrix", matrix, "-inter_matrix", matrix,
                                                                 "-rc_override", "0,10,2/11,20,-50", "-an", "-y",
                                                                 path("mat.mkv")}
                                                  << 0 << "";
        QTest::newRow("short matrix") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-intra_matrix", "1,2,3", "-y",
                                                     out}
                                      << 1 << "Syntax error in matrix \"1,2,3\" at coeff 2";
        QTest::newRow("bad rc override") << QStringList{"-i", "SRC", "-vcodec", "mpeg2video", "-rc_override", "1,2", "-y",
                                                        out}
                                         << 1 << "error parsing rc_override";
        QTest::newRow("informational") << QStringList{"-version"} << 0 << "";
        QTest::newRow("hide_banner accepted") << QStringList{"-hide_banner", "-i", "SRC", "-vn", "-acodec", "pcm_s16le",
                                                             "-y", path("hb.wav")}
                                              << 0 << "Stream mapping";
        QTest::newRow("short tag") << QStringList{"-i", "SRC", "-vcodec", "copy", "-an", "-tag:v", "XV", "-strict", "-1", "-y",
                                                  path("tag.avi")}
                                   << 0 << "";
    }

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

    void progressMonotonic()
    {
        TranscodeContext ctx;
        const QString out = path("progress.mkv");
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
        QCOMPARE(run_engine(&ctx, {"-i", path("nope.mp4"), "-y", path("x.mkv")}), 1);
        first = transcode_progress(&ctx);
        QCOMPARE(int(first), 0);
    }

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
            std::vector<TranscodeContext> ctxs(jobs.size());
            std::vector<LogCapture> logs(jobs.size());
            std::vector<int> rcs(jobs.size(), -100);
            std::vector<std::thread> threads;
            for (int i = 0; i < jobs.size(); i++) {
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
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "libx264", "-preset", "ultrafast", "-pix_fmt", "rgba", "-frames:v",
                                   "3", "-an", "-y", path("x264rgba.mkv")},
                            &warn),
                 0);
        QVERIFY2(warn.get().find("Incompatible pixel format 'rgba' for codec 'libx264', auto-selecting format") !=
                     std::string::npos,
                 warn.get().c_str());
    }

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
        ctx.log_sink = [](void *, int, const char *) {};
        QCOMPARE(transcode_main(3, argv, &ctx), 0);
        QCOMPARE(QByteArray(argv[1]), QByteArray("-d"));
        QCOMPARE(QByteArray(argv[2]), QByteArray("-version"));
    }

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
        QCOMPARE(int(f.streams.size()), codec.isEmpty() ? 2 : 3);
        if (!codec.isEmpty()) {
            QCOMPARE(QString::fromStdString(f.streams[2].type), QString("subtitle"));
            QCOMPARE(QString::fromStdString(f.streams[2].codec), codec);
            // mov fills the gaps between cues with empty samples.
            QVERIFY2(codec == "mov_text" ? f.streams[2].packets >= 3 : f.streams[2].packets == 3,
                     QByteArray::number(f.streams[2].packets));
        }
    }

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
            QCOMPARE(run_engine(&ctx, QStringList{"-loglevel", "quiet"} + args, &quiet), result);
            QVERIFY2(quiet.get().empty(), quiet.get().c_str());
        }
    }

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

    void metadataMapDropsTags()
    {
        TranscodeContext ctx;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "copy", "-an", "-y", path("mm1.mkv")}), 0);
        QVERIFY(probe_file(path("mm1.mkv").toStdString()).metadata_count > 1); // copied from the input
        QCOMPARE(run_engine(&ctx, {"-i", src, "-map_metadata", "-1", "-vcodec", "copy", "-an", "-y", path("mm2.mkv")}), 0);
        // Only the muxer's own "encoder" tag remains.
        QCOMPARE(probe_file(path("mm2.mkv").toStdString()).metadata_count, 1);
    }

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

QTEST_GUILESS_MAIN(TestLibTranscode)
#include "tst_libtranscode.moc"
