#pragma once

#include "medialib/store/ilabel.h"
#include "medialib/store/iresource.h"

#include <QList>

#include <memory>

class LabelWidget;
class LableSelectorWidget;
class MeiziFlowLayout;
class QFrame;
class QLabel;
class QScrollArea;
class QWidget;

// The chip area both resource pages share: the dark frame "labelContainerFrame"
// inside a scroll area, its flow layout of label chips, the hint
// "mAddLabelTip" while there is no chip, and the page's label selector window,
// made on first use and owned here.
class LabelChipArea
{
public:
    // margin: the flow layout's margin (-1 keeps the style's).
    LabelChipArea(QWidget *page, int margin);
    ~LabelChipArea();

    QScrollArea *scrollArea() const { return mScrollArea; }
    QFrame *frame() const { return mFrame; }
    MeiziFlowLayout *layout() const { return mLayout; }
    const QList<LabelWidget *> &chips() const { return mChips; }
    QLabel *hint() const { return mHint; }
    LableSelectorWidget *selector() const { return mSelector.get(); }

    // Takes away the hint and every chip (deleted later: the rebuild may run
    // inside a chip's own click).
    void clear();
    // Adds a chip for the label; the page connects its delete button.
    LabelWidget *addChip(const ILabelPtr &label);
    // Shows the hint with this text when no chip was made.
    void finish(const QString &hintText);
    // Hands the resources to the selector, made on first use, and shows it.
    void openSelector(const IResourcePtrList &resources);

private:
    QWidget *mPage;
    QScrollArea *mScrollArea;
    QFrame *mFrame;
    MeiziFlowLayout *mLayout;
    QList<LabelWidget *> mChips;
    QLabel *mHint = nullptr;
    std::unique_ptr<LableSelectorWidget> mSelector;
};
