/*
 * Builds a chip as a background frame that holds the label's name and a delete button. A click on
 * the button is passed on as delButtonClicked; the chip does not touch the label itself.
 */
#include "medialib/browser/labelwidget.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

LabelWidget::LabelWidget(QWidget *parent)
    : QWidget(parent)
    , mTextLabel(new QLabel)
    , mDelButton(new QToolButton)
    , mBackgroundFrame(new QFrame(this))
{
    mDelButton->setObjectName(QStringLiteral("mDelButton"));
    mBackgroundFrame->setObjectName(QStringLiteral("mBackgroundFrame"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mBackgroundFrame);
    auto *inner = new QHBoxLayout(mBackgroundFrame);
    inner->setContentsMargins(4, 2, 2, 2);
    inner->setSpacing(2);
    inner->addWidget(mTextLabel);
    inner->addWidget(mDelButton);
    connect(mDelButton, &QToolButton::clicked, this, &LabelWidget::onDelButtonClicked);
}

void LabelWidget::setLabel(ILabelPtr label)
{
    mLabel = label;
    // A null label leaves the chip's text empty.
    mTextLabel->setText(mLabel ? mLabel->name() : QString());
}

void LabelWidget::onDelButtonClicked()
{
    emit delButtonClicked();
}
