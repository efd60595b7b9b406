/*
 * Lays out a progress bar and a cancel-import button between two expanding spacers. A click
 * disables the button and emits cancelRequested; reset enables it again for the next import.
 */
#include "medialib/browser/importresourceprogressbar.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>

ImportResourceProgressBar::ImportResourceProgressBar(QWidget *parent)
    : QFrame(parent)
    , mProgressBar(new QProgressBar(this))
    , mCancelButton(new QPushButton(tr("取消导入"), this))
{
    mProgressBar->setRange(0, 100);
    // The value 50 of 100 shows until the owner calls setMaximum and setValue.
    mProgressBar->setValue(50);
    mProgressBar->setTextVisible(true);
    mProgressBar->setAlignment(Qt::AlignHCenter);
    // %v and %m are QProgressBar placeholders for the current value and the maximum, filled in
    // when the bar paints.
    mProgressBar->setFormat(QStringLiteral("%1(%v/%m)").arg(tr("正在导入文件 ")));

    auto *layout = new QHBoxLayout(this);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(mProgressBar);
    layout->addWidget(mCancelButton);
    layout->addItem(new QSpacerItem(0, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    // Stretches 1:3:0:1 give the bar three times each spacer's share of the extra width; the
    // button keeps its own size.
    layout->setStretch(0, 1);
    layout->setStretch(1, 3);
    layout->setStretch(2, 0);
    layout->setStretch(3, 1);

    connect(mCancelButton, &QPushButton::clicked, this, [this] {
        // Disabled at once, so repeated clicks emit cancelRequested only once until reset.
        mCancelButton->setEnabled(false);
        emit cancelRequested();
    });
}

void ImportResourceProgressBar::setMaximum(int maximum)
{
    mProgressBar->setMaximum(maximum);
}

void ImportResourceProgressBar::setValue(int value)
{
    mProgressBar->setValue(value);
}

void ImportResourceProgressBar::reset()
{
    mCancelButton->setEnabled(true);
}
