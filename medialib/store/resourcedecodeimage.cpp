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

bool startVips()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = VIPS_INIT("lumaretassist") == 0; });
    return ok;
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
    VipsImage *srgb = nullptr;
    const int converted = vips_colourspace(thumb, &srgb, VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(thumb);
    if (converted != 0)
        return QImage();
    VipsImage *bytes = nullptr;
    if (vips_image_get_format(srgb) != VIPS_FORMAT_UCHAR) {
        const int cast = vips_cast(srgb, &bytes, VIPS_FORMAT_UCHAR, nullptr);
        g_object_unref(srgb);
        if (cast != 0)
            return QImage();
    } else {
        bytes = srgb;
    }
    QImage result;
    if (vips_image_wio_input(bytes) == 0) {
        const int width = vips_image_get_width(bytes);
        const int height = vips_image_get_height(bytes);
        const int bands = vips_image_get_bands(bytes);
        const uchar *pixels = static_cast<const uchar *>(VIPS_IMAGE_ADDR(bytes, 0, 0));
        if (pixels && (bands == 3 || bands == 4)) {
            const QImage::Format format =
                bands == 3 ? QImage::Format_RGB888 : QImage::Format_RGBA8888;
            result = QImage(pixels, width, height, int(VIPS_IMAGE_SIZEOF_LINE(bytes)), format)
                         .copy();
        }
    }
    g_object_unref(bytes);
    return result;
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
        if (header.width() > limit || header.height() > limit) {
            QSize scaled;
            if (header.width() >= header.height())
                scaled = QSize(limit, int(qint64(header.height()) * limit / header.width()));
            else
                scaled = QSize(int(qint64(header.width()) * limit / header.height()), limit);
            reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
        }
        const QImage image = reader.read();
        if (!image.isNull()) {
            QImage thumb = image.scaledToWidth(400, Qt::SmoothTransformation);
            // A picture far wider than high scales to no rows at all.
            if (thumb.isNull())
                thumb = image.scaled(400, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_size = header;
            m_picture = QPixmap::fromImage(thumb);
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
