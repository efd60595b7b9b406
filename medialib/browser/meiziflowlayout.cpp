#include "medialib/browser/meiziflowlayout.h"

#include <QApplication>
#include <QWidget>

MeiziFlowLayout::MeiziFlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , mHSpace(hSpacing)
    , mVSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

MeiziFlowLayout::~MeiziFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void MeiziFlowLayout::addItem(QLayoutItem *item)
{
    mItems.append(item);
}

QLayoutItem *MeiziFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < mItems.size() ? mItems.at(index) : nullptr;
}

QLayoutItem *MeiziFlowLayout::takeAt(int index)
{
    return index >= 0 && index < mItems.size() ? mItems.takeAt(index) : nullptr;
}

int MeiziFlowLayout::count() const
{
    return mItems.size();
}

QSize MeiziFlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize MeiziFlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem *item : mItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations MeiziFlowLayout::expandingDirections() const
{
    return {};
}

void MeiziFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool MeiziFlowLayout::hasHeightForWidth() const
{
    return true;
}

int MeiziFlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int MeiziFlowLayout::horizontalSpacing() const
{
    return mHSpace >= 0 ? mHSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int MeiziFlowLayout::verticalSpacing() const
{
    return mVSpace >= 0 ? mVSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int MeiziFlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int MeiziFlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect effective = rect.adjusted(left, top, -right, -bottom);
    int x = effective.x();
    int y = effective.y();
    int lineHeight = 0;

    for (QLayoutItem *item : mItems) {
        const QWidget *widget = item->widget();
        const QStyle *style = widget ? widget->style() : QApplication::style();
        int spaceX = horizontalSpacing();
        if (spaceX == -1)
            spaceX = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1)
            spaceY = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton,
                                          Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        if (nextX - spaceX > effective.right() && lineHeight > 0) {
            x = effective.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + bottom;
}
