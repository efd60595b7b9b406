#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>

// Probes a video file for its picture size and a thumbnail: the most detailed
// of up to three frames (the start, a quarter and half of the duration),
// scaled so that the longer side is 400. Keeps the result of the last call.
class ResourceDecodeMedia
{
public:
    static ResourceDecodeMedia *instance();

    // 1 when a frame was kept, -1 when not (the picture is then the fallback
    // picture). path is UTF-8.
    int DecodeVideoInfo(const char *path);

    QSize size() const;
    QPixmap picture() const;

    // The thumbnail size for a W x H video: the longer side 400, the other
    // raised to a multiple of 16, and never below 16.
    static QSize thumbnailSize(int width, int height);
    // The entropy in bits of the picture's grey-level histogram (0 to 8).
    static double frameScore(const QImage &image);
    // ":/src/Icons/MeiZi/invalid.png" scaled to a width of 400.
    static QPixmap fallbackPicture();

private:
    ResourceDecodeMedia();
    // The kept frame, null when none; sets the size once the video stream
    // is known.
    QImage decodeThumbnail(const char *path);

    QSize m_size;
    QPixmap m_picture;
};
