/*
 * Builds one row from an icon label and a text label inside a panel frame. The checked state is
 * shown by setting the customCheck property on all three, which a style sheet can match. setLabel
 * and setChecked both end in updateView, which also refreshes the text from the label's name.
 */
#include "medialib/browser/labelcheckwidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVariant>

namespace {

void setCheckProperty(QWidget *widget, bool checked)
{
    // Stored as the strings "true" or "false", which style sheet property selectors compare
    // against.
    widget->setProperty("customCheck", checked ? QStringLiteral("true") : QStringLiteral("false"));
    // Unpolish then polish makes the style re-read the changed dynamic property; without it the
    // old look would stay.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

LabelCheckWidget::LabelCheckWidget(QWidget *parent)
    : QFrame(parent)
    , mPanelFrame(new QFrame(this))
    , mIconLabel(new QLabel(mPanelFrame))
    , mTextLabel(new QLabel(mPanelFrame))
{
    mPanelFrame->setObjectName(QStringLiteral("panelFrame"));
    mIconLabel->setObjectName(QStringLiteral("iconLabel"));
    mTextLabel->setObjectName(QStringLiteral("textLabel"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mPanelFrame);
    auto *inner = new QHBoxLayout(mPanelFrame);
    inner->setContentsMargins(4, 2, 6, 2);
    inner->addWidget(mIconLabel);
    inner->addWidget(mTextLabel);
    // Run once with no label, so the row starts unchecked with empty text.
    updateView();
}

void LabelCheckWidget::setLabel(ILabelPtr label)
{
    mLabel = label;
    updateView();
}

void LabelCheckWidget::setChecked(bool checked)
{
    // An unchanged state returns early and skips repolishing the three widgets.
    if (checked == mChecked)
        return;
    mChecked = checked;
    updateView();
}

void LabelCheckWidget::updateView()
{
    setCheckProperty(mIconLabel, mChecked);
    setCheckProperty(mTextLabel, mChecked);
    setCheckProperty(mPanelFrame, mChecked);
    // A null label shows empty text.
    mTextLabel->setText(mLabel ? mLabel->name() : QString());
}

QString LabelCheckWidget::text() const
{
    return mTextLabel->text();
}

void LabelCheckWidget::mousePressEvent(QMouseEvent *)
{
    // The press goes no further: the selector may rebuild, and this row is
    // then only waiting for its deferred deletion.
    emit mousePressedSignal();
}
