// vips (glib) before any Qt header.
#include <vips/vips.h>

#include "medialibmedia.h"

#include <QFile>

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

namespace MedialibMedia {

namespace {

QString avError(const char *what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(code, text, sizeof text);
    return QString::fromLatin1("%1: %2").arg(QLatin1String(what), QLatin1String(text));
}

int sendAndWrite(AVFormatContext *oc, AVCodecContext *ctx, AVStream *stream, AVFrame *frame)
{
    int ret = avcodec_send_frame(ctx, frame);
    if (ret < 0)
        return ret;
    AVPacket *pkt = av_packet_alloc();
    for (;;) {
        ret = avcodec_receive_packet(ctx, pkt);
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF) {
            ret = 0;
            break;
        }
        if (ret < 0)
            break;
        av_packet_rescale_ts(pkt, ctx->time_base, stream->time_base);
        pkt->stream_index = stream->index;
        ret = av_interleaved_write_frame(oc, pkt);
        if (ret < 0)
            break;
    }
    av_packet_free(&pkt);
    return ret;
}

} // namespace

void paintDetailed(int index, unsigned char *luma, int stride, int width, int height)
{
    quint32 state = 2463534242u + quint32(index) * 977u;
    for (int y = 0; y < height; ++y) {
        unsigned char *row = luma + y * stride;
        for (int x = 0; x < width; ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            // Blocks of 8 pixels keep the encoder's output small while the
            // histogram stays wide.
            if ((x & 7) == 0)
                row[x] = static_cast<unsigned char>(16 + state % 220);
            else
                row[x] = row[x - 1];
        }
    }
}

void paintBlack(int, unsigned char *luma, int stride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        std::memset(luma + y * stride, 16, size_t(width));
}

QString writeVideo(const QString &path, int width, int height, double seconds,
                   const LumaPainter &painter)
{
    const QByteArray file = path.toUtf8();
    AVFormatContext *oc = nullptr;
    int ret = avformat_alloc_output_context2(&oc, nullptr, nullptr, file.constData());
    if (ret < 0 || !oc)
        return avError("output format", ret);
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec)
        codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    AVCodecContext *ctx = avcodec_alloc_context3(codec);
    AVFrame *frame = av_frame_alloc();
    QString error;
    auto cleanup = [&]() {
        av_frame_free(&frame);
        avcodec_free_context(&ctx);
        if (oc && !(oc->oformat->flags & AVFMT_NOFILE))
            avio_closep(&oc->pb);
        avformat_free_context(oc);
    };
    ctx->width = width;
    ctx->height = height;
    ctx->time_base = AVRational{1, 10};
    ctx->framerate = AVRational{10, 1};
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->gop_size = 5;
    ctx->max_b_frames = 0;
    if (oc->oformat->flags & AVFMT_GLOBALHEADER)
        ctx->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (std::strcmp(codec->name, "libx264") == 0) {
        av_opt_set(ctx->priv_data, "preset", "ultrafast", 0);
        av_opt_set(ctx->priv_data, "x264-params", "keyint=5:min-keyint=5:scenecut=0", 0);
    }
    ret = avcodec_open2(ctx, codec, nullptr);
    if (ret < 0) {
        error = avError("encoder", ret);
        cleanup();
        return error;
    }
    AVStream *stream = avformat_new_stream(oc, nullptr);
    stream->time_base = ctx->time_base;
    avcodec_parameters_from_context(stream->codecpar, ctx);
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
    const int frames = qMax(1, int(seconds * 10 + 0.5));
    for (int i = 0; i < frames && ret >= 0; ++i) {
        av_frame_unref(frame);
        frame->format = ctx->pix_fmt;
        frame->width = width;
        frame->height = height;
        av_frame_get_buffer(frame, 0);
        painter(i, frame->data[0], frame->linesize[0], width, height);
        for (int plane = 1; plane < 3; ++plane) {
            for (int y = 0; y < (height + 1) / 2; ++y)
                std::memset(frame->data[plane] + y * frame->linesize[plane], 128,
                            size_t(frame->linesize[plane]));
        }
        frame->pts = i;
        ret = sendAndWrite(oc, ctx, stream, frame);
    }
    if (ret >= 0)
        ret = sendAndWrite(oc, ctx, stream, nullptr);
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

int countDecodedFrames(const QString &path)
{
    const QByteArray file = path.toUtf8();
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0)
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
            while (avcodec_receive_frame(ctx, frame) >= 0)
                ++count;
        }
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

bool writeTga(const QString &path, const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray bytes(18, '\0');
    bytes[2] = 2; // uncompressed true colour
    bytes[12] = char(rgb.width() & 0xff);
    bytes[13] = char(rgb.width() >> 8);
    bytes[14] = char(rgb.height() & 0xff);
    bytes[15] = char(rgb.height() >> 8);
    bytes[16] = 24;
    for (int y = rgb.height() - 1; y >= 0; --y) {
        const uchar *line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x) {
            bytes.append(char(line[3 * x + 2]));
            bytes.append(char(line[3 * x + 1]));
            bytes.append(char(line[3 * x]));
        }
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool writeVipsNative(const QString &path, int width, int height)
{
    if (VIPS_INIT("medialib-tests") != 0)
        return false;
    VipsImage *xy = nullptr;
    if (vips_xyz(&xy, width, height, nullptr) != 0)
        return false;
    VipsImage *three = nullptr;
    const int joined = vips_bandjoin_const1(xy, &three, 0.0, nullptr);
    g_object_unref(xy);
    if (joined != 0)
        return false;
    VipsImage *cast = nullptr;
    const int castOk = vips_cast(three, &cast, VIPS_FORMAT_UCHAR, nullptr);
    g_object_unref(three);
    if (castOk != 0)
        return false;
    VipsImage *bytes = nullptr;
    const int copied =
        vips_copy(cast, &bytes, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(cast);
    if (copied != 0)
        return false;
    const QByteArray file = path.toUtf8();
    const int written = vips_image_write_to_file(bytes, file.constData(), nullptr);
    g_object_unref(bytes);
    return written == 0;
}

} // namespace MedialibMedia
