// Tests of the transcoding engine: the jobs' argument vectors end to end and
// the output-side options, each output read back with the libraries.
#include "tests/modules/libtranscode/enginetest.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A chapter as read back from a file, with its start and end converted from the chapter's time
// base to seconds.
struct ChapterFacts
{
    double start = 0, end = 0; // seconds
    QString title;
};

// The chapters of a file as libavformat reads them; programs' metadata by
// program index. Empty when the file does not open.
QList<ChapterFacts> chapters_of(const QString &file)
{
    QList<ChapterFacts> out;
    AVFormatContext *ic = nullptr;
    // A file that does not open gives an empty list, which callers compare like any other list.
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return out;
    for (unsigned i = 0; i < ic->nb_chapters; i++) {
        const AVChapter *c = ic->chapters[i];
        const AVDictionaryEntry *t = av_dict_get(c->metadata, "title", nullptr, 0);
        // Converts with the chapter's own time base. For example, start 1500 with time base 1/1000
        // gives 1.5 s. A chapter without a title gets an empty string.
        out.append({c->start * av_q2d(c->time_base), c->end * av_q2d(c->time_base), t ? QString(t->value) : QString()});
    }
    avformat_close_input(&ic);
    return out;
}

// Reads one metadata value of the program at the given index. It returns an empty string when the
// file does not open, when the index is out of range, or when the key is absent.
QString program_tag(const QString &file, int program, const char *key)
{
    QString value;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return value;
    avformat_find_stream_info(ic, nullptr);
    // The cast to unsigned turns a negative index into a large value, which then fails the bound
    // check.
    if ((unsigned)program < ic->nb_programs)
        if (const AVDictionaryEntry *t = av_dict_get(ic->programs[program]->metadata, key, nullptr, 0))
            value = t->value;
    avformat_close_input(&ic);
    return value;
}

// Formats the chapters as "title start-end" with three decimals, joined by ", ". For example,
// "two" from 0 to 1 s becomes "two 0.000-1.000", so whole lists compare as one string.
QString chapter_text(const QList<ChapterFacts> &chapters)
{
    QStringList parts;
    for (const ChapterFacts &c : chapters)
        parts << QString("%1 %2-%3").arg(c.title).arg(c.start, 0, 'f', 3).arg(c.end, 0, 'f', 3);
    return parts.join(", ");
}

} // namespace

// Each slot runs complete argument vectors through run_engine and reads the output back with
// probe_file or libavformat to check codecs, sizes, frame counts, durations, chapters and
// metadata. Source clips other than src are made on demand and kept on disk, so later rows and
// slots reuse them.
class TestEngineRuns : public EngineTestBase {
    Q_OBJECT

private slots:
    void initTestCase() { makeClips(); }

    // Each row gives the arguments that go after "-i src" and the expected streams. An empty codec
    // name with zero numbers means that stream must be absent from the output.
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

        // Appended to several rows, so these rows share the same audio encoding.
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
        // Nothing is re-encoded, so the expected values are the source's own: mpeg4 video and aac
        // audio at 320x240, 44100 Hz, two channels.
        QTest::newRow("copy both") << QStringList{"-vcodec", "copy", "-acodec", "copy"} << "copy.mp4" << "mpeg4"
                                   << "yuv420p" << 320 << 240 << "aac" << 44100 << 2;
        QTest::newRow("video only") << QStringList{"-vcodec", "libx264", "-preset", "ultrafast", "-an"} << "vonly.mkv"
                                    << "h264" << "yuv420p" << 320 << 240 << "" << 0 << 0;
        QTest::newRow("audio only mp3") << QStringList{"-vn", "-acodec", "mp3", "-ar", "48000", "-b:a", "256000"}
                                        << "a.mp3" << "" << "" << 0 << 0 << "mp3" << 48000 << 2;
        QTest::newRow("audio only pcm wav") << QStringList{"-vn", "-acodec", "pcm_s16le", "-ar", "44100", "-b:a", "320000"}
                                            << "a.wav" << "" << "" << 0 << 0 << "pcm_s16le" << 44100 << 2;
    }

    // Counts the output's video and audio streams and checks each against the row. At most one
    // stream of each kind is allowed, and none when the row's codec is empty. The whole file must
    // last about 2 s.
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
                // The encoder tag check is skipped for the copied mpeg4 stream and for formats
                // whose name contains "mpeg".
                if (vcodec != "mpeg4" && f.format.find("mpeg") == std::string::npos)
                    QCOMPARE(QString::fromStdString(s.encoder_tag).left(5), QString("Lavc5"));
            } else if (s.type == "audio") {
                na++;
                QCOMPARE(QString::fromStdString(s.codec), acodec);
                QCOMPARE(s.sample_rate, rate);
                QCOMPARE(s.channels, channels);
                // A stream duration of 0 is accepted for formats where the probe reports none.
                QVERIFY2(qAbs(s.duration - 2.0) < 0.1 || s.duration == 0, QByteArray::number(s.duration));
            }
        }
        QCOMPARE(nv, vcodec.isEmpty() ? 0 : 1);
        QCOMPARE(na, acodec.isEmpty() ? 0 : 1);
        QVERIFY2(qAbs(f.duration - 2.0) < 0.15, QByteArray::number(f.duration));
        // Probes the file again here; the stream at index 0 must be the h264 video for this check
        // to hold.
        if (vcodec == "h264" && args.contains("baseline"))
            QCOMPARE(probe_file(o.toStdString()).streams[0].profile, 578); // constrained baseline
        QVERIFY(log.get().find("Stream mapping:") != std::string::npos);
    }

    void stillImages()
    {
        // The still-image conversions of the jobs: png keeps alpha, jpg gets a
        // full-range format the JPEG encoder accepts by default.
        TranscodeContext ctx;
        LogCapture log;
        // These two runs make the still pictures that the next runs read, so their order matters.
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

    // A 160x96 clip tagged with a 90-degree rotation. By default the engine turns the picture, so
    // the output is 96x160. With "-autorotate 0" the frame keeps its stored width of 160.
    void autorotate()
    {
        const QString rotated = path("rot.mp4");
        ClipSpec s;
        s.width = 160;
        s.height = 96;
        s.audio = false;
        s.rotation = 90;
        // make_clip returns an empty string on success, and its error text otherwise.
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

    // The codec column is the subtitle codec expected in the output; an empty value means no
    // subtitle stream may be written.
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

    // The 3 s source with subtitles is made once and shared by all rows. The output has two
    // streams when no subtitle codec applies, and three when one does, with the subtitle stream
    // third after the video and audio.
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

    // Rows give the share of the clip that is corrupted, whether -xerror is passed, and the
    // expected result. With 0.3 corrupted the run ends with 0 without -xerror but with 1 with it.
    // A clean clip with -xerror still ends with 0.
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

    // Each corrupt clip is made once, with its name taken from the percentage (0.9 gives
    // corrupt_90.mkv). The output goes to the null muxer, so only decoding and the result code are
    // tested.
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
        // Only the heavily corrupted row is sure to log decoder errors, so only it checks them and
        // repeats the run on the same context at the quiet level.
        if (corrupt > 0.5) {
            // Decoder messages come from codec threads too; they belong to this
            // run and follow its log level.
            QVERIFY(log.get().find("Error while decoding stream") != std::string::npos);
            LogCapture quiet;
            QCOMPARE(run_engine(&ctx, QStringList{"-loglevel", "quiet"} + args, &quiet), result);
            QVERIFY2(quiet.get().empty(), quiet.get().c_str());
        }
    }

    // "-stream_loop 1" plays the 2 s input twice. That gives about 4 s and about 100 video packets
    // at 25 frames per second.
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

    // Each row gives the arguments without the output, the expected file duration, the video
    // packet count and width, the audio rate and channel count (0 rate means no audio stream), and
    // the file title.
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
        // Starts 0.5 s into the input and keeps 1 s: 1 s at 25 frames per second is 25 frames.
        QTest::newRow("-ss -t on input") << QStringList{"-ss", "0.5", "-i", "SRC", "-t", "1", "-vcodec", "mpeg2video",
                                                        "-acodec", "pcm_s16le"}
                                         << "o_sst.mov" << 1.0 << 25 << 320 << 44100 << 2 << "";
        // Output ending at 1.5 s: 1.5 × 25 = 37.5, so 38 frames is expected, within the one-packet
        // tolerance.
        QTest::newRow("-to on output") << QStringList{"-i", "SRC", "-to", "1.5", "-vcodec", "mpeg2video", "-acodec",
                                                      "pcm_s16le"}
                                       << "o_to.mov" << 1.5 << 38 << 320 << 44100 << 2 << "";
        // Rows differ only in container and -vsync. In mov, 2 s at 30 frames per second is 60
        // packets, made by duplicating frames. Matroska keeps the source's 50 unless "-vsync cfr"
        // asks for a constant rate.
        QTest::newRow("-r 30 duplicates (cfr muxer)") << QStringList{"-i", "SRC", "-r", "30", "-vcodec", "mpeg2video", "-an"}
                                                      << "o_r30.mov" << 2.0 << 60 << 320 << 0 << 0 << "";
        QTest::newRow("-r 30 keeps frames (vfr muxer)") << QStringList{"-i", "SRC", "-r", "30", "-vcodec", "mpeg2video",
                                                                       "-an"}
                                                        << "o_r30.mkv" << 2.0 << 50 << 320 << 0 << 0 << "";
        QTest::newRow("-r 30 -vsync cfr") << QStringList{"-vsync", "cfr", "-i", "SRC", "-r", "30", "-vcodec", "mpeg2video",
                                                         "-an"}
                                          << "o_r30c.mkv" << 2.0 << 60 << 320 << 0 << 0 << "";
        // Dropping to 10 frames per second over 2 s leaves 20 packets.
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
        // Ten frames at 25 frames per second last 0.4 s.
        QTest::newRow("-frames:v") << QStringList{"-i", "SRC", "-frames:v", "10", "-vcodec", "mpeg2video", "-an"}
                                   << "o_fr.mkv" << 0.4 << 10 << 320 << 0 << 0 << "";
        QTest::newRow("-vf scale") << QStringList{"-i", "SRC", "-vf", "scale=w=160:h=120", "-vcodec", "mpeg2video", "-an"}
                                   << "o_vf.mkv" << 2.0 << 50 << 160 << 0 << 0 << "";
        QTest::newRow("-af volume") << QStringList{"-i", "SRC", "-vn", "-af", "volume=0.5", "-acodec", "pcm_s16le"}
                                    << "o_af.wav" << 2.0 << -1 << 0 << 44100 << 2 << "";
    }

    // Checks the file duration within 0.12 s, the presence and packet count of video, the audio
    // rate and channels, and the title. v and a point into f.streams, which stays alive until the
    // end of the slot.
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

    // The filtergraph is read from a file named by -filter_script. A script that scales to 96x64
    // must produce that size. A script path that does not exist must fail the run with an opening
    // error.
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
        // The log also holds the first run's text, but that run succeeded, so the error comes from
        // the second run.
        QVERIFY(log.get().find("Error opening file") != std::string::npos);
    }

    // A plain copy carries more than one tag from the input. "-map_metadata -1" drops the input's
    // tags, leaving only the muxer's own.
    void metadataMapDropsTags()
    {
        TranscodeContext ctx;
        QCOMPARE(run_engine(&ctx, {"-i", src, "-vcodec", "copy", "-an", "-y", path("mm1.mkv")}), 0);
        QVERIFY(probe_file(path("mm1.mkv").toStdString()).metadata_count > 1); // copied from the input
        QCOMPARE(run_engine(&ctx, {"-i", src, "-map_metadata", "-1", "-vcodec", "copy", "-an", "-y", path("mm2.mkv")}), 0);
        // Only the muxer's own "encoder" tag remains.
        QCOMPARE(probe_file(path("mm2.mkv").toStdString()).metadata_count, 1);
    }

    // A source with four chapters (0-1.5 s "one", 1.5-3 "two", 3-3.6 "three",
    // 3.6-4 "four"), made from a chapters file with -map_chapters, in the
    // container of the row.
    QString chapterSource(const QString &container)
    {
        const QString out = path("chapsrc." + container);
        // The source for each container is made once and reused by every row and slot that asks
        // for it.
        if (QFile::exists(out))
            return out;
        const QString clip = path("chapclip.mp4");
        if (!QFile::exists(clip)) {
            ClipSpec c;
            c.width = 160;
            c.height = 120;
            c.seconds = 4;
            // Any failure here makes this function return an empty string, which callers test
            // before using the path.
            if (make(clip, c) != QString())
                return QString();
        }
        const QString meta = path("chapters.txt");
        QFile f(meta);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        // The header line the chapters file starts with, followed by one [CHAPTER] block per
        // chapter.
        f.write(";FFMETADATA1\n");
        // Chapter i spans bounds[i] to bounds[i+1] in milliseconds, matching TIMEBASE=1/1000. For
        // example, "three" runs from 3000 to 3600.
        const int bounds[] = {0, 1500, 3000, 3600, 4000};
        const char *titles[] = {"one", "two", "three", "four"};
        for (int i = 0; i < 4; i++)
            f.write(QString("[CHAPTER]\nTIMEBASE=1/1000\nSTART=%1\nEND=%2\ntitle=%3\n")
                        .arg(bounds[i])
                        .arg(bounds[i + 1])
                        .arg(titles[i])
                        .toUtf8());
        f.close();
        TranscodeContext ctx;
        // "-map 0" takes every stream of the clip, while "-map_chapters 1" takes the chapters from
        // the second input, the metadata file. Everything is copied, not re-encoded.
        if (run_engine(&ctx, {"-i", clip, "-i", meta, "-map", "0", "-map_chapters", "1", "-c", "copy", "-y", out}) != 0)
            return QString();
        return out;
    }

    // Expected chapter text after cutting a 4 s source. At -ss 2, "one" (0–1.5) ends before the
    // cut and is left out. "two" (1.5–3) starts before the cut, so it begins at 0 and becomes 0–1.
    // "three" (3–3.6) shifts to 1–1.6, and "four" to 1.6–2.
    void chaptersFollowTheCut_data()
    {
        QTest::addColumn<QString>("container");
        QTest::addColumn<QStringList>("before"); // arguments before the input
        QTest::addColumn<QStringList>("after"); // output options
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("chapters");
        const QString rest = "two 0.000-1.000, three 1.000-1.600, four 1.600-2.000";
        QTest::newRow("mkv, output -ss") << "mkv" << QStringList{} << QStringList{"-ss", "2"} << "cut.mkv" << rest;
        QTest::newRow("mp4, output -ss") << "mp4" << QStringList{} << QStringList{"-ss", "2"} << "cut.mkv" << rest;
        QTest::newRow("mkv, input -ss") << "mkv" << QStringList{"-ss", "2"} << QStringList{} << "cut.mkv" << rest;
        QTest::newRow("mp4, input -ss") << "mp4" << QStringList{"-ss", "2"} << QStringList{} << "cut.mkv" << rest;
        QTest::newRow("mkv to mp4") << "mkv" << QStringList{} << QStringList{"-ss", "2"} << "cut.mp4" << rest;
        // A chapter reaching past the end is clipped; one starting after it
        // is left out.
        QTest::newRow("mkv, -ss 1 -t 1") << "mkv" << QStringList{} << QStringList{"-ss", "1", "-t", "1"} << "cut.mkv"
                                         << "one 0.000-0.500, two 0.500-1.000";
        // The window is 1.8–3.3 s. "two" (1.5–3) becomes 0–1.2. "three" (3–3.6) becomes 1.2–1.5,
        // clipped at the end. "four" starts at 3.6, after the window, so it is left out.
        QTest::newRow("mp4, input -ss 1.8 -t 1.5")
            << "mp4" << QStringList{"-ss", "1.8"} << QStringList{"-t", "1.5"} << "cut.mkv"
            << "two 0.000-1.200, three 1.200-1.500";
        QTest::newRow("mkv, no cut") << "mkv" << QStringList{} << QStringList{} << "cut.mkv"
                                     << "one 0.000-1.500, two 1.500-3.000, three 3.000-3.600, four 3.600-4.000";
    }

    // The source's four chapters are checked first, so a mismatch later points at the cut rather
    // than at the source. The output is removed first and re-encoded, so the chapter times come
    // from this run alone.
    void chaptersFollowTheCut()
    {
        QFETCH(QString, container);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, out);
        QFETCH(QString, chapters);
        const QString source = chapterSource(container);
        QVERIFY(!source.isEmpty());
        QCOMPARE(chapter_text(chapters_of(source)),
                 QString("one 0.000-1.500, two 1.500-3.000, three 3.000-3.600, four 3.600-4.000"));
        TranscodeContext ctx;
        LogCapture log;
        QFile::remove(path(out));
        QVERIFY2(run_engine(&ctx,
                            before + QStringList{"-i", source} + after
                                + QStringList{"-c:v", "mpeg4", "-c:a", "aac", "-y", path(out)},
                            &log)
                     == 0,
                 log.get().c_str());
        QCOMPARE(chapter_text(chapters_of(path(out))), chapters);
    }

    // The expect column holds different things by row: the chapter titles joined by ", ", a
    // program's service name for the .ts rows, the file title after the prefix "file title ", or
    // the message for failing rows. The source has four chapters, indices 0 to 3.
    void chapterAndProgramMetadata_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expect"); // chapter titles, a program's service name, or the message
        QTest::newRow("chapter 1") << QStringList{"-metadata:c:1", "title=second"} << "cm.mkv" << 0
                                   << "one, second, three, four";
        QTest::newRow("chapter without index is chapter 0")
            << QStringList{"-metadata:c", "title=first"} << "cm.mkv" << 0 << "first, two, three, four";
        // An empty value removes the tag, so the last chapter reads back with an empty title.
        QTest::newRow("chapter title removed")
            << QStringList{"-metadata:c:3", "title="} << "cm.mkv" << 0 << "one, two, three, ";
        // "-program" creates program 0 holding stream 0, which the following metadata specifier
        // then tags.
        QTest::newRow("program 0") << QStringList{"-program", "title=Main:st=0", "-metadata:p:0", "service_name=Show"}
                                   << "pm.ts" << 0 << "Show";
        QTest::newRow("chapter out of range") << QStringList{"-metadata:c:4", "title=x"} << "cm.mkv" << 1
                                              << "Invalid chapter index 4 in metadata specifier.";
        QTest::newRow("negative chapter") << QStringList{"-metadata:c:-1", "title=x"} << "cm.mkv" << 1
                                          << "Invalid chapter index -1 in metadata specifier.";
        QTest::newRow("program out of range") << QStringList{"-program", "st=0", "-metadata:p:1", "title=x"} << "pm.ts"
                                              << 1 << "Invalid program index 1 in metadata specifier.";
        QTest::newRow("no program at all") << QStringList{"-metadata:p:0", "title=x"} << "pm.ts" << 1
                                           << "Invalid program index 0 in metadata specifier.";
        // The same chapter and program look-up serves the metadata maps
        // (they run before the chapters are copied: only input ones exist).
        QTest::newRow("chapter tags mapped to the file")
            << QStringList{"-map_metadata:g", "0:c:2"} << "cm.mkv" << 0 << "file title three";
        QTest::newRow("mapped chapter out of range") << QStringList{"-map_metadata:g", "0:c:9"} << "cm.mkv" << 1
                                                     << "Invalid chapter index 9 while processing metadata maps.";
        QTest::newRow("mapped program out of range") << QStringList{"-map_metadata:g", "0:p:0"} << "cm.mkv" << 1
                                                     << "Invalid program index 0 while processing metadata maps.";
        QTest::newRow("unknown type") << QStringList{"-metadata:x", "title=x"} << "cm.mkv" << 1
                                      << "Invalid metadata type x.";
        QTest::newRow("malformed stream")
            << QStringList{"-metadata:sv", "title=x"} << "cm.mkv" << 1 << "Invalid metadata specifier v.";
    }

    // Copies the chapter source with the row's options. A failing row checks only its message.
    // Otherwise the check reads a program tag for .ts outputs, the file title for rows whose
    // expect starts with "file title ", and the chapter titles in all other cases.
    void chapterAndProgramMetadata()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(int, result);
        QFETCH(QString, expect);
        const QString source = chapterSource("mkv");
        QVERIFY(!source.isEmpty());
        TranscodeContext ctx;
        LogCapture log;
        QFile::remove(path(out));
        const int rc
            = run_engine(&ctx, QStringList{"-i", source} + args + QStringList{"-c", "copy", "-y", path(out)}, &log);
        QVERIFY2(rc == result, log.get().c_str());
        if (result != 0) {
            QVERIFY2(log.contains(expect.toUtf8().constData()), log.get().c_str());
            return;
        }
        if (out.endsWith(".ts")) {
            QCOMPARE(program_tag(path(out), 0, "service_name"), expect);
        } else if (expect.startsWith("file title ")) {
            // mid(11) drops the 11 characters of "file title ", leaving the expected title.
            QCOMPARE(QString::fromStdString(probe_file(path(out).toStdString()).title), expect.mid(11));
        } else {
            QStringList titles;
            for (const ChapterFacts &c : chapters_of(path(out)))
                titles << c.title;
            QCOMPARE(titles.join(", "), expect);
        }
    }

    // Each row lists the video packet indices that must be key frames out of 50 frames at 25
    // frames per second. For "0.5,1.2": frame 13 (0.52 s) is the first at or after 0.5 s, and
    // frame 30 is exactly 1.2 s. For n_forced*0.55: the thresholds 0, 0.55, 1.1 and 1.65 s are
    // first reached at frames 0, 14, 28 and 42.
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
        // The first frame is forced because prev_forced_t is NaN. After that, a frame is forced
        // once 0.75 s have passed: frame 19 (0.76 s), then frame 38 (1.52 s). Frame 57 would be
        // next, but it is beyond the 50 frames.
        QTest::newRow("expr over prev_forced_t") << "SRC" << "expr:if(isnan(prev_forced_t),1,gte(t-prev_forced_t,0.75))"
                                                 << QList<int>{0, 19, 38};
        QTest::newRow("source key frames") << "GOP7" << "source" << QList<int>{0, 7, 14, 21, 28, 35, 42, 49};
        // With no chapters in the input, only the first frame is a key frame.
        QTest::newRow("chapters without chapters") << "SRC" << "chapters-0.1" << QList<int>{0};
    }

    // "-g 300" and the very high scene-change threshold keep the encoder from adding key frames of
    // its own within 50 frames, so the key frames are the first one plus the forced ones. For the
    // GOP7 row, the source clip's own key frames are checked first against the same list.
    void forceKeyFrames()
    {
        QFETCH(QString, source);
        QFETCH(QString, value);
        QFETCH(QList<int>, keys);
        QString in = src;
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
        // Counts every occurrence of the line. Advancing p by one past each match start moves the
        // search past it.
        for (size_t p = 0; (p = log.get().find("Forced keyframe at time", p)) != std::string::npos; p++)
            forcedLines++;
        QVERIFY2(forcedLines >= keys.size() - 1, QByteArray::number(forcedLines));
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
        // SkipEmptyParts drops the empty piece after the last newline, so the line count can equal
        // the packet count.
        const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), v.packets);
        // Version 2 lines start with the output and stream index ("out= 0 st= 0"); the other
        // fields are the same in both versions. Capture 1 is the frame number, 3 the frame size, 4
        // the total kB, 5 the time, 6 the bitrate and 8 the picture type.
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
            QVERIFY2(time >= lastTime && time >= 0.01, qPrintable(l));
            lastTime = time;
            intra += m.captured(8) == "I";
        }
        QCOMPARE(bytes, v.bytes);
        QCOMPARE(lastFrame, v.packets);
        QCOMPARE(intra, int(v.key_packets.size()));
        QVERIFY(lines.first().endsWith("type= I"));
    }

    void sdpForRtpOutputs_data()
    {
        QTest::addColumn<bool>("rtp");
        QTest::newRow("two rtp outputs") << true;
        QTest::newRow("no rtp output") << false;
    }

    // In the rtp row, video and audio go to two RTP outputs, and "-sdp_file" must write one
    // description of both. In the other row, an ordinary file output must leave no SDP file. The
    // SDP is checked for its header, the loopback address, each port with its payload type, and
    // the order of the media lines.
    void sdpForRtpOutputs()
    {
        QFETCH(bool, rtp);
        // Two local receivers so that the packets have somewhere to go.
        int socks[2];
        int ports[2];
        for (int i = 0; i < 2; i++) {
            // Binding to port 0 lets the system choose a free port, which getsockname then reads
            // back.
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
            // A 4 MiB receive buffer (4 << 20) gives the queued datagrams room until they are read
            // after the run. The result of setsockopt is not checked.
            int big = 4 << 20;
            setsockopt(socks[i], SOL_SOCKET, SO_RCVBUF, &big, sizeof(big));
        }
        const QString sdp = path(rtp ? "out.sdp" : "none.sdp");
        QFile::remove(sdp);
        QStringList args{"-i", src, "-sdp_file", sdp};
        if (rtp) {
            // Video (mpeg2video) goes to the first port, and mono 8000 Hz mu-law audio to the
            // second, each in its own RTP output.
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
        // Drains whatever each socket queued without blocking, then closes it. This happens before
        // the checks, so a failing check does not leave a socket open.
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
        // Splits on an optional carriage return, so lines ending in CR LF compare without the CR.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 4);
        QCOMPARE(lines.at(0), QString("SDP:"));
        QCOMPARE(lines.at(1), QString("v=0"));
        QVERIFY2(lines.contains("c=IN IP4 127.0.0.1"), qPrintable(lines.join('|')));
        // 32 and 0 are the static RTP payload types for MPEG video and mu-law audio.
        QVERIFY2(lines.contains(QString("m=video %1 RTP/AVP 32").arg(ports[0])), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QString("m=audio %1 RTP/AVP 0").arg(ports[1])), qPrintable(lines.join('|')));
        // The video description comes first, as the outputs were given.
        QVERIFY(lines.indexOf(QRegularExpression("^m=video.*")) < lines.indexOf(QRegularExpression("^m=audio.*")));
    }

    // Expected disposition flags for the output's video and audio streams. A leading "+" adds
    // flags to those already set, "0" clears them, and a list without "+" replaces them. That is
    // why the encoded audio row loses the default flag.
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
        // Only the low 16 bits are compared.
        QCOMPARE(f.streams.at(0).disposition & 0xffff, video);
        QCOMPARE(f.streams.at(1).disposition & 0xffff, audio);
    }

    // "-t 1" must give about 1 s of output, and "-frames:v 7" exactly seven video packets.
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
    // Rows give the source's channel count and the output options. The video is always copied
    // while the audio is encoded, and "-ac 2" downmixes a six-channel source.
    void copiedVideoKeepsEveryFrame_data()
    {
        QTest::addColumn<int>("channels");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("pcm_s24le mov") << 2 << QStringList{"-c:v", "copy", "-c:a", "pcm_s24le"} << "cp24.mov";
        QTest::newRow("aac mp4") << 2 << QStringList{"-c:v", "copy", "-c:a", "aac"} << "cpaac.mp4";
        QTest::newRow("aac mkv") << 2 << QStringList{"-c:v", "copy", "-c:a", "aac"} << "cpaac.mkv";
        QTest::newRow("6ch to 2ch aac mp4") << 6 << QStringList{"-c:v", "copy", "-c:a", "aac", "-ac", "2"}
                                            << "cp6to2.mp4";
        QTest::newRow("6ch to 2ch pcm mov") << 6 << QStringList{"-c:v", "copy", "-c:a", "pcm_s16le", "-ac", "2"}
                                            << "cp6to2.mov";
    }

    // The source is made once per channel count, with its audio starting 0.4 s after the video.
    // The copied video must keep the source's 100 packets and the same key packet positions, and
    // the audio must come out with two channels.
    void copiedVideoKeepsEveryFrame()
    {
        // Copied video next to an encoded audio stream whose encoder opens
        // later: the packets that arrive before the output header is written
        // are all kept.
        QFETCH(int, channels);
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const QString in = path(QString("copysrc%1.mp4").arg(channels));
        if (!QFile::exists(in)) {
            ClipSpec s;
            s.seconds = 4;
            s.video_codec = "libx264";
            s.channels = channels;
            s.sample_rate = 48000;
            s.audio_delay = 0.4; // the first video packets come before any audio
            QCOMPARE(make(in, s), QString());
        }
        const FileFacts source = probe_file(in.toStdString());
        QVERIFY(source.ok);
        QCOMPARE(source.streams.at(0).packets, 100);
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, QStringList{"-i", in} + args + QStringList{"-y", path(out)}, &log) == 0,
                 log.get().c_str());
        const FileFacts f = probe_file(path(out).toStdString());
        QVERIFY(f.ok);
        QCOMPARE(QString::fromStdString(f.streams.at(0).codec), QString("h264"));
        QCOMPARE(f.streams.at(0).packets, source.streams.at(0).packets);
        QCOMPARE(f.streams.at(0).key_packets, source.streams.at(0).key_packets);
        QCOMPARE(f.streams.at(1).channels, 2);
    }

    // The cover column is the picture codec inside the source mp3. The attached column says
    // whether the output's video stream must carry the attached-picture flag.
    void coverArt_data()
    {
        QTest::addColumn<QString>("cover");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("attached");
        const QStringList h264{"-vcodec", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-acodec", "aac"};
        QTest::newRow("h264 m4a") << "png" << h264 << "cover.m4a" << false;
        QTest::newRow("h264 mp4") << "png" << h264 << "cover.mp4" << false;
        QTest::newRow("h264 mov") << "mjpeg" << h264 << "cover.mov" << false;
        QTest::newRow("png stays a picture") << "png" << QStringList{"-vcodec", "png", "-acodec", "aac"} << "coverpng.mp4"
                                             << true;
        QTest::newRow("mjpeg stays a picture") << "mjpeg" << QStringList{"-vcodec", "mjpeg", "-acodec", "aac"}
                                               << "covermjpeg.m4a" << true;
    }

    // The source mp3 must have two streams, with the picture second and flagged as attached. The
    // output must hold an aac audio stream and a video stream whose attached-picture flag matches
    // the row: set when the picture is encoded as png or mjpeg, clear when it is encoded as h264.
    void coverArt()
    {
        // An mp3 with a cover picture: an encoded stream made from the picture
        // is an attached picture only when its codec is an image codec.
        QFETCH(QString, cover);
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        QFETCH(bool, attached);
        const QString in = path("cover_" + cover + ".mp3");
        if (!QFile::exists(in)) {
            ClipSpec s;
            s.video = false;
            s.audio_codec = "libmp3lame";
            s.cover_codec = cover.toStdString();
            QCOMPARE(make(in, s), QString());
        }
        const FileFacts source = probe_file(in.toStdString());
        QCOMPARE(int(source.streams.size()), 2);
        QVERIFY(source.streams.at(1).disposition & AV_DISPOSITION_ATTACHED_PIC);
        TranscodeContext ctx;
        LogCapture log;
        QVERIFY2(run_engine(&ctx, QStringList{"-i", in} + args + QStringList{"-y", path(out)}, &log) == 0,
                 log.get().c_str());
        const FileFacts f = probe_file(path(out).toStdString());
        QVERIFY(f.ok);
        const StreamFacts *video = nullptr, *audio = nullptr;
        // The last stream of each type wins if a file has more than one.
        for (const StreamFacts &st : f.streams) {
            if (st.type == "video")
                video = &st;
            else if (st.type == "audio")
                audio = &st;
        }
        QVERIFY(audio);
        QCOMPARE(QString::fromStdString(audio->codec), QString("aac"));
        QVERIFY(video);
        QCOMPARE(bool(video->disposition & AV_DISPOSITION_ATTACHED_PIC), attached);
    }
};

QTEST_GUILESS_MAIN(TestEngineRuns)
#include "tst_libtranscode_runs.moc"
