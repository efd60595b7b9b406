#include "medialib/store/playengine.h"

#include "medialib/store/icommon.h"
#include "modules/avsupport/avsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutexLocker>
#include <QThread>

#include <cstdio>

extern "C" {
#include <libavutil/imgutils.h>
}

namespace {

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
    // The request number first: the engine thread takes the pending flag and
    // then reads the number, so it never starts with the number before this
    // request.
    m_request.fetch_add(1);
    m_playPending.store(true);
    emit playSignal();
}

void PlayEngine::pause()
{
    emit pauseSignal();
}

void PlayEngine::stop()
{
    m_playPending.store(false);
    m_request.fetch_add(1);
    emit stopSignal();
}

void PlayEngine::onPause()
{
}

void PlayEngine::onStop()
{
}

namespace {

// What one playback holds; every object is released when it ends, whatever
// way it ends.
struct Playback
{
    avsupport::InputFormat format;
    avsupport::VideoDecoder video;
    avsupport::Frame frame;
    avsupport::Frame picture;
    avsupport::Buffer buffer;
    avsupport::Packet packet;
    avsupport::Scaler scaler;
    int width = 0;
    int height = 0;
};

// Opens the file and the decoder of its first video stream, with the
// message of the first step that fails.
bool openPlayback(Playback &p, const QString &path, const QByteArray &file)
{
    if (!ICommon::isRegularFile(path) || !(p.format = avsupport::openInput(file.constData()))) {
        say("Couldn't open input stream.\n");
        return false;
    }
    if (avformat_find_stream_info(p.format.get(), nullptr) < 0) {
        say("Couldn't find stream information.\n");
        return false;
    }
    p.video = avsupport::openFirstVideoDecoder(p.format.get());
    switch (p.video.status) {
    case avsupport::DecoderStatus::NoVideoStream:
        say("Didn't find a video stream.\n");
        return false;
    case avsupport::DecoderStatus::NoDecoder:
        say("Codec not found.\n");
        return false;
    case avsupport::DecoderStatus::OpenFailed:
        say("Could not open codec.\n");
        return false;
    case avsupport::DecoderStatus::Opened:
        break;
    }
    const AVCodecContext *codec = p.video.context.get();
    p.width = codec->width;
    p.height = codec->height;
    if (p.width <= 0 || p.height <= 0 || codec->pix_fmt == AV_PIX_FMT_NONE) {
        say("Could not open codec.\n");
        return false;
    }
    return true;
}

// The frames, the packet and the BGRA picture buffer the pictures are
// converted into.
bool allocatePictures(Playback &p)
{
    p.frame = avsupport::allocFrame();
    p.picture = avsupport::allocFrame();
    p.packet = avsupport::allocPacket();
    const int bytes = av_image_get_buffer_size(AV_PIX_FMT_BGRA, p.width, p.height, 1);
    if (!p.frame || !p.picture || !p.packet || bytes <= 0)
        return false;
    p.buffer.reset(static_cast<uint8_t *>(av_malloc(size_t(bytes))));
    if (!p.buffer)
        return false;
    av_image_fill_arrays(p.picture->data, p.picture->linesize, p.buffer.get(), AV_PIX_FMT_BGRA,
                         p.width, p.height, 1);
    return true;
}

// Hands on every picture the decoder has ready, each followed by a 10 ms
// pause in which requests to this thread are served; false after a decoding
// error or when a newer request ends the playback.
template <typename Emit, typename Superseded>
bool emitPictures(Playback &p, Emit emitPicture, Superseded superseded)
{
    AVCodecContext *codec = p.video.context.get();
    for (;;) {
        const int ret = avcodec_receive_frame(codec, p.frame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            return true;
        if (ret < 0) {
            say("Decode Error.\n");
            return false;
        }
        if (superseded())
            return false;
        // The decoder may change the picture size mid-stream; only pictures
        // of the size the buffer was made for are converted.
        if (p.frame->width == p.width && p.frame->height == p.height
            && p.frame->format == codec->pix_fmt) {
            sws_scale(p.scaler.get(), p.frame->data, p.frame->linesize, 0, p.height,
                      p.picture->data, p.picture->linesize);
            const QImage image = QImage(p.picture->data[0], p.width, p.height,
                                        p.picture->linesize[0], QImage::Format_RGB32)
                                     .copy();
            emitPicture(image);
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 10 && !superseded()) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
                QThread::msleep(1);
            }
        }
        av_frame_unref(p.frame.get());
    }
}

} // namespace

void PlayEngine::onPlay()
{
    // A request served during a playback's waits only ends that playback;
    // the loop below then starts the new one, so playbacks never nest.
    if (m_playing)
        return;
    m_playing = true;
    while (m_playPending.exchange(false)) {
        const quint64 request = m_request.load();
        QString path;
        {
            QMutexLocker lock(&m_mutex);
            path = m_path;
        }
        playFile(path, request);
    }
    m_playing = false;
}

void PlayEngine::playFile(const QString &path, quint64 request)
{
    const QByteArray file = path.toUtf8();

    Playback p;
    if (!openPlayback(p, path, file) || !allocatePictures(p))
        return;

    say("--------------- File Information ----------------\n");
    av_dump_format(p.format.get(), 0, file.constData(), 0);
    say("-------------------------------------------------\n");

    AVCodecContext *codec = p.video.context.get();
    const auto emitPicture = [this, &path](QImage image) {
        image.setText(IPlayEngine::sourceTextKey(), path);
        emit playPictureChanged(image);
    };
    const auto isSuperseded = [this, request] { return superseded(request); };
    p.scaler.reset(sws_getContext(p.width, p.height, codec->pix_fmt, p.width, p.height,
                                  AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr, nullptr, nullptr));
    if (!p.scaler)
        return;

    for (;;) {
        if (isSuperseded())
            return;
        if (av_read_frame(p.format.get(), p.packet.get()) < 0) {
            // End of the file: let the decoder give up the pictures it holds.
            avcodec_send_packet(codec, nullptr);
            emitPictures(p, emitPicture, isSuperseded);
            return;
        }
        if (p.packet->stream_index != p.video.streamIndex) {
            av_packet_unref(p.packet.get());
            continue;
        }
        const int sent = avcodec_send_packet(codec, p.packet.get());
        av_packet_unref(p.packet.get());
        if (sent < 0 && sent != AVERROR(EAGAIN)) {
            say("Decode Error.\n");
            return;
        }
        if (!emitPictures(p, emitPicture, isSuperseded))
            return;
    }
}
