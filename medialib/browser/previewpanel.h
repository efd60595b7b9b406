#pragma once

#include "medialib/store/iresource.h"

#include <QFrame>

class PreviewWidget;
class QLabel;
class QSlider;
class QToolButton;

// A small player frame for one selected resource: the picture area fed by
// the store's preview decoder, play and stop, a time label and two sliders
// (not wired). A change of selection or hiding the panel stops the decoder;
// selecting one resource hands its file over for the next play.
class PreviewPanel : public QFrame
{
    Q_OBJECT
public:
    explicit PreviewPanel(QWidget *parent = nullptr);

    PreviewWidget *previewWidget() const { return mPreviewWidget; }
    QToolButton *playButton() const { return mPlayButton; }
    QToolButton *stopButton() const { return mStopButton; }
    QLabel *timeLabel() const { return mTimeLabel; }

public slots:
    void onPlayToolbuttonClicked();
    void onStopToolbuttonClicked();
    void onResourceSelectedChanged(QList<IResourcePtr> reslist);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    PreviewWidget *mPreviewWidget;
    QToolButton *mPlayButton;
    QToolButton *mStopButton;
    QLabel *mTimeLabel;
    QSlider *mFirstSlider;
    QSlider *mSecondSlider;
};
