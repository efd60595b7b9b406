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

public slots:
    // Keeps the path for the next play; starts nothing.
    virtual bool setFile(const QString &path) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

signals:
    // One decoded picture, emitted on the engine's thread.
    void playPictureChanged(QImage img);
    void playProgressChanged(qulonglong progress);
};
