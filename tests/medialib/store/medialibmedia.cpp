// vips (glib) before any Qt header.
#include <vips/vips.h>

#include "medialibmedia.h"

#include "tests/support/mediawriter.h"

#include <QFile>

#include <cstring>

namespace MedialibMedia {

// Fills the plane from an xorshift sequence seeded from index, so each frame number gives its own
// picture and the same one on every run. The generator advances once per pixel, even where a value
// is only copied, so the pattern also depends on width. Each 8-pixel run takes 16 + state % 220,
// which lies in 16..235.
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

// Each row gets luma 16 over width bytes only, so any stride padding is left as it was; index is
// not used.
void paintBlack(int, unsigned char *luma, int stride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        std::memset(luma + y * stride, 16, size_t(width));
}

QString writeVideo(const QString &path, int width, int height, double seconds,
                   const LumaPainter &painter)
{
    ClipSpec clip;
    clip.width = width;
    clip.height = height;
    clip.fps = 10;
    // The length is rounded to whole tenths of a second, which are whole frames at 10 fps, and is
    // never below one frame. For example, 1.0 gives 10 / 10 = 1.0, and 0.04 gives int(0.9) = 0,
    // which is raised to 1, so 0.1 s.
    clip.seconds = qMax(1, int(seconds * 10 + 0.5)) / 10.0;
    clip.audio = false;
    clip.video_codec = h264_or_mpeg4_encoder();
    clip.video_bit_rate = 0;
    // A key frame every 5 pictures and none in between, also for libx264.
    clip.gop = 5;
    clip.max_b_frames = 0;
    clip.x264_params = "keyint=5:min-keyint=5:scenecut=0";
    clip.luma_painter = painter;
    return QString::fromStdString(make_clip(path.toStdString(), clip));
}

int countDecodedFrames(const QString &path)
{
    return count_decoded_frames(path.toStdString());
}

bool writeTga(const QString &path, const QImage &image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    // This is the 18-byte TGA header. Width and height go into 16-bit little-endian fields at
    // 12..15, byte 16 gives 24 bits per pixel, and the descriptor byte is left at zero, which puts
    // the origin bottom-left. Rows are therefore written last first, each pixel as blue, green,
    // red.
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

// Builds a three-band 8-bit sRGB image from the pixel coordinates plus a constant zero band, then
// writes it with libvips, which picks the format from the path's suffix. Each intermediate image
// is unreferenced once the next step has run, and the first failing step returns false.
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
