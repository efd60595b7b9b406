#pragma once

#include <QObject>
#include <QSize>
#include <QString>

// Reads the facts about a media file that the transcoding jobs need. Keeps no
// state between calls; safe to call from several threads at once.
class MediaFileMetaProbe : public QObject
{
    Q_OBJECT
public:
    static MediaFileMetaProbe *instance();

    qint64 durationMs(const QString &path);
    QSize videoSize(const QString &path);
    void videoInfo(const QString &path, QSize &size, QString &text);
    void audioCodecName(const QString &path, QString &name);
    void imageSize(const QString &path, QSize &size);

    // Display rotation of the first video stream in degrees (0, 90, 180, 270).
    int videoRotation(const QString &path);

    // The duration rule on a raw container value (microseconds).
    static qint64 durationFromMicroseconds(qint64 us);

private:
    MediaFileMetaProbe();
};
