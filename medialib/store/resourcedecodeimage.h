#pragma once

#include <QPixmap>
#include <QSize>

// Probes a picture for its size and a thumbnail: Qt's image reader first
// (scaled to a width of 400), libvips for formats Qt cannot read (a forced
// 320 x 180 thumbnail). Keeps the result of the last call.
class ResourceDecodeImage
{
public:
    static ResourceDecodeImage *instance();

    // Always 1; the size is 0 x 0 when neither reader could read the file.
    // path is UTF-8.
    int DecodeImageInfo(const char *path);

    QSize size() const;
    QPixmap picture() const;

private:
    ResourceDecodeImage() = default;

    QSize m_size;
    QPixmap m_picture;
};
