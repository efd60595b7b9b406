#pragma once

#include <QImage>
#include <QObject>
#include <QString>

// Decodes the pictures of a video file one after another on a thread of its
// own, for a preview. Pictures only: no sound, no clock, no seeking.
class IPlayEngine : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The text key under which every picture names the file it came from
    // (QImage::text), so a receiver can drop pictures still queued from an
    // earlier file.
    static QString sourceTextKey() { return QStringLiteral("source"); }

public slots:
    // Keeps the path for the next play; starts nothing.
    virtual bool setFile(const QString &path) = 0;
    // Plays the kept path; a playback still running ends first.
    virtual void play() = 0;
    virtual void pause() = 0;
    // Ends a running playback before its next picture.
    virtual void stop() = 0;

signals:
    // One decoded picture, emitted on the engine's thread.
    void playPictureChanged(QImage img);
    void playProgressChanged(qulonglong progress);
};
