/*
 * Checks a picture's announced dimensions from its header and decodes it only when both sides are
 * within kMaxSide.
 */
#include "account/core/safepicture.h"

#include <QBuffer>
#include <QImageReader>

namespace SafePicture {

namespace {
bool withinBound(const QSize &size)
{
    return size.isValid() && size.width() <= kMaxSide && size.height() <= kMaxSide;
}
} // namespace

bool isAcceptable(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // An unknown format or an unreadable header gives an invalid size, which is refused.
    return withinBound(reader.size());
}

QImage decode(const QString &path)
{
    if (path.isEmpty())
        return QImage();
    QImageReader reader(path);
    if (!withinBound(reader.size()))
        return QImage();
    // A failed read gives a null image, which passes the check below and is returned as it is.
    QImage image = reader.read();
    // A header may understate what the data holds.
    if (image.width() > kMaxSide || image.height() > kMaxSide)
        return QImage();
    return image;
}

} // namespace SafePicture
