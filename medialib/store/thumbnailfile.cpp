/*
 * Makes, saves and checks thumbnail pictures. make takes the picture from the video or image probe
 * singletons, or else a fixed kind icon. write and copy both go through QSaveFile, so the target
 * changes only on a successful commit. usable checks a PNG's closing chunk instead of decoding it,
 * and decodes any other format in full.
 */
#include "medialib/store/thumbnailfile.h"

#include "medialib/store/medialibtypes.h"
#include "medialib/store/resourcedecodeimage.h"
#include "medialib/store/resourcedecodemedia.h"

#include "src/lumaretresources.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>

namespace {

// An empty result means the kind has no icon, and make turns that into a null pixmap. Videos and
// images never reach here.
QString kindIcon(int type)
{
    switch (type) {
    case ResourceTypeAudio:
        return QStringLiteral(":/src/Icons/MeiZi/audioRes.png");
    case ResourceTypePpt:
        return QStringLiteral(":/src/Icons/MeiZi/pptRes.png");
    case ResourceTypePdf:
        return QStringLiteral(":/src/Icons/MeiZi/pdfRes.png");
    case ResourceTypeWord:
        return QStringLiteral(":/src/Icons/MeiZi/wordRes.png");
    case ResourceTypeExcel:
        return QStringLiteral(":/src/Icons/MeiZi/excelRes.png");
    default:
        return QString();
    }
}

const int kPngQuality = 80;

// The 8-byte signature that usable compares with the first bytes it reads.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
// An empty IEND chunk: length 0, the type, its CRC.
const char kPngEnd[] = "\0\0\0\0IEND\xae\x42\x60\x82";

} // namespace

QPixmap ThumbnailFile::make(const QString &path, int type, QSize &size)
{
    // Reset first, so every path that returns without probing reports 0 x 0.
    size = QSize(0, 0);
    const QByteArray file = path.toUtf8();
    if (type == ResourceTypeVideo) {
        ResourceDecodeMedia *probe = ResourceDecodeMedia::instance();
        probe->DecodeVideoInfo(file.constData());
        size = probe->size();
        return probe->picture();
    }
    if (type == ResourceTypeImage) {
        ResourceDecodeImage *probe = ResourceDecodeImage::instance();
        probe->DecodeImageInfo(file.constData());
        size = probe->size();
        return probe->picture();
    }
    const QString icon = kindIcon(type);
    if (icon.isEmpty())
        return QPixmap();
    // Run before the icon is loaded from its resource path.
    lumaretInitResources();
    const QPixmap kind(icon);
    if (kind.isNull())
        return QPixmap();
    // Stretched to exactly 108 x 108, ignoring the icon's own proportions.
    return kind.scaled(108, 108, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

bool ThumbnailFile::write(const QPixmap &picture, const QString &file)
{
    if (picture.isNull())
        return false;
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // The fastest compression that still packs a thumbnail: at Qt's default
    // one, packing a clip's thumbnail took about as long as probing the clip
    // (quality 80 is zlib's level 1).
    if (!picture.save(&out, "PNG", kPngQuality)) {
        // Committing after cancelWriting writes nothing, so file stays as it was.
        out.cancelWriting();
        out.commit();
        return false;
    }
    return out.commit();
}

bool ThumbnailFile::usable(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = in.size();
    const QByteArray signature = in.read(8);
    if (signature == QByteArray(kPngSignature, 8)) {
        // A PNG file is written front to back: one that was cut short
        // lacks its end chunk.
        const int endSize = int(sizeof(kPngEnd) - 1);
        // The smallest accepted PNG is 20 bytes, the 8-byte signature plus the 12-byte end chunk,
        // and its last 12 bytes must equal kPngEnd.
        return size >= 8 + endSize && in.seek(size - endSize)
               && in.read(endSize) == QByteArray(kPngEnd, endSize);
    }
    in.close();
    // An empty non-PNG file fails without going to the image reader.
    if (size <= 0)
        return false;
    return !QImageReader(file).read().isNull();
}

bool ThumbnailFile::copy(const QString &from, const QString &file)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The whole source is read into memory before the target is opened.
    const QByteArray bytes = in.readAll();
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // A short write cancels, so no partial copy replaces file.
    if (out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        out.commit();
        return false;
    }
    return out.commit();
}
