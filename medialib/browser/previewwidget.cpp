/*
 * Forwards file, play, pause and stop to the PlayEngine singleton and shows the pictures it
 * signals. mPlaying is set only by play with a file and cleared by stop, and a picture is shown
 * only while it is set and the picture's source text equals mFile.
 */
#include "medialib/browser/previewwidget.h"

#include "medialib/store/playengine.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

PreviewWidget::PreviewWidget(QWidget *parent)
    : QWidget(parent)
    , mPictureLabel(new QLabel)
{
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(mPictureLabel);
    connect(PlayEngine::instance(), &IPlayEngine::playPictureChanged, this,
            &PreviewWidget::onPlayPictureChanged);
}

PreviewWidget::~PreviewWidget()
{
    if (mPlaying)
        PlayEngine::instance()->stop();
}

void PreviewWidget::setFile(const QString &path)
{
    mFile = path;
    mShownPictures = 0;
    mPictureLabel->clear();
    PlayEngine::instance()->setFile(path);
}

void PreviewWidget::play()
{
    // Without a file mPlaying stays false, so the engine is not started.
    if (mFile.isEmpty())
        return;
    mPlaying = true;
    PlayEngine::instance()->play();
}

void PreviewWidget::pause()
{
    // mPlaying stays true, so pictures still arriving after a pause are shown.
    PlayEngine::instance()->pause();
}

void PreviewWidget::stop()
{
    mPlaying = false;
    PlayEngine::instance()->stop();
}

void PreviewWidget::onPlayPictureChanged(QImage img)
{
    // Pictures decoded before a stop or a switch may still be queued.
    if (!mPlaying || img.text(IPlayEngine::sourceTextKey()) != mFile)
        return;
    mPictureLabel->setPixmap(QPixmap::fromImage(img));
    ++mShownPictures;
    emit pictureShown(img);
}
