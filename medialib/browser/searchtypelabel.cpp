/*
 * Shows a search-type toggle whose colours come from style-sheet rules on the "customCheck"
 * property of its panel and both labels. setChecked and setText store the new state and rerun
 * updateView. A press only emits mousePressedSignal; whoever listens sets the state.
 */
#include "medialib/browser/searchtypelabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVariant>

namespace {

void setCheckProperty(QWidget *widget, bool checked)
{
    // The property is a string, "true" or "false", so style-sheet selectors must match those
    // words.
    widget->setProperty("customCheck", checked ? QStringLiteral("true") : QStringLiteral("false"));
    // Qt style sheets do not match dynamic properties again by themselves, so each widget is
    // unpolished and polished anew; without this the old colours would stay.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

SearchTypeLabel::SearchTypeLabel(const QString &text, QWidget *parent)
    : QFrame(parent)
    , mText(text)
    , mPanelFrame(new QFrame(this))
    , mTextLabel(new QLabel(mPanelFrame))
    , mIconLabel(new QLabel(mPanelFrame))
{
    mPanelFrame->setObjectName(QStringLiteral("panelFrame"));
    mTextLabel->setObjectName(QStringLiteral("textLabel"));
    mIconLabel->setObjectName(QStringLiteral("iconLabel"));
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(mPanelFrame);
    auto *inner = new QHBoxLayout(mPanelFrame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(mTextLabel);
    inner->addWidget(mIconLabel);
    updateView();
}

void SearchTypeLabel::setChecked(bool checked)
{
    // An unchanged value returns early and spares restyling three widgets.
    if (checked == mChecked)
        return;
    mChecked = checked;
    updateView();
}

void SearchTypeLabel::setText(const QString &text)
{
    if (text == mText)
        return;
    mText = text;
    updateView();
}

void SearchTypeLabel::updateView()
{
    mTextLabel->setText(mText);
    setCheckProperty(mPanelFrame, mChecked);
    setCheckProperty(mTextLabel, mChecked);
    setCheckProperty(mIconLabel, mChecked);
}

void SearchTypeLabel::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    emit mousePressedSignal();
}
