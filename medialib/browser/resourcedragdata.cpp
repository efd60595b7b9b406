/*
 * Turns a list of resource paths into the private drag format and back, and builds the QMimeData
 * that a drag carries. encodePaths and decodePaths mirror each other: a count, then each path as a
 * QString.
 */
#include "medialib/browser/resourcedragdata.h"

#include <QDataStream>
#include <QIODevice>
#include <QMimeData>
#include <QUrl>

namespace ResourceDragData {

const char kMimeType[] = "resListItemData";

QByteArray encodePaths(const QStringList &paths)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << qint32(paths.size());
    for (const QString &path : paths)
        stream << path;
    return bytes;
}

QStringList decodePaths(const QByteArray &bytes)
{
    // Checked before any parsing, so an oversized value from an outside drag is refused without
    // being read.
    if (bytes.size() > kMaxBytes)
        return QStringList();
    QDataStream stream(bytes);
    qint32 count = 0;
    stream >> count;
    // Each path takes at least its four length bytes.
    if (stream.status() != QDataStream::Ok || count < 0 || count > (bytes.size() - 4) / 4)
        return QStringList();
    QStringList paths;
    // The count bound above keeps this reservation in step with the bytes. A 12-byte value allows
    // at most two paths.
    paths.reserve(count);
    for (qint32 i = 0; i < count; ++i) {
        QString path;
        stream >> path;
        if (stream.status() != QDataStream::Ok)
            return QStringList();
        paths.append(path);
    }
    return paths;
}

QMimeData *createMimeData(const QStringList &paths)
{
    if (paths.isEmpty())
        return nullptr;
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kMimeType), encodePaths(paths));
    // The new object belongs to the caller; a QDrag takes it through setMimeData.
    mime->setUrls({QUrl::fromLocalFile(paths.first())});
    return mime;
}

} // namespace ResourceDragData
