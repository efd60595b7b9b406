#include "medialib/store/resourcedecodemedia.h"

#include "medialib/store/icommon.h"
#include "modules/avsupport/avsupport.h"

#include "src/lumaretresources.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <cmath>

extern "C" {
#include <libavutil/dict.h>
}

namespace {

const int kThumbnailSide = 400;

// Everything one probe opens, released whatever way it ends.
struct DecodeSession
{
    avsupport::InputFormat format;
    avsupport::CodecContext codec;
    avsupport::Frame frame;
    avsupport::Packet packet;
    avsupport::Scaler scaler;
    int streamIndex = -1;
};

void seekTo(DecodeSession &s, double seconds)
{
    s.codec->skip_loop_filter = AVDISCARD_NONREF;
    const AVRational base = s.format->streams[s.streamIndex]->time_base;
    const double unit = (base.num > 0 && base.den > 0) ? av_q2d(base) : 1.0 / AV_TIME_BASE;
    const int64_t target = static_cast<int64_t>(seconds / unit);
    avformat_seek_file(s.format.get(), s.streamIndex, INT64_MIN, target, INT64_MAX,
                       AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(s.codec.get());
}

// The step between the frames tried: a quarter of the duration in whole
// seconds. Without a known duration every frame comes from the start.
double seekStep(const AVFormatContext *format)
{
    if (format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        return 0.0;
    const long sixtieths = std::lrint(double(format->duration) * 60.0 / AV_TIME_BASE);
    const int64_t micros = int64_t(sixtieths) * AV_TIME_BASE / 60;
    const int64_t seconds = micros / AV_TIME_BASE;
    return double(seconds) * 0.25;
}

// The best of up to three frames (the start, then one and two steps on),
// scored by detail against the frame before.
class FrameScan
{
public:
    FrameScan(DecodeSession &s, QImage &rgb, double step) : m_s(s), m_rgb(rgb), m_step(step) {}

    bool kept() const { return m_kept; }
    const QImage &keptImage() const { return m_keptImage; }

    // Reads and decodes until the scan is over.
    void run()
    {
        seekTo(m_s, 0.0);
        bool gotFrame = false;
        for (;;) {
            if (av_read_frame(m_s.format.get(), m_s.packet.get()) < 0) {
                // End of the file: a frame still held by the decoder comes
                // out when it is drained. A drain that yields nothing ends
                // the scan, and so does a scan that has nowhere else to go.
                avcodec_send_packet(m_s.codec.get(), nullptr);
                if (!receive(gotFrame) || !gotFrame)
                    break;
                continue;
            }
            if (m_s.packet->stream_index != m_s.streamIndex) {
                av_packet_unref(m_s.packet.get());
                continue;
            }
            const int sent = avcodec_send_packet(m_s.codec.get(), m_s.packet.get());
            av_packet_unref(m_s.packet.get());
            if (sent < 0)
                continue;
            if (!receive(gotFrame))
                break;
        }
    }

private:
    // Takes the next frame the decoder has, if any; false once the scan is
    // over. A frame that goes on to a seek leaves the decoder flushed, so
    // any later frame of the same packet is of no use.
    bool receive(bool &gotFrame)
    {
        gotFrame = false;
        if (avcodec_receive_frame(m_s.codec.get(), m_s.frame.get()) < 0)
            return true;
        gotFrame = true;
        const bool goOn = takeFrame();
        av_frame_unref(m_s.frame.get());
        return goOn;
    }

    // Scores one decoded frame; answers whether the scan goes on.
    bool takeFrame()
    {
        // A stream may change its picture size or format midway; the scaler
        // follows the picture it is given, never reading past it.
        const AVFrame *frame = m_s.frame.get();
        m_s.scaler.reset(sws_getCachedContext(
            m_s.scaler.release(), frame->width, frame->height, AVPixelFormat(frame->format),
            m_rgb.width(), m_rgb.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
            nullptr));
        if (!m_s.scaler)
            return false;
        uint8_t *planes[4] = {m_rgb.bits(), nullptr, nullptr, nullptr};
        int strides[4] = {int(m_rgb.bytesPerLine()), 0, 0, 0};
        sws_scale(m_s.scaler.get(), frame->data, frame->linesize, 0, frame->height, planes,
                  strides);
        const double score = ResourceDecodeMedia::frameScore(m_rgb);
        const double value = 2.0 * score - m_previous;
        m_previous = score;
        if (value > m_best) {
            m_best = value;
            m_keptImage = m_rgb.copy();
            m_kept = true;
        }
        ++m_count;
        if (m_count >= 3 || value > 5.0)
            return false;
        seekTo(m_s, m_count * m_step);
        return true;
    }

    DecodeSession &m_s;
    QImage &m_rgb;
    const double m_step;
    double m_best = -1.0;
    double m_previous = 0.0;
    int m_count = 0;
    bool m_kept = false;
    QImage m_keptImage;
};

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
    const QImage keptImage = decodeThumbnail(path);
    if (keptImage.isNull()) {
        m_picture = fallbackPicture();
        return -1;
    }
    m_picture = QPixmap::fromImage(keptImage);
    return 1;
}

QImage ResourceDecodeMedia::decodeThumbnail(const char *path)
{
    DecodeSession s;
    if (!ICommon::isRegularFile(QString::fromUtf8(path))
        || !(s.format = avsupport::openInput(path)))
        return QImage();
    const AVDictionaryEntry *entry = nullptr;
    while ((entry = av_dict_get(s.format->metadata, "", entry, AV_DICT_IGNORE_SUFFIX)))
        qDebug("%s=%s\n", entry->key, entry->value);
    avformat_find_stream_info(s.format.get(), nullptr);
    av_dump_format(s.format.get(), 0, path, 0);
    const double step = seekStep(s.format.get());

    avsupport::VideoDecoder video = avsupport::openFirstVideoDecoder(s.format.get());
    s.streamIndex = video.streamIndex;
    if (s.streamIndex < 0)
        return QImage();
    const AVCodecParameters *parameters = s.format->streams[s.streamIndex]->codecpar;
    m_size = QSize(parameters->width, parameters->height);
    s.codec = std::move(video.context);
    if (video.status != avsupport::DecoderStatus::Opened || s.codec->pix_fmt == AV_PIX_FMT_NONE
        || s.codec->width <= 0 || s.codec->height <= 0)
        return QImage();

    const QSize thumb = thumbnailSize(s.codec->width, s.codec->height);
    s.frame = avsupport::allocFrame();
    s.packet = avsupport::allocPacket();
    s.scaler.reset(sws_getContext(s.codec->width, s.codec->height, s.codec->pix_fmt, thumb.width(),
                                  thumb.height(), AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr,
                                  nullptr));
    if (!s.frame || !s.packet || !s.scaler)
        return QImage();
    // Packed RGB rows, back to back, as one QImage owns them.
    QImage rgb(thumb, QImage::Format_RGB888);
    if (rgb.isNull())
        return QImage();

    FrameScan scan(s, rgb, step);
    scan.run();
    return scan.kept() ? scan.keptImage() : QImage();
}
