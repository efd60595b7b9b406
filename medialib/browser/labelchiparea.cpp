/*
 * Manages a page's label chip area. It is a frame inside a scroll area, with a flow layout of
 * LabelWidget chips. A hint label appears when there is no chip. A label selector window is made
 * on first use. A rebuild calls clear, then addChip for each label, then finish with the hint
 * text.
 */
#include "medialib/browser/labelchiparea.h"

#include "medialib/browser/labelwidget.h"
#include "medialib/browser/lableselectorwidget.h"
#include "medialib/browser/meiziflowlayout.h"
#include "medialib/browser/widgetdisposal.h"

#include <QFrame>
#include <QLabel>
#include <QScrollArea>

LabelChipArea::LabelChipArea(QWidget *page, int margin)
    : mPage(page)
    , mScrollArea(new QScrollArea(page))
    , mFrame(new QFrame)
{
    mFrame->setObjectName(QStringLiteral("labelContainerFrame"));
    mFrame->setMinimumHeight(50);
    mLayout = new MeiziFlowLayout(mFrame, -1, -1, -1);
    // A negative margin leaves the layout's own margins.
    if (margin >= 0)
        mLayout->setContentsMargins(margin, margin, margin, margin);
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setWidget(mFrame);
    // The page filters the frame's events.
    mFrame->installEventFilter(page);
}

LabelChipArea::~LabelChipArea() = default;

void LabelChipArea::clear()
{
    disposeWidgetLater(mHint, mLayout);
    mHint = nullptr;
    for (LabelWidget *chip : qAsConst(mChips))
        disposeWidgetLater(chip, mLayout);
    mChips.clear();
}

LabelWidget *LabelChipArea::addChip(const ILabelPtr &label)
{
    // The chip is made under the page and then moved into the frame that holds the flow layout.
    auto *chip = new LabelWidget(mPage);
    chip->setLabel(label);
    chip->setParent(mFrame);
    mLayout->addWidget(chip);
    chip->show();
    mChips.append(chip);
    return chip;
}

void LabelChipArea::finish(const QString &hintText)
{
    // finish adds the hint only when no chip was added since the last clear.
    if (!mChips.isEmpty())
        return;
    mHint = new QLabel(hintText, mFrame);
    mHint->setObjectName(QStringLiteral("mAddLabelTip"));
    mLayout->addWidget(mHint);
    mHint->show();
}

void LabelChipArea::openSelector(const IResourcePtrList &resources)
{
    // The selector has no parent. It is a top-level window owned by the unique_ptr and deleted
    // with this area.
    if (!mSelector)
        mSelector = std::make_unique<LableSelectorWidget>(nullptr);
    // Each open hands over the current resources, which rebuilds the selector's rows before it is
    // shown.
    mSelector->setResources(resources);
    mSelector->show();
    mSelector->raise();
}
