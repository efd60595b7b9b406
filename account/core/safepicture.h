#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pictures that come from a server: a few hundred kilobytes of PNG can
// announce 16000 x 16000 pixels, so the size in the header decides before
// anything is decoded.
namespace SafePicture {

// Largest picture decoded, per side, in pixels.
constexpr int kMaxSide = 4096;

// Whether picture bytes announce a size that will be decoded: the header is
// read, the picture is not.
bool isAcceptable(const QByteArray &bytes);

// The picture of a file (or resource), decoded only when its header announces
// at most kMaxSide per side; null when it is larger, unreadable or no picture.
// Decoding takes time and memory: call it off the GUI thread.
QImage decode(const QString &path);

} // namespace SafePicture
