// libvips pulls in glib, whose headers must come before Qt's keyword macros.
#include <vips/vips.h>

#include "medialib/store/resourcedecodeimage.h"

#include "medialib/store/icommon.h"
#include "medialib/store/resourcedecodemedia.h"

#include <QImage>
#include <QImageReader>
#include <QString>

#include <mutex>

namespace {

const int kThumbnailWidth = 400;

bool startVips()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = VIPS_INIT("lumaretassist") == 0; });
    return ok;
}

// The picture of an 8-bit image of 1, 3 or 4 bands as a QImage in the
// format Qt's own readers give such a picture; null for other images.
QImage toQImage(VipsImage *bytes)
{
    if (vips_image_wio_input(bytes) != 0)
        return QImage();
    const int width = vips_image_get_width(bytes);
    const int height = vips_image_get_height(bytes);
    const int bands = vips_image_get_bands(bytes);
    const uchar *pixels = static_cast<const uchar *>(vips_image_get_data(bytes));
    const int stride = int(vips_format_sizeof(vips_image_get_format(bytes))) * bands * width;
    if (!pixels)
        return QImage();
    switch (bands) {
    case 1:
        return QImage(pixels, width, height, stride, QImage::Format_Grayscale8).copy();
    case 3:
        return QImage(pixels, width, height, stride, QImage::Format_RGB888)
            .convertToFormat(QImage::Format_RGB32);
    case 4:
        return QImage(pixels, width, height, stride, QImage::Format_RGBA8888)
            .convertToFormat(QImage::Format_ARGB32);
    default:
        return QImage();
    }
}

// thumb (taken over) in the given colour space with 8-bit bands, copied
// out; a null image when that fails or the band count does not fit.
QImage convertedCopy(VipsImage *thumb, VipsInterpretation space)
{
    VipsImage *converted = nullptr;
    const int status = vips_colourspace(thumb, &converted, space, nullptr);
    g_object_unref(thumb);
    if (status != 0)
        return QImage();
    VipsImage *bytes = converted;
    if (vips_image_get_format(converted) != VIPS_FORMAT_UCHAR) {
        const int cast = vips_cast(converted, &bytes, VIPS_FORMAT_UCHAR, nullptr);
        g_object_unref(converted);
        if (cast != 0)
            return QImage();
    }
    const QImage result = toQImage(bytes);
    g_object_unref(bytes);
    return result;
}

// A 320 x 180 thumbnail of the file through libvips; a null image when it
// cannot be made.
QImage vipsThumbnail(const char *path)
{
    VipsImage *thumb = nullptr;
    if (vips_thumbnail(path, &thumb, 320, "height", 180, "size", VIPS_SIZE_FORCE, "auto_rotate",
                       FALSE, nullptr)
        != 0)
        return QImage();
    return convertedCopy(thumb, VIPS_INTERPRETATION_sRGB);
}

// The file at path reduced to the given width (the height following) by
// libvips, which decodes the file at a fraction of its size where its format
// allows (JPEG, WebP, TIFF pyramids) and otherwise reduces it line by line;
// a null image when libvips cannot do it. Grey pictures stay grey, as Qt
// reads them.
QImage vipsReduced(const char *path, int width)
{
    VipsImage *thumb = nullptr;
    QImage result;
    if (vips_thumbnail(path, &thumb, width, "height", VIPS_MAX_COORD, "size", VIPS_SIZE_DOWN,
                       "auto_rotate", FALSE, nullptr)
        == 0) {
        const bool grey = vips_image_get_bands(thumb) == 1;
        result = convertedCopy(thumb, grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB);
    }
    if (result.isNull())
        vips_error_clear();
    return result;
}

// The size Qt's smooth scaling to a width of 400 gives a W x H picture,
// never less than one pixel high.
QSize widthFitted(const QSize &size)
{
    const double factor = double(kThumbnailWidth) / size.width();
    return QSize(kThumbnailWidth, qMax(1, int(factor * size.height() + 0.9999)));
}

} // namespace

ResourceDecodeImage *ResourceDecodeImage::instance()
{
    static ResourceDecodeImage *probe = nullptr;
    if (!probe)
        probe = new ResourceDecodeImage;
    return probe;
}

QSize ResourceDecodeImage::size() const
{
    return m_size;
}

QPixmap ResourceDecodeImage::picture() const
{
    return m_picture;
}

int ResourceDecodeImage::DecodeImageInfo(const char *path)
{
    m_size = QSize(0, 0);
    m_picture = QPixmap();
    // Neither reader is given anything but a regular file: a named pipe
    // would block it until a writer came.
    if (!ICommon::isRegularFile(QString::fromUtf8(path))) {
        m_picture = ResourceDecodeMedia::fallbackPicture();
        return 1;
    }

    QImageReader reader(QString::fromUtf8(path));
    const QSize header = reader.size();
    if (header.width() > 0 && header.height() > 0) {
        const int limit = 16000;
        QSize read = header;
        if (header.width() > limit || header.height() > limit) {
            if (header.width() >= header.height())
                read = QSize(limit, int(qint64(header.height()) * limit / header.width()));
            else
                read = QSize(int(qint64(header.width()) * limit / header.height()), limit);
            read = read.expandedTo(QSize(1, 1));
            reader.setScaledSize(read);
        }
        const QSize thumbSize = widthFitted(read);
        // A large picture is reduced by libvips while it is decoded, to
        // twice the thumbnail's width, and brought to the thumbnail's size
        // from there as from the whole picture: the same size, far less work.
        QImage image;
        if (read.width() > 2 * kThumbnailWidth && startVips())
            image = vipsReduced(path, 2 * kThumbnailWidth);
        if (image.isNull())
            image = reader.read();
        if (!image.isNull()) {
            m_size = header;
            m_picture = QPixmap::fromImage(
                image.scaled(thumbSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return 1;
        }
    }
    m_picture = ResourceDecodeMedia::fallbackPicture();

    if (!startVips())
        return 1;
    VipsImage *image = vips_image_new_from_file(path, nullptr);
    if (!image) {
        vips_error_clear();
        return 1;
    }
    m_size = QSize(vips_image_get_width(image), vips_image_get_height(image));
    g_object_unref(image);
    const QImage thumb = vipsThumbnail(path);
    if (!thumb.isNull())
        m_picture = QPixmap::fromImage(thumb);
    else
        vips_error_clear();
    return 1;
}
