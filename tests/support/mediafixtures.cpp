#include "tests/support/mediafixtures.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/display.h>
#include <libavutil/opt.h>
}

namespace {

struct Encoder
{
    AVCodecContext *ctx = nullptr;
    AVStream *stream = nullptr;
};

QString avError(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLatin1("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

int drain(AVFormatContext *oc, Encoder &enc, AVFrame *frame)
{
    int ret = avcodec_send_frame(enc.ctx, frame);
    if (ret < 0)
        return ret;
    AVPacket *pkt = av_packet_alloc();
    for (;;) {
        ret = avcodec_receive_packet(enc.ctx, pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            ret = 0;
            break;
        }
        if (ret < 0)
            break;
        av_packet_rescale_ts(pkt, enc.ctx->time_base, enc.stream->time_base);
        pkt->stream_index = enc.stream->index;
        ret = av_interleaved_write_frame(oc, pkt);
        if (ret < 0)
            break;
    }
    av_packet_free(&pkt);
    return ret;
}

} // namespace

namespace MediaFixtures {

bool haveH264Encoder()
{
    return avcodec_find_encoder(AV_CODEC_ID_H264) != nullptr;
}

QString write(const QString &path, const Spec &spec)
{
    const QByteArray file = path.toUtf8();
    AVFormatContext *oc = nullptr;
    int ret = avformat_alloc_output_context2(&oc, nullptr, nullptr, file.constData());
    if (ret < 0 || !oc)
        return avError("output format", ret);

    Encoder video, audio;
    QString error;
    AVFrame *frame = nullptr;

    auto cleanup = [&]() {
        av_frame_free(&frame);
        avcodec_free_context(&video.ctx);
        avcodec_free_context(&audio.ctx);
        if (oc && !(oc->oformat->flags & AVFMT_NOFILE))
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    };

    if (spec.video) {
        const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
        if (!codec)
            codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
        video.ctx = avcodec_alloc_context3(codec);
        video.ctx->width = spec.width;
        video.ctx->height = spec.height;
        video.ctx->time_base = AVRational{1, 10};
        video.ctx->framerate = AVRational{10, 1};
        video.ctx->pix_fmt = AV_PIX_FMT_YUV420P;
        video.ctx->gop_size = 10;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            video.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (std::strcmp(codec->name, "libx264") == 0)
            av_opt_set(video.ctx->priv_data, "preset", "ultrafast", 0);
        ret = avcodec_open2(video.ctx, codec, nullptr);
        if (ret < 0) {
            error = avError("video encoder", ret);
            cleanup();
            return error;
        }
        video.stream = avformat_new_stream(oc, nullptr);
        video.stream->time_base = video.ctx->time_base;
        avcodec_parameters_from_context(video.stream->codecpar, video.ctx);
        if (spec.rotation != 0) {
            uint8_t *matrix = av_stream_new_side_data(video.stream, AV_PKT_DATA_DISPLAYMATRIX,
                                                      sizeof(int32_t) * 9);
            if (matrix)
                av_display_rotation_set(reinterpret_cast<int32_t *>(matrix), spec.rotation);
        }
    }

    if (spec.audio) {
        const AVCodecID id = spec.audioCodecId ? AVCodecID(spec.audioCodecId) : AV_CODEC_ID_AAC;
        const AVCodec *codec = avcodec_find_encoder(id);
        if (!codec) {
            cleanup();
            return QStringLiteral("no audio encoder");
        }
        audio.ctx = avcodec_alloc_context3(codec);
        audio.ctx->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        audio.ctx->sample_rate = 44100;
        av_channel_layout_default(&audio.ctx->ch_layout, 2);
        audio.ctx->bit_rate = 64000;
        audio.ctx->time_base = AVRational{1, 44100};
        if (oc->oformat->flags & AVFMT_GLOBALHEADER)
            audio.ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        ret = avcodec_open2(audio.ctx, codec, nullptr);
        if (ret < 0) {
            error = avError("audio encoder", ret);
            cleanup();
            return error;
        }
        audio.stream = avformat_new_stream(oc, nullptr);
        audio.stream->time_base = audio.ctx->time_base;
        avcodec_parameters_from_context(audio.stream->codecpar, audio.ctx);
    }

    if (!(oc->oformat->flags & AVFMT_NOFILE)) {
        ret = avio_open(&oc->pb, file.constData(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            error = avError("open", ret);
            cleanup();
            return error;
        }
    }
    ret = avformat_write_header(oc, nullptr);
    if (ret < 0) {
        error = avError("header", ret);
        cleanup();
        return error;
    }

    frame = av_frame_alloc();
    if (video.ctx) {
        const int frames = int(spec.seconds * 10);
        for (int i = 0; i < frames && ret >= 0; ++i) {
            av_frame_unref(frame);
            frame->format = video.ctx->pix_fmt;
            frame->width = video.ctx->width;
            frame->height = video.ctx->height;
            av_frame_get_buffer(frame, 0);
            for (int plane = 0; plane < 3; ++plane) {
                const int h = plane ? frame->height / 2 : frame->height;
                for (int y = 0; y < h; ++y)
                    std::memset(frame->data[plane] + y * frame->linesize[plane],
                                (i * 7 + y + plane * 60) & 0xff, frame->linesize[plane]);
            }
            frame->pts = i;
            ret = drain(oc, video, frame);
        }
        if (ret >= 0)
            ret = drain(oc, video, nullptr);
    }
    if (audio.ctx && ret >= 0) {
        const int frameSize = audio.ctx->frame_size > 0 ? audio.ctx->frame_size : 1024;
        const int64_t total = int64_t(spec.seconds * 44100);
        for (int64_t done = 0; done < total && ret >= 0; done += frameSize) {
            av_frame_unref(frame);
            frame->format = audio.ctx->sample_fmt;
            frame->nb_samples = frameSize;
            av_channel_layout_copy(&frame->ch_layout, &audio.ctx->ch_layout);
            frame->sample_rate = audio.ctx->sample_rate;
            av_frame_get_buffer(frame, 0);
            for (int p = 0; p < AV_NUM_DATA_POINTERS && frame->data[p]; ++p)
                std::memset(frame->data[p], 0, frame->linesize[0]);
            frame->pts = done;
            ret = drain(oc, audio, frame);
        }
        if (ret >= 0)
            ret = drain(oc, audio, nullptr);
    }
    if (ret < 0) {
        error = avError("encode", ret);
        cleanup();
        return error;
    }
    ret = av_write_trailer(oc);
    if (ret < 0)
        error = avError("trailer", ret);
    cleanup();
    return error;
}

} // namespace MediaFixtures
