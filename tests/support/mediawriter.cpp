/*
 * Builds small media files with libavformat and checks them afterwards. make_clip opens one
 * encoder for each requested stream (video, audio, subtitles, attached picture) and writes the
 * header and an optional cover packet. It then interleaves synthetic video and audio frames by
 * time, puts in one subtitle per whole second, flushes the encoders and writes the trailer. Writer
 * owns every FFmpeg object, so each early error return frees them. Errors come back as text, and
 * success as an empty string. probe_file reads a file back into per-stream facts.
 * count_decoded_frames decodes its best video stream, and the last helpers pick encoders by codec
 * id.
 */
#include "tests/support/mediawriter.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/adler32.h>
#include <libavutil/avstring.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Fine detail that moves with the picture, so that encoders have real work.
int texture(int x, int y)
{
    // The coordinates are halved, so each 2x2 block shares one hash. The top six bits, minus 32,
    // give a value from -32 to 31.
    uint32_t h = (uint32_t)(x / 2) * 374761393u + (uint32_t)(y / 2) * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return (int)((h >> 24) & 63) - 32;
}


// Given to the ASS encoder as its subtitle_header. The style named Default is the one that
// write_sub's event text refers to.
const char kAssHeader[] =
    "[Script Info]\r\nScriptType: v4.00+\r\nPlayResX: 384\r\nPlayResY: 288\r\n\r\n"
    "[V4+ Styles]\r\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\r\nStyle: Default,Arial,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,"
    "1,0,2,10,10,10,0\r\n\r\n[Events]\r\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
    "Effect, Text\r\n";

// FFmpeg's free functions take a pointer to the pointer and accept a null object, so the
// destructor works no matter which setup step failed.
struct Writer {
    AVFormatContext *oc = nullptr;
    AVCodecContext *venc = nullptr, *aenc = nullptr, *senc = nullptr, *cenc = nullptr;
    AVStream *vst = nullptr, *ast = nullptr, *sst = nullptr, *cst = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *pkt = nullptr;
    ~Writer()
    {
        avcodec_free_context(&venc);
        avcodec_free_context(&aenc);
        avcodec_free_context(&senc);
        avcodec_free_context(&cenc);
        av_frame_free(&frame);
        av_packet_free(&pkt);
        if (oc) {
            // pb exists only after avio_open has succeeded, and never for AVFMT_NOFILE muxers.
            if (oc->pb)
                avio_closep(&oc->pb);
            avformat_free_context(oc);
        }
    }
    // Fraction of video packets, from the second one on, whose bytes are replaced with noise.
    double corrupt = 0;
    // A fixed starting seed makes the same spec corrupt the same packets in every run.
    uint32_t seed = 12345;
    int written = 0;
    // Pulls every packet the encoder has ready, moves its timestamps from the encoder's time base
    // to the stream's, and writes it. The muxer may have changed the stream time base in
    // avformat_write_header, so pts 3 at 1/10 becomes 3600 at 1/12000. EAGAIN (more input needed)
    // and EOF (fully flushed) both end the loop with 0.
    int drain(AVCodecContext *enc, AVStream *st)
    {
        for (;;) {
            int ret = avcodec_receive_packet(enc, pkt);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return 0;
            if (ret < 0)
                return ret;
            av_packet_rescale_ts(pkt, enc->time_base, st->time_base);
            pkt->stream_index = st->index;
            // Only video packets are corrupted, and the post-increment leaves the first packet
            // intact.
            if (corrupt > 0 && enc == venc && written++ > 0) {
                seed = seed * 1103515245u + 12345u;
                // (seed >> 8) % 1000 gives 0 to 999. With corrupt 0.25, values below 250 pass,
                // which is about a quarter of the packets.
                if ((seed >> 8) % 1000 < corrupt * 1000) {
                    // The packet data may be shared, so it is made writable before it is
                    // overwritten. Its size and timestamps stay the same, so the muxer still
                    // accepts it.
                    av_packet_make_writable(pkt);
                    for (int i = 0; i < pkt->size; i++) {
                        seed = seed * 1103515245u + 12345u;
                        pkt->data[i] = (uint8_t)(seed >> 16);
                    }
                }
            }
            ret = av_interleaved_write_frame(oc, pkt);
            if (ret < 0)
                return ret;
        }
    }
};

std::string err(const char *what, int ret)
{
    char buf[128];
    av_strerror(ret, buf, sizeof(buf));
    return std::string(what) + ": " + buf;
}

} // namespace

std::string make_clip(const std::string &path, const ClipSpec &spec)
{
    Writer w;
    w.corrupt = spec.corrupt_fraction;
    // With no format given, the container is chosen from the suffix of path.
    int ret = avformat_alloc_output_context2(&w.oc, nullptr, nullptr, path.c_str());
    if (ret < 0 || !w.oc)
        return err("alloc output", ret);
    w.pkt = av_packet_alloc();
    w.frame = av_frame_alloc();
    if (spec.video) {
        const AVCodec *c = avcodec_find_encoder_by_name(spec.video_codec.c_str());
        if (!c)
            return "no video encoder " + spec.video_codec;
        w.vst = avformat_new_stream(w.oc, nullptr);
        w.venc = avcodec_alloc_context3(c);
        w.venc->width = spec.width;
        w.venc->height = spec.height;
        // A time base of 1/fps makes each frame's index its pts.
        w.venc->time_base = AVRational{1, spec.fps};
        w.venc->framerate = AVRational{spec.fps, 1};
        // The fill loops below rely on this three-plane layout with chroma at half size.
        w.venc->pix_fmt = AV_PIX_FMT_YUV420P;
        w.venc->gop_size = spec.gop;
        if (spec.video_bit_rate > 0)
            w.venc->bit_rate = spec.video_bit_rate;
        // A negative max_b_frames keeps the encoder's default.
        if (spec.max_b_frames >= 0)
            w.venc->max_b_frames = spec.max_b_frames;
        // Containers that keep codec setup in the stream header need the encoder to put it in
        // extradata instead of in the packets.
        if (w.oc->oformat->flags & AVFMT_GLOBALHEADER)
            w.venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary *o = nullptr;
        if (spec.video_codec == "libx264") {
            av_dict_set(&o, "preset", "ultrafast", 0);
            if (!spec.x264_params.empty())
                av_dict_set(&o, "x264-params", spec.x264_params.c_str(), 0);
        }
        ret = avcodec_open2(w.venc, c, &o);
        av_dict_free(&o);
        if (ret < 0)
            return err("open video encoder", ret);
        // Copied after avcodec_open2 so that the extradata and any values the encoder settled on
        // are included.
        avcodec_parameters_from_context(w.vst->codecpar, w.venc);
        w.vst->time_base = w.venc->time_base;
        w.vst->avg_frame_rate = w.venc->framerate;
        if (spec.rotation) {
            uint8_t *sd = av_stream_new_side_data(w.vst, AV_PKT_DATA_DISPLAYMATRIX, sizeof(int32_t) * 9);
            // av_display_rotation_set takes degrees counter-clockwise, so the clockwise
            // spec.rotation is negated. A fixture rotation of 90 becomes -90 here and 90 in the
            // matrix.
            av_display_rotation_set((int32_t *)sd, -spec.rotation);
        }
    }
    if (spec.audio) {
        const AVCodec *c = avcodec_find_encoder_by_name(spec.audio_codec.c_str());
        if (!c)
            return "no audio encoder " + spec.audio_codec;
        w.ast = avformat_new_stream(w.oc, nullptr);
        w.aenc = avcodec_alloc_context3(c);
        w.aenc->sample_rate = spec.sample_rate;
        // Default channel layout for the requested channel count.
        av_channel_layout_default(&w.aenc->ch_layout, spec.channels);
        // Uses the encoder's first supported sample format, or S16 if it lists none. The fill
        // switch handles only five formats.
        w.aenc->sample_fmt = c->sample_fmts ? c->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        w.aenc->time_base = AVRational{1, spec.sample_rate};
        w.aenc->bit_rate = spec.audio_bit_rate;
        if (w.oc->oformat->flags & AVFMT_GLOBALHEADER)
            w.aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = avcodec_open2(w.aenc, c, nullptr);
        if (ret < 0)
            return err("open audio encoder", ret);
        avcodec_parameters_from_context(w.ast->codecpar, w.aenc);
        w.ast->time_base = w.aenc->time_base;
    }
    // Any subtitle codec other than "ass" gets bitmap rectangles.
    const bool bitmap_subs = spec.subtitle_codec != "ass";
    if (spec.subtitles) {
        const AVCodec *c = avcodec_find_encoder_by_name(spec.subtitle_codec.c_str());
        if (!c)
            return "no subtitle encoder " + spec.subtitle_codec;
        w.sst = avformat_new_stream(w.oc, nullptr);
        w.senc = avcodec_alloc_context3(c);
        w.senc->time_base = AVRational{1, 1000};
        if (bitmap_subs) {
            w.senc->width = spec.width;
            w.senc->height = spec.height;
        } else {
            // The string is duplicated so the context owns its own copy.
            w.senc->subtitle_header = (uint8_t *)av_strdup(kAssHeader);
            w.senc->subtitle_header_size = (int)strlen(kAssHeader);
        }
        ret = avcodec_open2(w.senc, c, nullptr);
        if (ret < 0)
            return err("open subtitle encoder", ret);
        avcodec_parameters_from_context(w.sst->codecpar, w.senc);
        w.sst->time_base = AVRational{1, 1000};
    }
    if (!spec.cover_codec.empty()) {
        const AVCodec *c = avcodec_find_encoder_by_name(spec.cover_codec.c_str());
        if (!c)
            return "no picture encoder " + spec.cover_codec;
        w.cst = avformat_new_stream(w.oc, nullptr);
        // Marks the stream as a cover picture rather than a video track.
        w.cst->disposition = AV_DISPOSITION_ATTACHED_PIC;
        w.cenc = avcodec_alloc_context3(c);
        w.cenc->width = 64;
        w.cenc->height = 48;
        w.cenc->time_base = AVRational{1, 25};
        // Uses the picture encoder's first supported pixel format, or RGB24 if it lists none.
        w.cenc->pix_fmt = c->pix_fmts ? c->pix_fmts[0] : AV_PIX_FMT_RGB24;
        ret = avcodec_open2(w.cenc, c, nullptr);
        if (ret < 0)
            return err("open picture encoder", ret);
        avcodec_parameters_from_context(w.cst->codecpar, w.cenc);
        w.cst->time_base = w.cenc->time_base;
    }
    // AVFMT_NOFILE muxers do their own I/O and get no pb.
    if (!(w.oc->oformat->flags & AVFMT_NOFILE)) {
        ret = avio_open(&w.oc->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0)
            return err("open file", ret);
    }
    ret = avformat_write_header(w.oc, nullptr);
    if (ret < 0)
        return err("write header", ret);
    if (w.cenc) {
        // One grey picture, written before any audio as the muxers expect.
        av_frame_unref(w.frame);
        w.frame->format = w.cenc->pix_fmt;
        w.frame->width = w.cenc->width;
        w.frame->height = w.cenc->height;
        av_frame_get_buffer(w.frame, 0);
        // Every allocated plane, up to four, is set to 128. Planes after the first use half the
        // height rounded up, so a 48-row picture gets 24-row chroma.
        for (int p = 0; p < 4 && w.frame->data[p]; p++)
            memset(w.frame->data[p], 128, (size_t)w.frame->linesize[p] * (p ? (w.cenc->height + 1) / 2 : w.cenc->height));
        w.frame->pts = 0;
        // One send and one receive: an encoder that holds the picture back (EAGAIN) counts as a
        // failure.
        if ((ret = avcodec_send_frame(w.cenc, w.frame)) < 0 || (ret = avcodec_receive_packet(w.cenc, w.pkt)) < 0)
            return err("encode picture", ret);
        w.pkt->stream_index = w.cst->index;
        w.pkt->flags |= AV_PKT_FLAG_KEY;
        w.pkt->pts = w.pkt->dts = 0;
        if ((ret = av_interleaved_write_frame(w.oc, w.pkt)) < 0)
            return err("write picture", ret);
    }

    // Encodes one subtitle that starts at sec seconds and lasts subtitle_ms. It is either a
    // kSubRect bitmap or an ASS event reading "Line sec".
    auto write_sub = [&](int sec) -> std::string {
        AVSubtitle sub;
        memset(&sub, 0, sizeof(sub));
        AVSubtitleRect rect;
        memset(&rect, 0, sizeof(rect));
        AVSubtitleRect *rects[1] = {&rect};
        std::string text = "0,0,Default,,0,0,0,,Line " + std::to_string(sec);
        // Every pixel uses palette entry 1.
        std::vector<uint8_t> indices((size_t)kSubRect[2] * kSubRect[3], 1);
        uint32_t palette[4] = {0x00000000u, 0xffffffffu, 0xff000000u, 0xff808080u};
        if (bitmap_subs) {
            rect.type = SUBTITLE_BITMAP;
            rect.x = kSubRect[0];
            rect.y = kSubRect[1];
            rect.w = kSubRect[2];
            rect.h = kSubRect[3];
            rect.nb_colors = 4;
            rect.data[0] = indices.data();
            rect.linesize[0] = kSubRect[2];
            rect.data[1] = (uint8_t *)palette;
        } else {
            rect.type = SUBTITLE_ASS;
            rect.ass = &text[0];
        }
        sub.num_rects = 1;
        sub.rects = rects;
        sub.end_display_time = spec.subtitle_ms;
        uint8_t buf[65536];
        int size = avcodec_encode_subtitle(w.senc, buf, sizeof(buf), &sub);
        if (size < 0)
            return err("encode subtitle", size);
        av_packet_unref(w.pkt);
        av_new_packet(w.pkt, size);
        memcpy(w.pkt->data, buf, size);
        // The start in milliseconds is moved into the stream time base. At 1/1000, second 2
        // becomes 2000.
        w.pkt->pts = w.pkt->dts = av_rescale_q(sec * 1000, AVRational{1, 1000}, w.sst->time_base);
        w.pkt->duration = av_rescale_q(spec.subtitle_ms, AVRational{1, 1000}, w.sst->time_base);
        w.pkt->stream_index = w.sst->index;
        if ((ret = av_interleaved_write_frame(w.oc, w.pkt)) < 0)
            return err("write subtitle", ret);
        return std::string();
    };
    int next_sub = 0;
    // The frame count is rounded: 0.25 s at 10 fps gives 2.5, and lround makes that 3.
    const int nframes = spec.video ? (int)std::lround(spec.seconds * spec.fps) : 0;
    const int64_t total_samples = spec.audio ? (int64_t)std::llround(spec.seconds * spec.sample_rate) : 0;
    int vi = 0;
    int64_t asamples = 0;
    // Each pass writes one video frame or one audio frame, whichever is behind in time.
    while (vi < nframes || asamples < total_samples) {
        // Video goes first while its time vi/fps is not later than the audio written so far plus
        // audio_delay. At 10 fps and 48000 Hz with 1024-sample frames, frame 1 (0.1 s) waits for
        // five audio frames (5120 samples, about 0.107 s).
        bool do_video = vi < nframes &&
                        (asamples >= total_samples ||
                         (double)vi / spec.fps <= (double)asamples / spec.sample_rate + spec.audio_delay);
        if (do_video) {
            // At each whole-second frame, the subtitle for that second is written. (int)seconds
            // truncates, so a 2.5 s clip gets subtitles at 0 and 1 s.
            if (w.senc && vi % spec.fps == 0 && next_sub < (int)spec.seconds && next_sub == vi / spec.fps) {
                std::string e = write_sub(next_sub++);
                if (!e.empty())
                    return e;
            }
            av_frame_unref(w.frame);
            w.frame->format = w.venc->pix_fmt;
            w.frame->width = spec.width;
            w.frame->height = spec.height;
            av_frame_get_buffer(w.frame, 0);
            // The painter fills only luma, and chroma is set to 128 for every row of the
            // half-height planes.
            if (spec.luma_painter) {
                spec.luma_painter(vi, w.frame->data[0], w.frame->linesize[0], spec.width, spec.height);
                for (int p = 1; p < 3; p++)
                    for (int y = 0; y < (spec.height + 1) / 2; y++)
                        memset(w.frame->data[p] + y * w.frame->linesize[p], 128, (size_t)w.frame->linesize[p]);
            } else {
                // A diagonal gradient that shifts by 3 per frame, plus texture when asked for. The
                // values wrap because of the uint8_t cast.
                for (int y = 0; y < spec.height; y++)
                    for (int x = 0; x < spec.width; x++)
                        w.frame->data[0][y * w.frame->linesize[0] + x] =
                            (uint8_t)(x + y + vi * 3 + (spec.textured ? texture(x + vi * 2, y + vi) : 0));
                for (int y = 0; y < spec.height / 2; y++)
                    for (int x = 0; x < spec.width / 2; x++) {
                        w.frame->data[1][y * w.frame->linesize[1] + x] = (uint8_t)(128 + y + vi * 2);
                        w.frame->data[2][y * w.frame->linesize[2] + x] = (uint8_t)(64 + x + vi * 5);
                    }
            }
            // pts is the frame index, counted in the 1/fps time base.
            w.frame->pts = vi++;
            if ((ret = avcodec_send_frame(w.venc, w.frame)) < 0 || (ret = w.drain(w.venc, w.vst)) < 0)
                return err("encode video", ret);
        } else {
            // Encoders that take any number of samples report frame_size 0, and get 1024.
            int n = w.aenc->frame_size > 0 ? w.aenc->frame_size : 1024;
            av_frame_unref(w.frame);
            w.frame->format = w.aenc->sample_fmt;
            w.frame->nb_samples = n;
            w.frame->sample_rate = w.aenc->sample_rate;
            av_channel_layout_copy(&w.frame->ch_layout, &w.aenc->ch_layout);
            av_frame_get_buffer(w.frame, 0);
            for (int i = 0; i < n; i++) {
                // A 440 Hz tone at 0.3 of full scale, or silence.
                const double tone = spec.silent_audio ? 0.0 : 0.3 * sin(2 * M_PI * 440.0 * (asamples + i) / spec.sample_rate);
                for (int ch = 0; ch < spec.channels; ch++) {
                    // With dc_channels, channels alternate between the two kDcLevel values instead
                    // of the tone.
                    const double v = spec.dc_channels ? kDcLevel[ch % 2] : tone;
                    // Planar formats write one plane per channel, and packed formats interleave at
                    // i * channels + ch. For stereo S16, sample 3 of channel 1 lands at index 7.
                    switch (w.aenc->sample_fmt) {
                    case AV_SAMPLE_FMT_FLTP: ((float *)w.frame->data[ch])[i] = (float)v; break;
                    case AV_SAMPLE_FMT_S16P: ((int16_t *)w.frame->data[ch])[i] = (int16_t)(v * 32767); break;
                    case AV_SAMPLE_FMT_S32P: ((int32_t *)w.frame->data[ch])[i] = (int32_t)(v * 2147483647.0); break;
                    case AV_SAMPLE_FMT_S16: ((int16_t *)w.frame->data[0])[i * spec.channels + ch] = (int16_t)(v * 32767); break;
                    case AV_SAMPLE_FMT_FLT: ((float *)w.frame->data[0])[i * spec.channels + ch] = (float)v; break;
                    default: return "unsupported sample format";
                    }
                }
            }
            // The time base is 1/sample_rate, so the delay is added in samples: 0.5 s at 48000 Hz
            // adds 24000.
            w.frame->pts = asamples + (int64_t)std::llround(spec.audio_delay * spec.sample_rate);
            asamples += n;
            if ((ret = avcodec_send_frame(w.aenc, w.frame)) < 0 || (ret = w.drain(w.aenc, w.ast)) < 0)
                return err("encode audio", ret);
        }
    }
    // Subtitles not yet written (those of a clip with video go in as the
    // video reaches their time, so that the file is interleaved).
    for (; w.senc && next_sub < (int)spec.seconds; next_sub++) {
        // Audio-only clips get all their subtitles here, after the samples.
        std::string e = write_sub(next_sub);
        if (!e.empty())
            return e;
    }
    if (w.venc) {
        // A null frame puts the encoder into draining, and drain returns once it reports EOF.
        avcodec_send_frame(w.venc, nullptr);
        if ((ret = w.drain(w.venc, w.vst)) < 0)
            return err("flush video", ret);
    }
    if (w.aenc) {
        avcodec_send_frame(w.aenc, nullptr);
        if ((ret = w.drain(w.aenc, w.ast)) < 0)
            return err("flush audio", ret);
    }
    ret = av_write_trailer(w.oc);
    if (ret < 0)
        return err("trailer", ret);
    return std::string();
}

// ok stays false if the file cannot be opened or its streams cannot be read, and all other facts
// are then left at their defaults.
FileFacts probe_file(const std::string &path, bool hashes)
{
    FileFacts f;
    AVFormatContext *ic = nullptr;
    if (avformat_open_input(&ic, path.c_str(), nullptr, nullptr) < 0)
        return f;
    if (avformat_find_stream_info(ic, nullptr) < 0) {
        avformat_close_input(&ic);
        return f;
    }
    f.ok = true;
    f.format = ic->iformat->name;
    // Converts from AV_TIME_BASE units to seconds, with 0 when the container reports no duration.
    f.duration = ic->duration > 0 ? ic->duration / (double)AV_TIME_BASE : 0;
    if (const AVDictionaryEntry *t = av_dict_get(ic->metadata, "title", nullptr, 0))
        f.title = t->value;
    f.metadata_count = av_dict_count(ic->metadata);
    // INT64_MIN marks a stream where no timestamp has been seen yet.
    std::vector<int64_t> first(ic->nb_streams, INT64_MIN), last(ic->nb_streams, INT64_MIN);
    for (unsigned i = 0; i < ic->nb_streams; i++) {
        AVStream *st = ic->streams[i];
        StreamFacts s;
        s.disposition = st->disposition;
        const char *t = av_get_media_type_string(st->codecpar->codec_type);
        s.type = t ? t : "unknown";
        s.codec = avcodec_get_name(st->codecpar->codec_id);
        s.width = st->codecpar->width;
        s.height = st->codecpar->height;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            const char *n = av_get_pix_fmt_name((AVPixelFormat)st->codecpar->format);
            s.pix_fmt = n ? n : "";
            if (st->avg_frame_rate.num && st->avg_frame_rate.den)
                s.fps = av_q2d(st->avg_frame_rate);
        }
        s.sample_rate = st->codecpar->sample_rate;
        s.channels = st->codecpar->ch_layout.nb_channels;
        s.profile = st->codecpar->profile;
        s.codec_tag = st->codecpar->codec_tag;
        const AVDictionaryEntry *e = av_dict_get(st->metadata, "encoder", nullptr, 0);
        if (e)
            s.encoder_tag = e->value;
        f.streams.push_back(s);
    }
    AVPacket *pkt = av_packet_alloc();
    while (av_read_frame(ic, pkt) >= 0) {
        unsigned si = pkt->stream_index;
        if (si < f.streams.size()) {
            // Stores the index of each key packet within its stream, so gop 10 yields 0, 10, 20
            // and so on.
            if (pkt->flags & AV_PKT_FLAG_KEY)
                f.streams[si].key_packets.push_back(f.streams[si].packets);
            f.streams[si].packets++;
            f.streams[si].bytes += pkt->size;
            // pts is used, or dts when pts is missing. The stream duration is the latest ts +
            // duration minus the earliest ts.
            int64_t ts = pkt->pts != AV_NOPTS_VALUE ? pkt->pts : pkt->dts;
            if (ts != AV_NOPTS_VALUE) {
                int64_t end = ts + pkt->duration;
                if (first[si] == INT64_MIN || ts < first[si])
                    first[si] = ts;
                if (last[si] == INT64_MIN || end > last[si])
                    last[si] = end;
            }
            if (hashes) {
                // One "stream:size:adler32" entry per packet, in read order.
                unsigned long a = av_adler32_update(1, pkt->data, pkt->size);
                f.packet_hashes.push_back(std::to_string(si) + ":" + std::to_string(pkt->size) + ":" + std::to_string(a));
            }
        }
        av_packet_unref(pkt);
    }
    av_packet_free(&pkt);
    for (unsigned i = 0; i < f.streams.size(); i++) {
        if (first[i] != INT64_MIN)
            f.streams[i].duration = (last[i] - first[i]) * av_q2d(ic->streams[i]->time_base);
    }
    avformat_close_input(&ic);
    return f;
}

// Returns the name of the H.264 encoder if there is one, else the MPEG-4 encoder's name. If
// neither exists it returns "mpeg4", which make_clip then reports as a missing video encoder.
std::string h264_or_mpeg4_encoder()
{
    const AVCodec *c = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!c)
        c = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    return c ? c->name : "mpeg4";
}

bool have_h264_encoder()
{
    return avcodec_find_encoder(AV_CODEC_ID_H264) != nullptr;
}

// An empty string means there is no encoder for that id.
std::string encoder_name(int codec_id)
{
    const AVCodec *c = avcodec_find_encoder((AVCodecID)codec_id);
    return c ? c->name : std::string();
}

// Returns -1 if the file or the decoder cannot be opened, and 0 if there is no video stream.
// Otherwise it returns the number of frames decoded, including those released by the final flush.
int count_decoded_frames(const std::string &path)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0)
        return -1;
    avformat_find_stream_info(format, nullptr);
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) {
        avformat_close_input(&format);
        return 0;
    }
    const AVCodec *decoder = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
    AVCodecContext *ctx = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(ctx, format->streams[stream]->codecpar);
    int count = -1;
    if (avcodec_open2(ctx, decoder, nullptr) == 0) {
        count = 0;
        AVPacket *packet = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream)
                avcodec_send_packet(ctx, packet);
            av_packet_unref(packet);
            // Frames are collected after every packet read, so output keeps up with input.
            while (avcodec_receive_frame(ctx, frame) >= 0)
                ++count;
        }
        // A null packet flushes the frames the decoder is still holding.
        avcodec_send_packet(ctx, nullptr);
        while (avcodec_receive_frame(ctx, frame) >= 0)
            ++count;
        av_frame_free(&frame);
        av_packet_free(&packet);
    }
    avcodec_free_context(&ctx);
    avformat_close_input(&format);
    return count;
}
