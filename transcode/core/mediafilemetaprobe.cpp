// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/mediafilemetaprobe.h"

#include "transcode/core/vipsinit.h"
#include "modules/avsupport/avsupport.h"

#include <QImageReader>

#include <cmath>

extern "C" {
#include <libavutil/display.h>
}

namespace {

// The container at path, opened and analysed; null when it cannot be opened.
avsupport::InputFormat openMedia(const QString &path)
{
    // The result of the stream analysis is not checked, so a container whose analysis fails is
    // still returned and only a failed open gives null.
    avsupport::InputFormat media = avsupport::openInput(path.toUtf8().constData());
    if (media)
        avformat_find_stream_info(media.get(), nullptr);
    return media;
}

AVStream *firstStream(const avsupport::InputFormat &media, AVMediaType type)
{
    const int index = avsupport::firstStreamIndex(media.get(), type);
    // A negative index means the container has no stream of that type, which callers see as
    // nullptr.
    return index < 0 ? nullptr : media->streams[index];
}

QString codecName(const AVStream *stream)
{
    // Upper-cased so that names read the same as the audioCodec field expects, for example "aac"
    // becomes "AAC".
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
    // Integer division truncates toward zero: 1999999 microseconds gives 1999 ms, and a negative
    // container value stays negative.
    return us / 1000;
}

qint64 MediaFileMetaProbe::durationMs(const QString &path)
{
    const avsupport::InputFormat media = openMedia(path);
    // A file that cannot be opened reports a duration of 0.
    if (!media)
        return 0;
    return durationFromMicroseconds(media->duration);
}

QSize MediaFileMetaProbe::videoSize(const QString &path)
{
    const avsupport::InputFormat media = openMedia(path);
    const AVStream *video = firstStream(media, AVMEDIA_TYPE_VIDEO);
    // A file without a video stream gives 0x0 rather than an invalid size.
    if (!video)
        return QSize(0, 0);
    return QSize(video->codecpar->width, video->codecpar->height);
}

void MediaFileMetaProbe::videoInfo(const QString &path, QSize &size, QString &text)
{
    size = QSize(0, 0);
    text.clear();
    const avsupport::InputFormat media = openMedia(path);
    const AVStream *video = firstStream(media, AVMEDIA_TYPE_VIDEO);
    if (!video)
        return;
    size = QSize(video->codecpar->width, video->codecpar->height);
    const AVStream *audio = firstStream(media, AVMEDIA_TYPE_AUDIO);
    // The text reads as video codec, slash, audio codec, for example "H264/AAC"; without an audio
    // stream the translated placeholder takes the audio part.
    text = codecName(video) + QLatin1Char('/') + (audio ? codecName(audio) : tr("无音频"));
}

void MediaFileMetaProbe::audioCodecName(const QString &path, QString &name)
{
    name.clear();
    const avsupport::InputFormat media = openMedia(path);
    const AVStream *audio = firstStream(media, AVMEDIA_TYPE_AUDIO);
    if (audio)
        name = codecName(audio);
}

void MediaFileMetaProbe::imageSize(const QString &path, QSize &size)
{
    QImageReader reader(path);
    size = reader.size();
    // Qt answers first; a size that is invalid or has a zero side falls through to libvips, with
    // 0x0 left in place if that also fails.
    if (size.isValid() && size.width() >= 1 && size.height() >= 1)
        return;

    size = QSize(0, 0);
    if (!lumaretInitVips())
        return;
    VipsImage *image = vips_image_new_from_file(path.toUtf8().constData(), nullptr);
    if (!image) {
        // Clears the libvips error buffer so that this failure's message does not stay behind for
        // later calls.
        vips_error_clear();
        return;
    }
    size = QSize(vips_image_get_width(image), vips_image_get_height(image));
    g_object_unref(image);
}

int MediaFileMetaProbe::videoRotation(const QString &path)
{
    const avsupport::InputFormat media = openMedia(path);
    AVStream *video = firstStream(media, AVMEDIA_TYPE_VIDEO);
    if (!video)
        return 0;
    const uint8_t *matrix = av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    // A stream without a display matrix counts as unrotated.
    if (!matrix)
        return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t *>(matrix));
    if (std::isnan(angle))
        return 0;
    // av_display_rotation_get gives the counter-clockwise angle; only its
    // quarter turn matters here.
    int quarter = int(std::lround(angle / 90.0)) % 4;
    // The % operator keeps the sign: an angle of -90 gives -1 % 4 = -1, raised here to 3, so 270
    // degrees; an angle of 180 gives 2, so 180 degrees.
    if (quarter < 0)
        quarter += 4;
    return quarter * 90;
}
