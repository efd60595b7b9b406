#include "medialib/store/resourcedecodemedia.h"

#include "medialib/store/icommon.h"

#include "lumaretresources.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace {

const int kThumbnailSide = 400;

// Everything one probe opens, released in one place whatever way it ends.
struct DecodeSession
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;

    ~DecodeSession()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }
};

void seekTo(DecodeSession &s, int streamIndex, double seconds)
{
    s.codec->skip_loop_filter = AVDISCARD_NONREF;
    const AVRational base = s.format->streams[streamIndex]->time_base;
    const double unit = (base.num > 0 && base.den > 0) ? av_q2d(base) : 1.0 / AV_TIME_BASE;
    const int64_t target = static_cast<int64_t>(seconds / unit);
    avformat_seek_file(s.format, streamIndex, INT64_MIN, target, INT64_MAX, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(s.codec);
}

} // namespace

ResourceDecodeMedia::ResourceDecodeMedia() = default;

ResourceDecodeMedia *ResourceDecodeMedia::instance()
{
    static QMutex mutex;
    static ResourceDecodeMedia *probe = nullptr;
    QMutexLocker lock(&mutex);
    if (!probe)
        probe = new ResourceDecodeMedia;
    return probe;
}

QSize ResourceDecodeMedia::size() const
{
    return m_size;
}

QPixmap ResourceDecodeMedia::picture() const
{
    return m_picture;
}

QPixmap ResourceDecodeMedia::fallbackPicture()
{
    lumaretInitResources();
    const QImage image(QStringLiteral(":/src/Icons/MeiZi/invalid.png"));
    if (image.isNull())
        return QPixmap();
    return QPixmap::fromImage(image.scaledToWidth(kThumbnailSide, Qt::SmoothTransformation));
}

QSize ResourceDecodeMedia::thumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return QSize();
    // A strip far longer than wide would otherwise round its short side down
    // to nothing, and the scaler cannot make a picture of no pixels.
    if (width > height) {
        const int other = int((qint64(height) * kThumbnailSide / width + 15) / 16 * 16);
        return QSize(kThumbnailSide, qMax(16, other));
    }
    const int other = int((qint64(width) * kThumbnailSide / height + 15) / 16 * 16);
    return QSize(qMax(16, other), kThumbnailSide);
}

double ResourceDecodeMedia::frameScore(const QImage &image)
{
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull() || grey.width() <= 0 || grey.height() <= 0)
        return 0.0;
    qint64 histogram[256] = {0};
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x)
            ++histogram[line[x]];
    }
    const double total = double(grey.width()) * grey.height();
    double score = 0.0;
    for (qint64 count : histogram) {
        if (count == 0)
            continue;
        const double p = count / total;
        score -= p * std::log2(p);
    }
    return score;
}

int ResourceDecodeMedia::DecodeVideoInfo(const char *path)
{
    m_size = QSize(0, 0);
    m_picture = QPixmap();

    DecodeSession s;
    if (!ICommon::isRegularFile(QString::fromUtf8(path))
        || avformat_open_input(&s.format, path, nullptr, nullptr) < 0) {
        m_picture = fallbackPicture();
        return -1;
    }
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(s.format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qDebug("%s=%s\n", entry->key, entry->value);
    avformat_find_stream_info(s.format, nullptr);
    av_dump_format(s.format, 0, path, 0);

    // The step between the frames tried: a quarter of the duration in whole
    // seconds. Without a known duration every frame comes from the start.
    double step = 0.0;
    if (s.format->duration != AV_NOPTS_VALUE && s.format->duration > 0) {
        const long sixtieths = std::lrint(double(s.format->duration) * 60.0 / AV_TIME_BASE);
        const int64_t micros = int64_t(sixtieths) * AV_TIME_BASE / 60;
        const int64_t seconds = micros / AV_TIME_BASE;
        step = double(seconds) * 0.25;
    }

    int streamIndex = -1;
    for (unsigned i = 0; i < s.format->nb_streams; ++i) {
        if (s.format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
            streamIndex = int(i);
            break;
        }
    }
    if (streamIndex < 0) {
        m_picture = fallbackPicture();
        return -1;
    }
    const AVCodecParameters *parameters = s.format->streams[streamIndex]->codecpar;
    m_size = QSize(parameters->width, parameters->height);

    const AVCodec *decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder)
        s.codec = avcodec_alloc_context3(decoder);
    if (!decoder || !s.codec || avcodec_parameters_to_context(s.codec, parameters) < 0
        || avcodec_open2(s.codec, decoder, nullptr) < 0 || s.codec->pix_fmt == AV_PIX_FMT_NONE
        || s.codec->width <= 0 || s.codec->height <= 0) {
        m_picture = fallbackPicture();
        return -1;
    }

    const QSize thumb = thumbnailSize(s.codec->width, s.codec->height);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    s.scaler = sws_getContext(s.codec->width, s.codec->height, s.codec->pix_fmt, thumb.width(),
                              thumb.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                              nullptr);
    if (!s.frame || !s.packet || !s.scaler) {
        m_picture = fallbackPicture();
        return -1;
    }
    // Packed RGB rows, back to back, as one QImage owns them.
    QImage rgb(thumb, QImage::Format_RGB888);
    if (rgb.isNull()) {
        m_picture = fallbackPicture();
        return -1;
    }

    double best = -1.0;
    double previous = 0.0;
    int count = 0;
    bool kept = false;
    QImage keptImage;

    // Scores one decoded frame; answers whether the scan goes on.
    auto takeFrame = [&]() -> bool {
        // A stream may change its picture size or format midway; the scaler
        // follows the picture it is given, never reading past it.
        s.scaler = sws_getCachedContext(s.scaler, s.frame->width, s.frame->height,
                                        AVPixelFormat(s.frame->format), thumb.width(),
                                        thumb.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr,
                                        nullptr, nullptr);
        if (!s.scaler)
            return false;
        uint8_t *planes[4] = {rgb.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(rgb.bytesPerLine()), 0, 0, 0};
        sws_scale(s.scaler, s.frame->data, s.frame->linesize, 0, s.frame->height, planes,
                  strides);
        const double score = frameScore(rgb);
        const double value = 2.0 * score - previous;
        previous = score;
        if (value > best) {
            best = value;
            keptImage = rgb.copy();
            kept = true;
        }
        ++count;
        if (count >= 3 || value > 5.0)
            return false;
        seekTo(s, streamIndex, count * step);
        return true;
    };

    // Takes the next frame the decoder has, if any; false once the scan is
    // over. A frame that goes on to a seek leaves the decoder flushed, so any
    // later frame of the same packet is of no use.
    auto receive = [&](bool &gotFrame) -> bool {
        gotFrame = false;
        if (avcodec_receive_frame(s.codec, s.frame) < 0)
            return true;
        gotFrame = true;
        const bool goOn = takeFrame();
        av_frame_unref(s.frame);
        return goOn;
    };

    seekTo(s, streamIndex, 0.0);
    bool gotFrame = false;
    for (;;) {
        if (av_read_frame(s.format, s.packet) < 0) {
            // End of the file: a frame still held by the decoder comes out
            // when it is drained. A drain that yields nothing ends the scan,
            // and so does a scan that has nowhere else to go.
            avcodec_send_packet(s.codec, nullptr);
            if (!receive(gotFrame) || !gotFrame)
                break;
            continue;
        }
        if (s.packet->stream_index != streamIndex) {
            av_packet_unref(s.packet);
            continue;
        }
        const int sent = avcodec_send_packet(s.codec, s.packet);
        av_packet_unref(s.packet);
        if (sent < 0)
            continue;
        if (!receive(gotFrame))
            break;
    }

    if (!kept) {
        m_picture = fallbackPicture();
        return -1;
    }
    m_picture = QPixmap::fromImage(keptImage);
    return 1;
}
