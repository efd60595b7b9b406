// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/mediafilemetaprobe.h"

#include "transcode/core/vipsinit.h"

#include <QImageReader>


#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

// One opened container; closed when it goes out of scope.
class OpenedMedia
{
public:
    explicit OpenedMedia(const QString &path)
    {
        const QByteArray file = path.toUtf8();
        if (avformat_open_input(&m_ctx, file.constData(), nullptr, nullptr) < 0) {
            m_ctx = nullptr;
            return;
        }
        avformat_find_stream_info(m_ctx, nullptr);
    }
    ~OpenedMedia()
    {
        if (m_ctx)
            avformat_close_input(&m_ctx);
    }
    OpenedMedia(const OpenedMedia &) = delete;
    OpenedMedia &operator=(const OpenedMedia &) = delete;

    AVFormatContext *get() const { return m_ctx; }

    AVStream *firstStream(AVMediaType type) const
    {
        if (!m_ctx)
            return nullptr;
        for (unsigned i = 0; i < m_ctx->nb_streams; ++i) {
            AVStream *stream = m_ctx->streams[i];
            if (stream->codecpar && stream->codecpar->codec_type == type)
                return stream;
        }
        return nullptr;
    }

private:
    AVFormatContext *m_ctx = nullptr;
};

QString codecName(const AVStream *stream)
{
    return QString::fromUtf8(avcodec_get_name(stream->codecpar->codec_id)).toUpper();
}

} // namespace

MediaFileMetaProbe *MediaFileMetaProbe::instance()
{
    // Function-local static: safe even when a worker thread is the first caller.
    static MediaFileMetaProbe *const probe = new MediaFileMetaProbe;
    return probe;
}

MediaFileMetaProbe::MediaFileMetaProbe()
    : QObject(nullptr)
{
}

qint64 MediaFileMetaProbe::durationFromMicroseconds(qint64 us)
{
    return us / 1000;
}

qint64 MediaFileMetaProbe::durationMs(const QString &path)
{
    OpenedMedia media(path);
    if (!media.get())
        return 0;
    return durationFromMicroseconds(media.get()->duration);
}

QSize MediaFileMetaProbe::videoSize(const QString &path)
{
    OpenedMedia media(path);
    const AVStream *video = media.firstStream(AVMEDIA_TYPE_VIDEO);
    if (!video)
        return QSize(0, 0);
    return QSize(video->codecpar->width, video->codecpar->height);
}

void MediaFileMetaProbe::videoInfo(const QString &path, QSize &size, QString &text)
{
    size = QSize(0, 0);
    text.clear();
    OpenedMedia media(path);
    const AVStream *video = media.firstStream(AVMEDIA_TYPE_VIDEO);
    if (!video)
        return;
    size = QSize(video->codecpar->width, video->codecpar->height);
    const AVStream *audio = media.firstStream(AVMEDIA_TYPE_AUDIO);
    text = codecName(video) + QLatin1Char('/') + (audio ? codecName(audio) : tr("无音频"));
}

void MediaFileMetaProbe::audioCodecName(const QString &path, QString &name)
{
    name.clear();
    OpenedMedia media(path);
    const AVStream *audio = media.firstStream(AVMEDIA_TYPE_AUDIO);
    if (audio)
        name = codecName(audio);
}

void MediaFileMetaProbe::imageSize(const QString &path, QSize &size)
{
    QImageReader reader(path);
    size = reader.size();
    if (size.isValid() && size.width() >= 1 && size.height() >= 1)
        return;

    size = QSize(0, 0);
    if (!lumaretInitVips())
        return;
    VipsImage *image = vips_image_new_from_file(path.toUtf8().constData(), nullptr);
    if (!image) {
        vips_error_clear();
        return;
    }
    size = QSize(vips_image_get_width(image), vips_image_get_height(image));
    g_object_unref(image);
}

int MediaFileMetaProbe::videoRotation(const QString &path)
{
    OpenedMedia media(path);
    AVStream *video = media.firstStream(AVMEDIA_TYPE_VIDEO);
    if (!video)
        return 0;
    const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix)
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(angle))
        return 0;
    // av_display_rotation_get gives the counter-clockwise angle; only its
    // quarter turn matters here.
    int quarter = int(std::lround(angle / 90.0)) % 4;
    if (quarter < 0)
        quarter += 4;
    return quarter * 90;
}
