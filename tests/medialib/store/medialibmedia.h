#pragma once

// Test media for the media-library tests, made with the FFmpeg libraries and
// Qt (no outside programs).

#include <QImage>
#include <QString>

#include <functional>

namespace MedialibMedia {

// Fills one 8-bit luma plane (width x height, stride bytes per row) for
// frame number index; chroma stays neutral.
using LumaPainter = std::function<void(int index, unsigned char *luma, int stride, int width,
                                       int height)>;

// A video-only clip at 10 frames per second, a key frame every 5 frames, in
// the container the suffix names (H.264 when available, else MPEG-4 part 2).
// Returns an empty string on success, else what failed.
QString writeVideo(const QString &path, int width, int height, double seconds,
                   const LumaPainter &painter);

// Painters: a detailed pattern (noise-like, high entropy) and black.
void paintDetailed(int index, unsigned char *luma, int stride, int width, int height);
void paintBlack(int index, unsigned char *luma, int stride, int width, int height);

// The number of pictures the FFmpeg decoder gives for the file's first video
// stream (-1 when it cannot be opened), counted independently of the store.
int countDecodedFrames(const QString &path);

// A true-colour TGA file (uncompressed, bottom-up).
bool writeTga(const QString &path, const QImage &image);

// A file in libvips' own format, which Qt cannot read.
bool writeVipsNative(const QString &path, int width, int height);

} // namespace MedialibMedia
