#include "medialib/store/playengine.h"

#include "medialib/store/icommon.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

// What one playback opens, released in one place whatever way it ends.
struct Playback
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVFrame *frame = nullptr;
    AVFrame *picture = nullptr;
    uint8_t *buffer = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;

    ~Playback()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_free(buffer);
        av_frame_free(&picture);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

void say(const char *text)
{
    std::fputs(text, stdout);
    std::fflush(stdout);
}

} // namespace

PlayEngine *PlayEngine::instance()
{
    static PlayEngine *engine = nullptr;
    if (!engine)
        engine = new PlayEngine;
    return engine;
}

PlayEngine::PlayEngine()
    : m_thread(new QThread)
{
    connect(this, &PlayEngine::playSignal, this, &PlayEngine::onPlay);
    connect(this, &PlayEngine::pauseSignal, this, &PlayEngine::onPause);
    connect(this, &PlayEngine::stopSignal, this, &PlayEngine::onStop);
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

bool PlayEngine::setFile(const QString &path)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
    return true;
}

void PlayEngine::play()
{
    emit playSignal();
}

void PlayEngine::pause()
{
    emit pauseSignal();
}

void PlayEngine::stop()
{
    emit stopSignal();
}

void PlayEngine::onPause()
{
}

void PlayEngine::onStop()
{
}

void PlayEngine::onPlay()
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        path = m_path;
    }
    const QByteArray file = path.toUtf8();

    Playback p;
    if (!ICommon::isRegularFile(path)
        || avformat_open_input(&p.format, file.constData(), nullptr, nullptr) < 0) {
        say("Couldn't open input stream.\n");
        return;
    }
    if (avformat_find_stream_info(p.format, nullptr) < 0) {
        say("Couldn't find stream information.\n");
        return;
    }
    int streamIndex = -1;
    for (unsigned i = 0; i < p.format->nb_streams; ++i) {
        if (p.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0) {
        say("Didn't find a video stream.\n");
        return;
    }
    const AVCodecParameters *parameters = p.format->streams[streamIndex]->codecpar;
    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder) {
        say("Codec not found.\n");
        return;
    }
    p.codec = avcodec_alloc_context3(decoder);
    if (!p.codec || avcodec_parameters_to_context(p.codec, parameters) < 0
        || avcodec_open2(p.codec, decoder, nullptr) < 0) {
        say("Could not open codec.\n");
        return;
    }
    const int width = p.codec->width;
    const int height = p.codec->height;
    if (width <= 0 || height <= 0 || p.codec->pix_fmt == AV_PIX_FMT_NONE) {
        say("Could not open codec.\n");
        return;
    }

    p.frame = av_frame_alloc();
    p.picture = av_frame_alloc();
    p.packet = av_packet_alloc();
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_BGRA, width, height, 1);
    if (!p.frame || !p.picture || !p.packet || bytes <= 0)
        return;
    p.buffer = static_cast<uint8_t *>(av_malloc(size_t(bytes)));
    if (!p.buffer)
        return;
    av_image_fill_arrays(p.picture->data, p.picture->linesize, p.buffer, AV_PIX_FMT_BGRA, width,
                         height, 1);

    say("--------------- File Information ----------------\n");
    av_dump_format(p.format, 0, file.constData(), 0);
    say("-------------------------------------------------\n");

    p.scaler = sws_getContext(width, height, p.codec->pix_fmt, width, height, AV_PIX_FMT_BGRA,
                              SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!p.scaler)
        return;

    // Hands on every picture the decoder has ready, each followed by a
    // 10 ms pause in which requests to this thread are served.
    auto emitPictures = [&]() -> bool {
        for (;;) {
            const int ret = avcodec_receive_frame(p.codec, p.frame);
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
                return true;
            if (ret < 0) {
                say("Decode Error.\n");
                return false;
            }
            // The decoder may change the picture size mid-stream; only pictures
            // of the size the buffer was made for are converted.
            if (p.frame->width == width && p.frame->height == height
                && p.frame->format == p.codec->pix_fmt) {
                sws_scale(p.scaler, p.frame->data, p.frame->linesize, 0, height,
                          p.picture->data, p.picture->linesize);
                const QImage image =
                    QImage(p.picture->data[0], width, height, p.picture->linesize[0],
                           QImage::Format_RGB32)
                        .copy();
                emit playPictureChanged(image);
                QElapsedTimer wait;
                wait.start();
                while (wait.elapsed() < 10) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
                    QThread::msleep(1);
                }
            }
            av_frame_unref(p.frame);
        }
    };

    for (;;) {
        if (av_read_frame(p.format, p.packet) < 0) {
            // End of the file: let the decoder give up the pictures it holds.
            avcodec_send_packet(p.codec, nullptr);
            emitPictures();
            return;
        }
        if (p.packet->stream_index != streamIndex) {
            av_packet_unref(p.packet);
            continue;
        }
        const int sent = avcodec_send_packet(p.codec, p.packet);
        av_packet_unref(p.packet);
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            say("Decode Error.\n");
            return;
        }
        if (!emitPictures())
            return;
    }
}
