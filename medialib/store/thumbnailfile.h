#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

// The thumbnail files of a library: making the picture of a media file,
// writing it so that no half-written file is ever seen under its name, and
// telling a complete file from a missing, empty or cut one.
namespace ThumbnailFile {

// The thumbnail picture of the file at path of the given ResourceType: the
// probe's picture for videos and pictures (size gets the probed size), the
// kind's icon for audio and office files (size 0 x 0); null for other kinds.
QPixmap make(const QString &path, int type, QSize &size);

// Writes picture as a PNG file at file: under a temporary name in the same
// folder, renamed onto file once complete. False when it could not be
// written (file is then as it was).
bool write(const QPixmap &picture, const QString &file);

// Whether file holds a complete picture: a PNG file must end with its end
// chunk; any other file must decode.
bool usable(const QString &file);

// Copies the file from to file the way write writes it.
bool copy(const QString &from, const QString &file);

} // namespace ThumbnailFile
