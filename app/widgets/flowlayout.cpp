/*
 * Places layout items in rows from left to right at their size hints, and starts a new row when
 * the next item would pass the area's right edge. setGeometry places the items and heightForWidth
 * runs the same pass in measure-only mode, so the reported height matches the placed rows. Spacing
 * comes from the fixed value first, then from the parent widget's style metric or the parent
 * layout's spacing, and at last from the style's spacing between two controls.
 */
#include "app/widgets/flowlayout.h"

#include <QApplication>
#include <QWidget>

FlowLayout::FlowLayout(QWidget *parent, int margin, int hSpacing, int vSpacing,
                       QSizePolicy::ControlType controls)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
    , m_controls(controls)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr past the end, which stops the loop. The layout owns its items and
    // deletes each one here.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *FlowLayout::itemAt(int index) const
{
    // QList::value gives nullptr for an index out of range, so Qt can walk the items until it gets
    // null.
    return m_items.value(index);
}

QLayoutItem *FlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::count() const
{
    return m_items.size();
}

QSize FlowLayout::sizeHint() const
{
    // The real height depends on the width, through heightForWidth, so the hint only promises room
    // for the largest single item.
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // Width and height are maxima taken on their own. For example, items of 40x10 and 20x30 give
    // 40x30, before margins are added.
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

void FlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return doLayout(QRect(0, 0, width, 0), true);
}

int FlowLayout::horizontalSpacing() const
{
    // A negative fixed spacing falls back to the surroundings. smartSpacing can itself return -1,
    // and doLayout then replaces that per item with the style's control spacing.
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::smartSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    // A parent that is not a widget is taken to be the enclosing layout, and its spacing is used.
    return static_cast<QLayout *>(owner)->spacing();
}

int FlowLayout::doLayout(const QRect &rect, bool testOnly) const
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    getContentsMargins(&left, &top, &right, &bottom);
    const QRect area = rect.adjusted(left, top, -right, -bottom);
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;

    for (QLayoutItem *item : m_items) {
        const QWidget *widget = item->widget();
        const QStyle *style = widget ? widget->style() : QApplication::style();
        int spaceX = horizontalSpacing();
        if (spaceX == -1)
            spaceX = style->layoutSpacing(m_controls, m_controls, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1)
            spaceY = style->layoutSpacing(m_controls, m_controls, Qt::Vertical);
        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + spaceX;
        // The lineHeight > 0 test keeps the first item of a row on that row, so an item wider than
        // the area still gets a row of its own. Example: area 0..99, spacing 6, items 50 wide. The
        // first item sits at 0 and nextX becomes 56. For the second item nextX is 112, and 112 - 6
        // = 106 > 99, so it wraps to x 0 on the next row.
        if (nextX - spaceX > area.right() && lineHeight > 0) {
            x = area.x();
            y = y + lineHeight + spaceY;
            nextX = x + hint.width() + spaceX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // The height counts from rect's top, so it includes the top margin (y started at area.y()) and
    // adds the bottom one. Example: margins 9 and one row 20 high give 9 + 20 + 9 = 38.
    return y + lineHeight - rect.y() + bottom;
}
