/*
 * Lays out a picture area with play and stop buttons, a time label and two sliders, and forwards
 * button clicks to PreviewWidget. Every selection change from the store stops playback first and
 * then hands the widget either the single selected resource's path or an empty path. Hiding the
 * panel also stops playback.
 */
#include "medialib/browser/previewpanel.h"

#include "medialib/browser/previewwidget.h"
#include "medialib/store/explorer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

PreviewPanel::PreviewPanel(QWidget *parent)
    : QFrame(parent)
    , mPreviewWidget(new PreviewWidget)
    , mPlayButton(new QToolButton)
    , mStopButton(new QToolButton)
    , mTimeLabel(new QLabel(QStringLiteral("00:00:00")))
    , mFirstSlider(new QSlider(Qt::Horizontal))
    , mSecondSlider(new QSlider(Qt::Horizontal))
{
    auto *controls = new QHBoxLayout;
    controls->addWidget(mPlayButton);
    controls->addWidget(mStopButton);
    controls->addWidget(mTimeLabel);
    controls->addWidget(mFirstSlider);
    // Setting the layout on this frame reparents every parentless widget created in the
    // initialiser list.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mPreviewWidget, 1);
    layout->addLayout(controls);
    layout->addWidget(mSecondSlider);

    connect(mPlayButton, &QToolButton::clicked, this, &PreviewPanel::onPlayToolbuttonClicked);
    connect(mStopButton, &QToolButton::clicked, this, &PreviewPanel::onStopToolbuttonClicked);
    connect(Explorer::instance(), &IExplorer::resSelectChanged, this,
            &PreviewPanel::onResourceSelectedChanged);
}

void PreviewPanel::onPlayToolbuttonClicked()
{
    mPreviewWidget->play();
}

void PreviewPanel::onStopToolbuttonClicked()
{
    mPreviewWidget->stop();
}

void PreviewPanel::onResourceSelectedChanged(QList<IResourcePtr> reslist)
{
    mPreviewWidget->stop();
    // Only a selection of exactly one non-null resource passes its path; none, many or a null
    // entry pass an empty path, and the widget's play then does nothing.
    mPreviewWidget->setFile(reslist.size() == 1 && reslist.first() ? reslist.first()->path()
                                                                    : QString());
}

void PreviewPanel::hideEvent(QHideEvent *event)
{
    // Stopped before the base handling so no decoding continues for a panel nobody sees.
    mPreviewWidget->stop();
    QFrame::hideEvent(event);
}
