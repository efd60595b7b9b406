// Still pictures: alpha detection, loading into a QImage, and the job's own
// conversion, which stays in libvips from load to save so that a large
// picture streams through in strips instead of being held whole in memory.

// libvips (through GLib) must come before Qt, which defines "signals".
#include <vips/vips.h>

#include "transcode/core/decodethread.h"
#include "transcode/core/vipsinit.h"

#include <QImageReader>

namespace {

// Drops a libvips image reference when it goes out of scope.
struct VipsRef
{
    VipsImage *image = nullptr;
    VipsRef() = default;
    VipsRef(const VipsRef &) = delete;
    VipsRef &operator=(const VipsRef &) = delete;
    ~VipsRef()
    {
        if (image)
            g_object_unref(image);
    }
    VipsImage **out() { return &image; }
};

// The picture fitted into `maxSize` and turned to 8-bit sRGB with 3 or 4
// bands, as a lazy libvips pipeline; false when libvips cannot read it.
bool openScaled(const QByteArray &file, const QSize &maxSize, VipsRef &result)
{
    int w0 = 0;
    int h0 = 0;
    {
        VipsRef header;
        header.image = vips_image_new_from_file(file.constData(), nullptr);
        if (!header.image)
            return false;
        w0 = vips_image_get_width(header.image);
        h0 = vips_image_get_height(header.image);
    }
    if (w0 < 1 || h0 < 1)
        return false;

    const DecodeScale fit = DecodeThread::fitIntoLimit(w0, h0, maxSize.width(), maxSize.height());
    if (fit.width < 1 || fit.height < 1)
        return false;

    VipsRef thumb;
    if (fit.width == w0 && fit.height == h0) {
        // Nothing to scale: a plain sequential load streams the rows through
        // (the thumbnail operation would still pass them through a resize).
        thumb.image = vips_image_new_from_file(file.constData(), "access",
                                               VIPS_ACCESS_SEQUENTIAL, nullptr);
        if (!thumb.image)
            return false;
    } else if (vips_thumbnail(file.constData(), thumb.out(), fit.width, "height", fit.height,
                              "size", VIPS_SIZE_FORCE, "auto_rotate", FALSE, nullptr)
               != 0) {
        return false;
    }
    if (vips_colourspace(thumb.image, result.out(), VIPS_INTERPRETATION_sRGB, nullptr) != 0)
        return false;
    const int bands = vips_image_get_bands(result.image);
    return vips_image_get_format(result.image) == VIPS_FORMAT_UCHAR && (bands == 3 || bands == 4);
}

// zlib level of Qt's PNG writer at quality 90 (its quality maps 0..100 onto
// levels 9..0), so outputs keep the size they always had.
const int kPngCompression = (100 - 90) * 9 / 91;

} // namespace

bool DecodeThread::hasAlphaChannel(const QString &path)
{
    QImageReader reader(path);
    switch (reader.imageFormat()) {
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_ARGB8565_Premultiplied:
    case QImage::Format_ARGB6666_Premultiplied:
    case QImage::Format_ARGB8555_Premultiplied:
    case QImage::Format_ARGB4444_Premultiplied:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return true;
    default:
        return false;
    }
}

QImage DecodeThread::loadScaledImage(const QString &path, const QSize &maxSize)
{
    if (!lumaretInitVips())
        return QImage();
    VipsRef srgb;
    if (!openScaled(path.toUtf8(), maxSize, srgb)) {
        vips_error_clear();
        return QImage();
    }
    if (vips_image_wio_input(srgb.image) != 0) {
        vips_error_clear();
        return QImage();
    }
    const int w = vips_image_get_width(srgb.image);
    const int h = vips_image_get_height(srgb.image);
    const int bands = vips_image_get_bands(srgb.image);
    const auto *pixels = static_cast<const uchar *>(VIPS_IMAGE_ADDR(srgb.image, 0, 0));
    if (!pixels)
        return QImage();
    // libvips rows are packed: w * bands bytes each.
    const QImage view(pixels, w, h, w * bands,
                      bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888);
    return view.copy();
}

bool DecodeThread::saveScaledStill(const QString &source, const QSize &maxSize,
                                  const QString &output, bool alpha)
{
    if (!lumaretInitVips())
        return false;
    VipsRef srgb;
    if (!openScaled(source.toUtf8(), maxSize, srgb)) {
        vips_error_clear();
        return false;
    }
    const QByteArray file = output.toUtf8();
    int failed;
    if (alpha) {
        failed = vips_pngsave(srgb.image, file.constData(), "compression", kPngCompression,
                              "strip", TRUE, nullptr);
    } else {
        // JPEG has no alpha: the colour bands are written as they are, the
        // alpha band dropped (not blended with a background).
        VipsRef rgb;
        VipsImage *colour = srgb.image;
        if (vips_image_get_bands(srgb.image) == 4) {
            if (vips_extract_band(srgb.image, rgb.out(), 0, "n", 3, nullptr) != 0) {
                vips_error_clear();
                return false;
            }
            colour = rgb.image;
        }
        // Chroma halved in both directions, as the JPEG library does by
        // default; metadata (orientation tags above all) is not carried over,
        // since the picture is written as stored.
        failed = vips_jpegsave(colour, file.constData(), "Q", 90, "subsample_mode",
                               VIPS_FOREIGN_SUBSAMPLE_ON, "strip", TRUE, nullptr);
    }
    if (failed) {
        vips_error_clear();
        return false;
    }
    return true;
}
