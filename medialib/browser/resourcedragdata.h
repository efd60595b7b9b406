#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QMimeData;

// The drag format of media-library resources, "resListItemData": a
// big-endian QDataStream of a signed 32-bit count followed by that many
// QString paths.
namespace ResourceDragData {

extern const char kMimeType[];

// Longest value decodePaths reads; a drag from elsewhere can carry anything.
constexpr int kMaxBytes = 16 * 1024 * 1024;

QByteArray encodePaths(const QStringList &paths);

// The paths of a value written by encodePaths. Damaged data, a count that
// the bytes cannot hold, or a value over kMaxBytes give an empty list.
QStringList decodePaths(const QByteArray &bytes);

// Mime data of a drag of these resources: the format above plus one URL, the
// local-file URL of the first path, for other programs. Null for no paths.
QMimeData *createMimeData(const QStringList &paths);

} // namespace ResourceDragData
