#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QLabel;

// The picture area of the preview: shows the pictures the store's preview
// decoder hands over (queued from the decoder's thread), unscaled. Only
// pictures of the file it last handed to the decoder are shown, and none
// after a stop, so nothing of an earlier file appears after a switch.
class PreviewWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewWidget(QWidget *parent = nullptr);
    // Stops a playback it started: nobody would see its pictures.
    ~PreviewWidget() override;

    // Hands the path to the decoder for the next play and clears the picture.
    void setFile(const QString &path);
    QString file() const { return mFile; }
    void play();
    void pause();
    void stop();
    bool isPlaying() const { return mPlaying; }

    QLabel *pictureLabel() const { return mPictureLabel; }
    // Pictures shown since the last setFile.
    int shownPictures() const { return mShownPictures; }

signals:
    // A picture was put on show.
    void pictureShown(QImage img);

public slots:
    void onPlayPictureChanged(QImage img);

private:
    QLabel *mPictureLabel;
    QString mFile;
    bool mPlaying = false;
    int mShownPictures = 0;
};
