// Tests of the transcoding engine's stream plumbing: complex filter graphs,
// stream maps, channel maps, disc targets, programs and attachments. Every
// output is read back with the libraries.
#include "tests/modules/libtranscode/enginetest.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

// The first interleaved 16-bit samples of the first audio stream of a file
// with PCM audio (empty on failure).
std::vector<int16_t> first_pcm_samples(const QString &file, int count)
{
    // Reads packets without decoding: for PCM S16LE a packet's payload already is the interleaved
    // samples, so each two bytes become one value (an odd trailing byte is dropped by the
    // halving). Nothing is returned if the file will not open, has no audio, or its best audio
    // stream is another codec.
    std::vector<int16_t> out;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return out;
    // If stream info cannot be found the vector stays empty, but the input is still closed below.
    if (avformat_find_stream_info(ic, nullptr) >= 0) {
        int si = av_find_best_stream(ic, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (si >= 0 && ic->streams[si]->codecpar->codec_id == AV_CODEC_ID_PCM_S16LE) {
            AVPacket *pkt = av_packet_alloc();
            // Stops as soon as count samples are held, possibly partway through a packet; at end
            // of file av_read_frame fails and fewer come back, which callers catch by comparing
            // the size.
            while ((int)out.size() < count && av_read_frame(ic, pkt) >= 0) {
                if (pkt->stream_index == si) {
                    const int16_t *p = (const int16_t *)pkt->data;
                    for (int i = 0; i < pkt->size / 2 && (int)out.size() < count; i++)
                        out.push_back(p[i]);
                }
                // Every packet, including those of other streams, is unreferenced so the one
                // AVPacket can be refilled.
                av_packet_unref(pkt);
            }
            av_packet_free(&pkt);
        }
    }
    avformat_close_input(&ic);
    return out;
}

// A count of -1 means the file could not be opened; 0 means it opened with no programs, and then
// id stays -1. streams holds the AVMediaType of each stream of the first program, as ints, in
// program order.
struct ProgramFacts {
    int count = -1;
    int id = -1;
    QList<int> streams;
};

ProgramFacts programs_of(const QString &file)
{
    ProgramFacts p;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return p;
    // The result is ignored: programs are read even when stream info is incomplete.
    avformat_find_stream_info(ic, nullptr);
    p.count = (int)ic->nb_programs;
    // Only the first program is examined.
    if (ic->nb_programs) {
        AVProgram *prog = ic->programs[0];
        p.id = prog->id;
        for (unsigned i = 0; i < prog->nb_stream_indexes; i++)
            p.streams << ic->streams[prog->stream_index[i]]->codecpar->codec_type;
    }
    avformat_close_input(&ic);
    return p;
}

// count counts attachment streams, while data, filename and mimetype come from the last one seen,
// since each attachment overwrites them.
struct AttachmentFacts {
    int count = 0;
    QByteArray data;
    QString filename, mimetype;
};

AttachmentFacts attachments_of(const QString &file)
{
    AttachmentFacts a;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, file.toLocal8Bit().constData(), nullptr, nullptr) < 0)
        return a;
    avformat_find_stream_info(ic, nullptr);
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        AVStream *st = ic->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_ATTACHMENT)
            continue;
        a.count++;
        // The attachment's file contents are carried in the stream's extradata.
        a.data = QByteArray((const char *)st->codecpar->extradata, st->codecpar->extradata_size);
        if (const AVDictionaryEntry *t = av_dict_get(st->metadata, "filename", nullptr, 0))
            a.filename = t->value;
        if (const AVDictionaryEntry *t = av_dict_get(st->metadata, "mimetype", nullptr, 0))
            a.mimetype = t->value;
    }
    avformat_close_input(&ic);
    return a;
}

// Builds a compact layout string compared against expected strings, e.g. a 320x240 video and a
// stereo audio give "v320x240 a2"; other stream types show their type name, and no streams gives
// "".
QString stream_summary(const FileFacts &f)
{
    QStringList parts;
    for (const StreamFacts &s : f.streams) {
        if (s.type == "video")
            parts << QString("v%1x%2").arg(s.width).arg(s.height);
        else if (s.type == "audio")
            parts << QString("a%1").arg(s.channels);
        else
            parts << QString::fromStdString(s.type);
    }
    return parts.join(" ");
}

} // namespace

// Each test runs the engine with command-line arguments, then checks its exit code, captured log
// and the written files, through probe_file or by reading them with libavformat directly.
class TestEngineGraphs : public EngineTestBase {
    Q_OBJECT

    QString multi; // 320x240 and 160x120 video, stereo and mono audio

    int run(const QStringList &args, LogCapture *log)
    {
        // A fresh TranscodeContext per call means no engine state carries from one run to the
        // next; the engine's exit code is returned as is, 0 on success and 1 in the failure cases
        // these tests expect.
        TranscodeContext ctx;
        return run_engine(&ctx, args, log);
    }

private slots:
    void initTestCase()
    {
        // Clips must exist first, since the graph below reads src.
        makeClips();
        // A file with two streams of each type, made by the engine itself from
        // one complex graph.
        multi = path("multi.mkv");
        LogCapture log;
        // The graph splits the video into a full-size and a 160x120 copy and the audio into stereo
        // and a mono pan; the four label maps fix the order, so streams 0 to 3 are v320x240,
        // v160x120, a2, a1, which mappingTable's rows rely on.
        QVERIFY2(run(QStringList{"-i", src, "-filter_complex",
                                 "[0:v]split[a][b];[b]scale=160:120[c];[0:a]asplit[x][y];[y]pan=mono|c0=c0[z]",
                                 "-map", "[a]", "-map", "[c]", "-map", "[x]", "-map", "[z]", "-c:v", "mpeg4",
                                 "-c:a", "aac", "-y", multi},
                     &log) == 0,
                 log.get().c_str());
        FileFacts f = probe_file(multi.toStdString());
        QVERIFY(f.ok);
        QCOMPARE(stream_summary(f), QString("v320x240 v160x120 a2 a1"));
        // The lower packet bounds make a stream that stopped early fail.
        for (const StreamFacts &s : f.streams)
            QVERIFY2(s.packets >= (s.type == "video" ? 49 : 80), s.type.c_str());
    }

    void complexGraphs_data()
    {
        QTest::addColumn<QStringList>("args");
        // File names that replace the OUT0, OUT1 placeholders in args, by position.
        QTest::addColumn<QStringList>("outs");
        QTest::addColumn<QStringList>("layouts"); // per output file, stream_summary
        QTest::addColumn<int>("result");
        // Substring the log must contain; empty skips the check.
        QTest::addColumn<QString>("message");

        QTest::newRow("split scale hflip, two outputs in one file")
            << QStringList{"-filter_complex", "[0:v]split[a][b];[a]scale=160:120[c];[b]hflip[d]", "-map", "[c]",
                           "-map", "[d]", "-c:v", "mpeg4", "OUT0"}
            << QStringList{"cg1.mkv"} << QStringList{"v160x120 v320x240"} << 0 << "";
        QTest::newRow("labels mapped to two files")
            << QStringList{"-filter_complex", "[0:v]split=2[v][w];[w]scale=64:48[s]", "-map", "[v]", "-map", "0:a",
                           "OUT0", "-map", "[s]", "OUT1"}
            << QStringList{"cg2a.mkv", "cg2b.mkv"} << QStringList{"v320x240 a2", "v64x48"} << 0 << "";
        // No -map is given, so the graph's unlabelled output is taken and an audio stream is still
        // chosen automatically beside it.
        QTest::newRow("unlabelled output picked up, audio chosen automatically")
            << QStringList{"-lavfi", "[0:v]scale=200:100", "OUT0"} << QStringList{"cg3.mkv"}
            << QStringList{"v200x100 a2"} << 0 << "";
        QTest::newRow("unlabelled input takes the first free stream")
            << QStringList{"-filter_complex", "hflip,scale=100:80[out]", "-map", "[out]", "OUT0"}
            << QStringList{"cg4.mkv"} << QStringList{"v100x80"} << 0 << "";
        QTest::newRow("audio graph beside a mapped video")
            << QStringList{"-filter_complex", "[0:a]volume=0.5,pan=mono|c0=c0[q]", "-map", "0:v", "-map", "[q]",
                           "OUT0"}
            << QStringList{"cg5.mkv"} << QStringList{"v320x240 a1"} << 0 << "";
        // Failure rows expect exit code 1 and a log substring; their layouts are never read
        // because the test returns before probing.
        QTest::newRow("bad file index in a graph")
            << QStringList{"-filter_complex", "[7:v]null[o]", "-map", "[o]", "OUT0"} << QStringList{"cgx1.mkv"}
            << QStringList{""} << 1 << "Invalid file index 7 in filtergraph description";
        QTest::newRow("unconnected graph output")
            << QStringList{"-filter_complex", "[0:v]split[a][b]", "-map", "[a]", "OUT0"} << QStringList{"cgx2.mkv"}
            << QStringList{""} << 1 << "has an unconnected output";
        QTest::newRow("map of a label no graph has")
            << QStringList{"-filter_complex", "[0:v]null[a]", "-map", "[nosuch]", "OUT0"} << QStringList{"cgx3.mkv"}
            << QStringList{""} << 1 << "Output with label 'nosuch' does not exist";
        QTest::newRow("stream specifier matching nothing")
            << QStringList{"-filter_complex", "[0:s:0]null[a]", "-map", "[a]", "OUT0"} << QStringList{"cgx4.mkv"}
            << QStringList{""} << 1 << "matches no streams";
        QTest::newRow("copy of a graph output")
            << QStringList{"-filter_complex", "[0:v]null[a]", "-map", "[a]", "-c:v", "copy", "OUT0"}
            << QStringList{"cgx5.mkv"} << QStringList{""} << 1 << "Filtering and streamcopy cannot be used together";
        QTest::newRow("simple filter on a graph output")
            << QStringList{"-filter_complex", "[0:v]null[a]", "-map", "[a]", "-vf", "hflip", "OUT0"}
            << QStringList{"cgx6.mkv"} << QStringList{""} << 1 << "cannot be used together for the same stream";
        // A label can feed only one output, so the second map of [a] fails even though the graph
        // defines it.
        QTest::newRow("one label mapped twice")
            << QStringList{"-filter_complex", "[0:v]null[a]", "-map", "[a]", "OUT0", "-map", "[a]", "OUT1"}
            << QStringList{"cgx8a.mkv", "cgx8b.mkv"} << QStringList{"", ""} << 1
            << "Output with label 'a' does not exist in any defined filter graph, or was already used elsewhere";
        // The anull pad wants audio, so a video specifier finds no matching stream for it.
        QTest::newRow("audio pad fed from video")
            << QStringList{"-filter_complex", "[0:v]anull[a]", "-map", "[a]", "OUT0"} << QStringList{"cgx9.mkv"}
            << QStringList{""} << 1 << "matches no streams";
        QTest::newRow("graph that does not parse")
            << QStringList{"-filter_complex", "[0:v]nosuchfilter[a]", "-map", "[a]", "OUT0"}
            << QStringList{"cgx7.mkv"} << QStringList{""} << 1 << "Error initializing complex filters";
    }

    void complexGraphs()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, outs);
        QFETCH(QStringList, layouts);
        QFETCH(int, result);
        QFETCH(QString, message);
        // -y lets reruns overwrite old outputs; the source is always input 0.
        QStringList full{"-y", "-i", src};
        // a is a copy, so replacing placeholders leaves args untouched; e.g. with outs
        // {"cg2a.mkv", "cg2b.mkv"} "OUT1" becomes the full path of cg2b.mkv.
        for (QString a : args) {
            for (int i = 0; i < outs.size(); i++)
                a.replace(QString("OUT%1").arg(i), path(outs[i]));
            full << a;
        }
        LogCapture log;
        QCOMPARE(run(full, &log), result);
        if (!message.isEmpty())
            QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
        // A failed run leaves no files worth probing.
        if (result != 0)
            return;
        for (int i = 0; i < outs.size(); i++) {
            FileFacts f = probe_file(path(outs[i]).toStdString());
            QVERIFY2(f.ok, qPrintable(outs[i]));
            QCOMPARE(stream_summary(f), layouts[i]);
            for (const StreamFacts &s : f.streams) {
                // Every stream runs the whole 2 s.
                QVERIFY2(s.duration > 1.8 && s.duration < 2.3, qPrintable(QString::number(s.duration)));
                if (s.type == "video")
                    QVERIFY2(s.packets >= 49 && s.packets <= 51, qPrintable(QString::number(s.packets)));
            }
        }
    }

    void hflipMirrorsThePicture()
    {
        // The graph's hflip output really is the mirror of the plain branch:
        // the source's luma rises with x, so the mirrored first row falls.
        LogCapture log;
        const QString out = path("mirror.mkv");
        // ffv1 is lossless, so decoded pixels can be compared within 2; one frame per stream is
        // enough.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-filter_complex", "[0:v]split[a][b];[b]hflip[m]", "-map", "[a]",
                                 "-map", "[m]", "-c:v", "ffv1", "-frames:v", "1", out},
                     &log),
                 0);
        AVFormatContext *ic = nullptr;
        QVERIFY(avformat_open_input(&ic, out.toLocal8Bit().constData(), nullptr, nullptr) >= 0);
        QVERIFY(avformat_find_stream_info(ic, nullptr) >= 0);
        QCOMPARE(int(ic->nb_streams), 2);
        // rows[s] receives the first luma row of the first decoded frame of stream s.
        std::vector<std::vector<uint8_t>> rows(2);
        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        for (unsigned s = 0; s < 2; s++) {
            const AVCodec *dec = avcodec_find_decoder(ic->streams[s]->codecpar->codec_id);
            AVCodecContext *dc = avcodec_alloc_context3(dec);
            avcodec_parameters_to_context(dc, ic->streams[s]->codecpar);
            QVERIFY(avcodec_open2(dc, dec, nullptr) >= 0);
            // Each pass reads the file again from the start, since the previous stream's pass has
            // consumed packets.
            av_seek_frame(ic, -1, 0, AVSEEK_FLAG_BACKWARD);
            while (rows[s].empty() && av_read_frame(ic, pkt) >= 0) {
                // A packet the decoder buffers without returning a frame just leads to the next
                // read; only the first frame->width bytes of plane 0 are taken, which is row 0
                // whatever the line size.
                if (pkt->stream_index == (int)s && avcodec_send_packet(dc, pkt) >= 0 &&
                    avcodec_receive_frame(dc, frame) >= 0)
                    rows[s].assign(frame->data[0], frame->data[0] + frame->width);
                av_packet_unref(pkt);
            }
            avcodec_free_context(&dc);
        }
        av_frame_free(&frame);
        av_packet_free(&pkt);
        avformat_close_input(&ic);
        QCOMPARE(int(rows[0].size()), 320);
        QCOMPARE(int(rows[1].size()), 320);
        // Checks that the source really has a left-to-right ramp, so the mirror comparison below
        // cannot pass on a flat picture.
        QVERIFY(rows[0][200] > rows[0][10] + 100);
        for (int x = 0; x < 320; x += 13)
            QVERIFY2(qAbs(int(rows[0][x]) - int(rows[1][319 - x])) <= 2, qPrintable(QString::number(x)));
    }

    void oneInputGraphsBorrowTheirSource_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QString>("graph");
        QTest::addColumn<bool>("borrowed");
        QTest::addColumn<int>("width");
        QTest::newRow("one input") << QStringList{"-i", "SRC"} << "[0:v]hflip[v]" << true << 320;
        // hstack puts two 320-wide pictures side by side, hence 640.
        QTest::newRow("two inputs") << QStringList{"-i", "SRC", "-i", "SRC"} << "[0:v][1:v]hstack[v]" << false << 640;
    }

    void oneInputGraphsBorrowTheirSource()
    {
        // "-enc_time_base -1" asks for the source's time base: the output of a
        // graph with one input has that stream as its source, the output of
        // a graph with two has none and falls back with a warning.
        QFETCH(QStringList, inputs);
        QFETCH(QString, graph);
        QFETCH(bool, borrowed);
        QFETCH(int, width);
        inputs.replaceInStrings("SRC", src);
        // The name carries the width so the two rows write different files.
        const QString out = path(QString("borrow_%1.mkv").arg(width));
        LogCapture log;
        QVERIFY2(run(QStringList{"-y"} + inputs +
                         QStringList{"-filter_complex", graph, "-map", "[v]", "-enc_time_base", "-1", out},
                     &log) == 0,
                 log.get().c_str());
        // The fallback warning must appear exactly when the source time base cannot be borrowed.
        QCOMPARE(log.contains("not available, using default time base"), !borrowed);
        QCOMPARE(stream_summary(probe_file(out.toStdString())), QString("v%1x240").arg(width));
    }

    void filterComplexScript()
    {
        const QString script = path("graph.txt");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Spaces around the labels show the script is parsed like an inline graph.
        f.write("[0:v] scale=96:64 [small]");
        f.close();
        LogCapture log;
        const QString out = path("script.mkv");
        QVERIFY2(run(QStringList{"-y", "-i", src, "-filter_complex_script", script, "-map", "[small]", out}, &log) ==
                     0,
                 log.get().c_str());
        QCOMPARE(stream_summary(probe_file(out.toStdString())), QString("v96x64"));
        LogCapture missing;
        // A missing script fails with exit code 1 before any mapping is considered.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-filter_complex_script", path("nosuch.txt"), out}, &missing), 1);
        QVERIFY(missing.contains("Error opening file"));
    }

    // Every row runs against multi, whose streams in order are v320x240, v160x120, a2, a1.
    void mappingTable_data()
    {
        QTest::addColumn<QStringList>("maps");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("message");

        // Without -map the engine picks one video, the larger, and one audio, the one with more
        // channels.
        QTest::newRow("automatic: largest video, most channels") << QStringList{} << 0 << "v320x240 a2" << "";
        QTest::newRow("second video, first audio")
            << QStringList{"-map", "0:v:1", "-map", "0:a:0"} << 0 << "v160x120 a2" << "";
        QTest::newRow("everything") << QStringList{"-map", "0"} << 0 << "v320x240 v160x120 a2 a1" << "";
        QTest::newRow("everything but the second audio")
            << QStringList{"-map", "0", "-map", "-0:a:1"} << 0 << "v320x240 v160x120 a2" << "";
        QTest::newRow("negative map of all video") << QStringList{"-map", "0", "-map", "-0:v"} << 0 << "a2 a1" << "";
        // A trailing ? lets a map that matches nothing pass silently.
        QTest::newRow("optional subtitles that are not there")
            << QStringList{"-map", "0:v:0", "-map", "0:s?"} << 0 << "v320x240" << "";
        QTest::newRow("subtitles that are not there")
            << QStringList{"-map", "0:v:0", "-map", "0:s"} << 1 << "" << "matches no streams";
        QTest::newRow("invalid file index") << QStringList{"-map", "9"} << 1 << "" << "Invalid input file index";
        // -vn drops video even when it was mapped explicitly.
        QTest::newRow("video off skips a mapped video")
            << QStringList{"-map", "0:v:1", "-map", "0:a:1", "-vn"} << 0 << "a1" << "";
        // Indexes pick streams directly, and the output follows map order: 0:3 is the mono audio,
        // 0:1 the small video.
        QTest::newRow("by stream index") << QStringList{"-map", "0:3", "-map", "0:1"} << 0 << "a1 v160x120" << "";
    }

    void mappingTable()
    {
        QFETCH(QStringList, maps);
        QFETCH(int, result);
        QFETCH(QString, layout);
        QFETCH(QString, message);
        // Each row gets its own file from its tag, e.g. "by stream index" gives
        // map_by_stream_index.mkv.
        const QString out = path(QString("map_%1.mkv").arg(QTest::currentDataTag()).replace(' ', '_'));
        LogCapture log;
        // Stream copy keeps the layouts purely a matter of stream selection.
        QCOMPARE(run(QStringList{"-y", "-i", multi} + maps + QStringList{"-c", "copy", out}, &log), result);
        if (!message.isEmpty())
            QVERIFY2(log.contains(message.toUtf8().constData()), log.get().c_str());
        if (result == 0)
            QCOMPARE(stream_summary(probe_file(out.toStdString())), layout);
    }

    void mapChannelSwapsStereo()
    {
        // Left holds +0.25, right -0.5: after the swap they trade places.
        const QString dc = path("dc.wav");
        ClipSpec spec;
        spec.video = false;
        spec.audio_codec = "pcm_s16le";
        spec.sample_rate = 48000;
        spec.dc_channels = true;
        // make returns an empty string on success.
        QCOMPARE(make(dc, spec), QString());
        const QString out = path("swapped.wav");
        LogCapture log;
        QVERIFY2(run(QStringList{"-y", "-i", dc, "-map_channel", "0.0.1", "-map_channel", "0.0.0", "-c:a",
                                 "pcm_s16le", out},
                     &log) == 0,
                 log.get().c_str());
        QVERIFY(log.contains("-map_channel is forwarded to lavfi"));
        std::vector<int16_t> in = first_pcm_samples(dc, 200), sw = first_pcm_samples(out, 200);
        QCOMPARE(int(in.size()), 200);
        QCOMPARE(int(sw.size()), 200);
        // Worked values: +0.25 of full scale is 0.25 × 32768 = 8192 and -0.5 is -16384; even
        // indexes are left, odd are right.
        QVERIFY(qAbs(in[100] - 8192) <= 2 && qAbs(in[101] + 16384) <= 2);
        // Steps one stereo frame at a time: each output left must equal the input right, and the
        // reverse.
        for (int i = 0; i < 200; i += 2) {
            QVERIFY2(qAbs(sw[i] - in[i + 1]) <= 2, qPrintable(QString::number(i)));
            QVERIFY2(qAbs(sw[i + 1] - in[i]) <= 2, qPrintable(QString::number(i)));
        }
        // A muted channel and a channel the input lacks.
        const QString muted = path("muted.wav");
        // -1 mutes the first output channel while the second takes input channel 0, so left reads
        // 0 and right 8192; the earlier log capture is reused.
        QCOMPARE(run(QStringList{"-y", "-i", dc, "-map_channel", "-1", "-map_channel", "0.0.0", "-c:a", "pcm_s16le",
                                 muted},
                     &log),
                 0);
        std::vector<int16_t> m = first_pcm_samples(muted, 20);
        QCOMPARE(int(m.size()), 20);
        QCOMPARE(int(m[10]), 0);
        QVERIFY(qAbs(m[11] - 8192) <= 2);
        LogCapture bad;
        // The stereo input has no channel 5.
        QCOMPARE(run(QStringList{"-y", "-i", dc, "-map_channel", "0.0.5", out}, &bad), 1);
        QVERIFY(bad.contains("mapchan: invalid audio channel #0.0.5"));
    }

    void targetPalDvd()
    {
        const QString out = path("dvd.mpg");
        LogCapture log;
        // -t 1 keeps the MPEG-2 and AC-3 encode short.
        QVERIFY2(run(QStringList{"-y", "-i", src, "-target", "pal-dvd", "-t", "1", out}, &log) == 0, log.get().c_str());
        FileFacts f = probe_file(out.toStdString());
        QVERIFY(f.ok);
        // Only streams other than video and audio reach the codec check in the loop.
        QCOMPARE(QString::fromStdString(f.format), QString("mpeg"));
        // The DVD multiplex also carries its navigation packets as a stream.
        const StreamFacts *v = nullptr, *a = nullptr;
        for (const StreamFacts &s : f.streams) {
            if (s.type == "video")
                v = &s;
            else if (s.type == "audio")
                a = &s;
            else
                QCOMPARE(QString::fromStdString(s.codec), QString("dvd_nav_packet"));
        }
        QVERIFY(v && a);
        QCOMPARE(QString::fromStdString(v->codec), QString("mpeg2video"));
        QCOMPARE(v->width, 720);
        QCOMPARE(v->height, 576);
        QCOMPARE(QString::fromStdString(v->pix_fmt), QString("yuv420p"));
        QCOMPARE(QString::fromStdString(a->codec), QString("ac3"));
        QCOMPARE(a->sample_rate, 48000);
        // 25 frames a second for one second.
        QVERIFY2(v->packets >= 24 && v->packets <= 26, QByteArray::number(v->packets));
        LogCapture unknown;
        QCOMPARE(run(QStringList{"-y", "-i", src, "-target", "pal-laserdisc", out}, &unknown), 1);
        // The pal- prefix is taken off first, so the log names only the rest.
        QVERIFY(unknown.contains("Unknown target: laserdisc"));
        // Without a prefix the norm must come from an input's time base; the
        // mp4 source (1/12800) tells nothing.
        LogCapture norm;
        // Without a prefix and with no usable input time base the run fails.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-target", "dvd", out}, &norm), 1);
        QVERIFY(norm.contains("Could not determine norm (PAL/NTSC/NTSC-Film) for target."));
    }

    void programs()
    {
        const QString out = path("prog.ts");
        LogCapture log;
        QVERIFY2(run(QStringList{"-y", "-i", src, "-c:v", "mpeg2video", "-c:a", "mp2", "-program",
                                 "program_num=7:title=Main:st=0:st=1", out},
                     &log) == 0,
                 log.get().c_str());
        ProgramFacts p = programs_of(out);
        QCOMPARE(p.count, 1);
        QCOMPARE(p.id, 7);
        QCOMPARE(p.streams, (QList<int>{AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}));
        LogCapture bad;
        // An unknown key in the -program string fails the run.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-program", "colour=red", out}, &bad), 1);
        QVERIFY(bad.contains("Unknown program key colour."));
    }

    void attachmentsRoundTrip()
    {
        const QString font = path("notes.txt");
        QByteArray bytes;
        // 3000 bytes of the repeating alphabet, so a truncated or shifted copy fails the
        // comparison.
        for (int i = 0; i < 3000; i++)
            bytes.append(char('a' + i % 26));
        QFile f(font);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const QString out = path("attached.mkv");
        LogCapture log;
        QVERIFY2(run(QStringList{"-y", "-i", src, "-attach", font, "-metadata:s:t", "mimetype=text/plain", "-c", "copy",
                                 out},
                     &log) == 0,
                 log.get().c_str());
        // The attachment follows the two streams taken from src, hence index 2.
        QVERIFY(log.contains(("File " + font.toStdString() + " -> Stream #0:2").c_str()));
        AttachmentFacts a = attachments_of(out);
        QCOMPARE(a.count, 1);
        QCOMPARE(a.filename, QString("notes.txt"));
        QCOMPARE(a.mimetype, QString("text/plain"));
        QCOMPARE(a.data, bytes);

        // Dumped back out under a given name and under its own name.
        const QString dumped = path("dumped.bin");
        // -dump_attachment is an input option, so it stands before the -i it applies to.
        QVERIFY2(run(QStringList{"-y", "-dump_attachment:t", dumped, "-i", out, "-c", "copy", path("again.mkv")},
                     &log) == 0,
                 log.get().c_str());
        QFile d(dumped);
        QVERIFY(d.open(QIODevice::ReadOnly));
        QCOMPARE(d.readAll(), bytes);
        // No temporary file is left beside the dumped one.
        QVERIFY(!QFile::exists(dumped + ".part"));
        // The original is removed so the next dump must recreate it.
        QVERIFY(QFile::remove(font));
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        // An empty name dumps under the attachment's own filename into the working directory,
        // which is switched to the test directory so it lands where the original was.
        const int r = run(QStringList{"-y", "-dump_attachment:t:0", "", "-i", out, "-c", "copy", path("again2.mkv")},
                          &log);
        // The working directory is restored before checking r, since a failing QCOMPARE returns at
        // once and would leave it changed.
        QDir::setCurrent(cwd);
        QCOMPARE(r, 0);
        QFile own(font);
        QVERIFY(own.open(QIODevice::ReadOnly));
        QCOMPARE(own.readAll(), bytes);

        LogCapture missing;
        // An attachment path that cannot be opened fails the run with exit code 1.
        QCOMPARE(run(QStringList{"-y", "-i", src, "-attach", path("nosuch.ttf"), out}, &missing), 1);
        QVERIFY(missing.contains("Could not open attachment file"));
    }
};

// The test needs no GUI, so Qt is started without one.
QTEST_GUILESS_MAIN(TestEngineGraphs)
#include "tst_libtranscode_graphs.moc"
