// Tests of the transcoding engine's subtitle paths (text conversion, bitmap
// subtitles burned into the picture, held subtitle durations) and of two-pass
// encoding. Every output is read back with the libraries.
#include "tests/modules/libtranscode/enginetest.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QDir>

namespace {

// What subtitle_packets reads back from one file: the stream's codec name, one duration in
// milliseconds per kept packet, and the payloads of all kept packets joined in file order.
struct SubtitlePackets {
    QString codec;
    QList<int> durations_ms;
    QByteArray text; // all packet payloads
};

// Opens the file, picks the best subtitle stream and reads every packet. Returns an empty result
// (empty codec, no durations) if the file cannot be opened or has no subtitle stream.
SubtitlePackets subtitle_packets(const QString &file)
{
    SubtitlePackets r;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return r;
    avformat_find_stream_info(ic, nullptr);
    int si = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    if (si >= 0) {
        AVStream *st = ic->streams[si];
        r.codec = avcodec_get_name(st->codecpar->codec_id);
        AVPacket *pkt = av_packet_alloc();
        while (av_read_frame(ic, pkt) >= 0) {
            // Packets of two bytes or fewer are skipped, so they add neither a duration nor text.
            if (pkt->stream_index == si && pkt->size > 2) {
                // Converts the duration from the stream's time base to milliseconds; with a
                // 1/90000 time base, 72000 ticks become 800.
                r.durations_ms << (int)av_rescale_q(pkt->duration, st->time_base, AVRational{1, 1000});
                r.text.append((const char *)pkt->data, pkt->size);
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
    }
    avformat_close_input(&ic);
    return r;
}

// Luma of one pixel of the n-th decoded picture of the first video stream
// (-1 on failure).
int luma_at(const QString &file, int n, int x, int y)
{
    int value = -1;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return value;
    // Nothing is decoded unless stream probing succeeds, so value stays -1.
    if (avformat_find_stream_info(ic, nullptr) >= 0) {
        int si = av_find_best_stream(ic, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec *dec = si >= 0 ? avcodec_find_decoder(ic->streams[si]->codecpar->codec_id) : nullptr;
        AVCodecContext *dc = dec ? avcodec_alloc_context3(dec) : nullptr;
        // If any decoder setup step fails, no frame is read and -1 is returned.
        if (dc && avcodec_parameters_to_context(dc, ic->streams[si]->codecpar) >= 0 &&
            avcodec_open2(dc, dec, nullptr) >= 0) {
            AVPacket *pkt = av_packet_alloc();
            AVFrame *frame = av_frame_alloc();
            int seen = 0;
            bool draining = false;
            // Feeds packets until the file ends, then sends a null packet once to start draining.
            // Frames already inside the decoder still come out after that.
            while (value < 0) {
                if (!draining) {
                    int ret = av_read_frame(ic, pkt);
                    if (ret < 0) {
                        draining = true;
                        avcodec_send_packet(dc, nullptr);
                    } else if (pkt->stream_index == si) {
                        avcodec_send_packet(dc, pkt);
                    }
                    av_packet_unref(pkt);
                }
                int got = 0;
                // seen counts frames across all packets, so n is a 0-based index over the whole
                // stream. Plane 0 is read one byte per pixel at y*linesize+x, and a point outside
                // the frame leaves value at -1.
                while (value < 0 && avcodec_receive_frame(dc, frame) >= 0) {
                    got = 1;
                    if (seen++ == n && x < frame->width && y < frame->height)
                        value = frame->data[0][y * frame->linesize[0] + x];
                    av_frame_unref(frame);
                }
                // Once draining yields no further frame, the stream has fewer than n+1 frames and
                // the loop gives up with -1.
                if (draining && !got)
                    break;
            }
            av_frame_free(&frame);
            av_packet_free(&pkt);
        }
        avcodec_free_context(&dc);
    }
    avformat_close_input(&ic);
    return value;
}

} // namespace

// Each test runs the engine with a command-line style argument list and checks the result by
// reading the output files back.
class TestEngineSubtitles : public EngineTestBase {
    Q_OBJECT

    QString assSrc;    // 3 s video with ASS text, one 800 ms event a second
    QString dvdSrc;    // 3 s video with DVD bitmap subtitles, one 800 ms box a second
    QString overlapSrc; // ASS events 1500 ms long, one a second

    // Gives every run a fresh TranscodeContext, so no state carries from one run into the next.
    int run(const QStringList &args, LogCapture *log)
    {
        TranscodeContext ctx;
        return run_engine(&ctx, args, log);
    }

private slots:
    // One ClipSpec is reused and its fields carry over, so the order matters. overlapSrc differs
    // from assSrc only in 1500 ms events. dvdSrc sets the duration back to 800 and switches to DVD
    // bitmaps. make returns an empty string on success.
    void initTestCase()
    {
        makeClips();
        ClipSpec s;
        s.subtitles = true;
        s.seconds = 3;
        s.audio = false;
        assSrc = path("ass_src.mkv");
        QCOMPARE(make(assSrc, s), QString());
        s.subtitle_ms = 1500;
        overlapSrc = path("overlap_src.mkv");
        QCOMPARE(make(overlapSrc, s), QString());
        s.subtitle_ms = 800;
        s.subtitle_codec = "dvdsub";
        dvdSrc = path("dvd_src.mkv");
        QCOMPARE(make(dvdSrc, s), QString());
        // Checks that the clip really holds DVD bitmap subtitles before any test relies on it.
        QCOMPARE(subtitle_packets(dvdSrc).codec, QString("dvd_subtitle"));
    }

    // Columns: the encoder to request, the output file whose extension picks the container, and
    // the codec name the reader must report.
    void textToText_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("readCodec");
        QTest::newRow("srt to ass") << "ass" << "conv.ass" << "ass";
        QTest::newRow("srt to mov_text") << "mov_text" << "conv.mp4" << "mov_text";
        QTest::newRow("srt to webvtt") << "webvtt" << "conv.vtt" << "webvtt";
    }

    void textToText()
    {
        QFETCH(QString, codec);
        QFETCH(QString, out);
        QFETCH(QString, readCodec);
        // The SRT source is itself converted from the clip's ASS stream.
        const QString srt = path("from_ass.srt");
        LogCapture log;
        // The SRT file is built by the first row that runs and reused by the rows after it.
        if (!QFile::exists(srt)) {
            QVERIFY2(run(QStringList{"-y", "-i", assSrc, "-map", "0:s", "-c:s", "srt", srt}, &log) == 0,
                     log.get().c_str());
            SubtitlePackets s = subtitle_packets(srt);
            QCOMPARE(s.codec, QString("subrip"));
            // Three 800 ms events in the 3 s clip give three packets.
            QCOMPARE(s.durations_ms, (QList<int>{800, 800, 800}));
            QVERIFY(s.text.contains("Line 2"));
        }
        QVERIFY2(run(QStringList{"-y", "-i", srt, "-c:s", codec, path(out)}, &log) == 0, log.get().c_str());
        SubtitlePackets s = subtitle_packets(path(out));
        QCOMPARE(s.codec, readCodec);
        QCOMPARE(s.durations_ms, (QList<int>{800, 800, 800}));
        for (int i = 0; i < 3; i++)
            QVERIFY2(s.text.contains(QByteArray("Line ") + QByteArray::number(i)), s.text.constData());
    }

    void bitmapToTextIsRefused()
    {
        LogCapture log;
        // A bitmap-to-text conversion must fail with exit code 1 and name the reason in the log.
        QCOMPARE(run(QStringList{"-y", "-i", dvdSrc, "-map", "0:s", "-c:s", "srt", path("no.srt")}, &log), 1);
        QVERIFY(log.contains("Subtitle encoding currently only possible from text to text or bitmap to bitmap"));
    }

    void bitmapSubtitlesBurnedIn()
    {
        // The white box of the DVD subtitles is painted into the picture while
        // a subtitle shows (0-0.8 s, 1-1.8 s ...), and not in between.
        const QString out = path("burned.mkv");
        LogCapture log;
        // overlay paints the subtitle bitmaps over the video. ffv1 is lossless, so the luma values
        // read back are not blurred by compression.
        QVERIFY2(run(QStringList{"-y", "-i", dvdSrc, "-filter_complex", "[0:v][0:s]overlay[v]", "-map", "[v]",
                                 "-c:v", "ffv1", out},
                     &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(int(f.streams.size()), 1);
        // The 3 s clip gives about 75 frames (25 a second), and one frame either way is allowed.
        QVERIFY2(f.streams[0].packets >= 74 && f.streams[0].packets <= 76, QByteArray::number(f.streams[0].packets));
        // The sample point sits 16 pixels right and 8 down from kSubRect's first two values.
        // outside_x is 20 pixels beyond kSubRect[0]+kSubRect[2], a point the test treats as
        // outside the box.
        const int x = kSubRect[0] + 16, y = kSubRect[1] + 8;
        const int outside_x = kSubRect[0] + kSubRect[2] + 20;
        // At 25 frames a second, frames 5, 12, 30 and 60 fall at 0.2, 0.48, 1.2 and 2.4 s, all
        // inside a shown interval.
        for (int frame : {5, 12, 30, 60}) {
            const int burned = luma_at(out, frame, x, y);
            const int plain = luma_at(dvdSrc, frame, x, y);
            // Burned pixels must be bright, while the source pixel must have decoded (not -1) and
            // be darker.
            QVERIFY2(burned > 200 && plain < 200 && plain >= 0,
                     qPrintable(QString("frame %1: %2 over %3").arg(frame).arg(burned).arg(plain)));
            // Outside the box the picture may differ by at most 3 luma steps.
            QVERIFY(qAbs(luma_at(out, frame, outside_x, y) - luma_at(dvdSrc, frame, outside_x, y)) <= 3);
        }
        // Frames 22 and 47 fall at 0.88 and 1.88 s, in the gaps after a subtitle ends, so nothing
        // may be painted there.
        for (int frame : {22, 47}) {
            const int shown = luma_at(out, frame, x, y), plain = luma_at(dvdSrc, frame, x, y);
            QVERIFY2(qAbs(shown - plain) <= 3, qPrintable(QString("frame %1: %2 vs %3").arg(frame).arg(shown).arg(plain)));
        }
    }

    void subtitleOnlyInputIntoAGraph()
    {
        // Without a video stream in its file the canvas takes the size the
        // subtitle decoder knows (the DVD extradata's 320x240).
        const QString subsOnly = path("subs_only.mkv");
        LogCapture log;
        // Copies the subtitle stream alone into its own file, leaving no video stream to size the
        // canvas.
        QVERIFY2(run(QStringList{"-y", "-i", dvdSrc, "-map", "0:s", "-c:s", "copy", subsOnly}, &log) == 0,
                 log.get().c_str());
        const QString out = path("canvas.mkv");
        LogCapture c;
        // The null filter passes on the video made from the subtitles unchanged.
        QVERIFY2(run(QStringList{"-y", "-i", subsOnly, "-filter_complex", "[0:s]null[v]", "-map", "[v]", "-c:v",
                                 "ffv1", out},
                     &c) == 0,
                 c.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(int(f.streams.size()), 1);
        QCOMPARE(f.streams[0].width, 320);
        QCOMPARE(f.streams[0].height, 240);
        // A box for each subtitle and a clear picture after each.
        QVERIFY2(f.streams[0].packets >= 6, QByteArray::number(f.streams[0].packets));
    }

    void canvasFallsBackToPal()
    {
        // DVB subtitles alone in their file: before the first packet is
        // decoded nothing tells their display size, so the graph is built on
        // a 720x576 canvas.
        const QString dvb = path("dvb_only.mkv");
        ClipSpec s;
        s.video = false;
        s.audio = false;
        s.subtitles = true;
        s.subtitle_codec = "dvbsub";
        s.seconds = 2;
        QCOMPARE(make(dvb, s), QString());
        const QString out = path("pal_canvas.mkv");
        LogCapture log;
        QVERIFY2(run(QStringList{"-y", "-i", dvb, "-filter_complex", "[0:s]format=gray[v]", "-map", "[v]", "-c:v",
                                 "ffv1", out},
                     &log) == 0,
                 log.get().c_str());
        // The log line shows that the fallback size was chosen, not one read from the stream.
        QVERIFY2(log.contains("sub2video: using 720x576 canvas"), log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(f.streams[0].width, 720);
        QCOMPARE(f.streams[0].height, 576);
    }

    // overlapSrc has 1500 ms events one second apart. Written as they are, the three durations
    // overlap. Fixed, each event ends where the next one starts.
    void fixSubDuration_data()
    {
        QTest::addColumn<bool>("fix");
        QTest::addColumn<QList<int>>("durations");
        QTest::newRow("as written") << false << QList<int>{1500, 1500, 1500};
        // Each cut to the start of the next; the last is held back for a
        // successor that never comes.
        QTest::newRow("fixed") << true << QList<int>{1000, 1000};
    }

    void fixSubDuration()
    {
        QFETCH(bool, fix);
        QFETCH(QList<int>, durations);
        const QString out = path(fix ? "fixed.srt" : "unfixed.srt");
        QStringList args{"-y"};
        if (fix)
            args << "-fix_sub_duration";
        args << "-i" << overlapSrc << "-map" << "0:s" << "-c:s" << "srt" << out;
        LogCapture log;
        QVERIFY2(run(args, &log) == 0, log.get().c_str());
        QCOMPARE(subtitle_packets(out).durations_ms, durations);
    }

    // Columns: the encoder, the stats file prefix, and the output name.
    void twoPass_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("out");
        QTest::newRow("libx264") << "libx264" << "x264" << "tp264.mp4";
        QTest::newRow("mpeg4") << "mpeg4" << "m4" << "tpm4.mp4";
    }

    void twoPass()
    {
        QFETCH(QString, codec);
        QFETCH(QString, prefix);
        QFETCH(QString, out);
        // A temporary folder holds the stats, so runs do not share or leave log files.
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        const QString logPrefix = logs.filePath(prefix);
        // The first pass is expected to write the statistics to <prefix>-0.log.
        const QString logFile = logPrefix + "-0.log";
        QStringList common{"-c:v", codec, "-b:v", "300000", "-an", "-passlogfile", logPrefix};
        // ultrafast is passed to libx264 only.
        if (codec == "libx264")
            common << "-preset" << "ultrafast";
        LogCapture log;
        // Pass 1 encodes to the null muxer ("-"), so only the stats file is produced.
        QVERIFY2(run(QStringList{"-y", "-i", src} + common + QStringList{"-pass", "1", "-f", "null", "-"}, &log) == 0,
                 log.get().c_str());
        QFile stats(logFile);
        QVERIFY2(stats.open(QIODevice::ReadOnly), qPrintable(logFile));
        const QByteArray text = stats.readAll();
        // More than 100 bytes shows that real statistics were written, not an empty file.
        QVERIFY(text.size() > 100);
        // No temporary stats file may be left next to the final one.
        QVERIFY(!QFile::exists(logFile + ".temp"));
        // Nothing written into the current folder.
        QVERIFY(!QFile::exists("ffmpeg2pass-0.log"));
        // Pass 2 reads the same prefix through the same common options.
        QVERIFY2(run(QStringList{"-y", "-i", src} + common + QStringList{"-pass", "2", path(out)}, &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(path(out).toStdString());
        QVERIFY(f.ok);
        QCOMPARE(int(f.streams.size()), 1);
        QCOMPARE(QString::fromStdString(f.streams[0].codec), codec == "libx264" ? QString("h264") : QString("mpeg4"));
        // The 2 s source gives 50 frames, one packet each.
        QCOMPARE(f.streams[0].packets, 50);
        // 300 kbit/s for 2 s, well within a factor of two.
        QVERIFY2(f.streams[0].bytes > 300000 / 8 && f.streams[0].bytes < 300000 * 2 * 2 / 8,
                 QByteArray::number(qlonglong(f.streams[0].bytes)));
    }

    void stoppedFirstPassLeavesNoLog()
    {
        // A first pass that is cancelled leaves neither a statistics file nor
        // its temporary; the second pass then refuses to start.
        QTemporaryDir logs;
        const QString prefix = logs.filePath("stopped");
        TranscodeContext ctx;
        LogCapture log;
        // -100 marks a run that has not returned yet, and the wait loop stops early if the run
        // ends on its own.
        std::atomic<int> rc{-100};
        std::thread th([&] {
            // Read at the clip's own pace, so the stop comes well before its end.
            rc = run_engine(&ctx, QStringList{"-y", "-re", "-i", longSrc, "-an", "-c:v", "mpeg4", "-pass", "1", "-passlogfile",
                                              prefix, "-f", "null", "-"},
                            &log);
        });
        QElapsedTimer t;
        t.start();
        // Waits until the engine reports progress of at least 1, for at most 20 s, before
        // cancelling.
        while (transcode_progress(&ctx) < 1 && t.elapsed() < 20000 && rc == -100)
            QThread::msleep(5);
        transcode_cancel(&ctx);
        th.join();
        // A cancelled run returns 255.
        QCOMPARE(int(rc), 255);
        QVERIFY(!QFile::exists(prefix + "-0.log"));
        QVERIFY(!QFile::exists(prefix + "-0.log.temp"));
        LogCapture second;
        // With no stats left behind, pass 2 must fail with exit code 1.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-c:v", "mpeg4", "-pass", "2", "-passlogfile", prefix,
                                 path("after_stop.mp4")},
                     &second),
                 1);
        QVERIFY(second.contains("Error reading log file"));
    }

    // Pass 2 pointed at a prefix where no stats file exists must fail with code 1 and the log-file
    // error.
    void secondPassWithoutLog()
    {
        QTemporaryDir logs;
        LogCapture log;
        QCOMPARE(run(QStringList{"-y", "-i", src, "-c:v", "mpeg4", "-pass", "2", "-passlogfile", logs.filePath("none"),
                                 path("nolog.mp4")},
                     &log),
                 1);
        QVERIFY(log.contains("Error reading log file"));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestEngineSubtitles)
#include "tst_libtranscode_subtitles.moc"
