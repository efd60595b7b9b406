/*
 * Walks a shown window and reports every text its widget gives too little room to read whole.
 * cutTexts visits the window and each descendant widget, hands each one to the check for its kind,
 * and then checks every widget's layout size and height. Each check rebuilds the style option the
 * widget would paint with, asks the widget's own style and font metrics what the text needs, and
 * compares that with the room it has. Each shortfall becomes one line in a Report.
 * cutTextsOnEveryTab runs cutTexts once for each combination of open tabs, letting posted events
 * settle after every switch, and collects the lines without duplicates.
 */
#include "tests/support/textfit.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QStackedLayout>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QtMath>

#include <algorithm>
#include <cstdio>

namespace {

// Enough rows of a view to see its columns; long lists repeat their shape.
constexpr int kMaxRows = 400;
// What a style adds around a content of this width is read off a wide one.
constexpr int kProbeWidth = 1000;

// Builds the path from w up to, but not including, top, outermost first, using each widget's
// object name or else its class name. For top itself the result is empty.
QString objectPath(const QWidget *w, const QWidget *top)
{
    QStringList parts;
    for (const QWidget *p = w; p && p != top; p = p->parentWidget()) {
        const QString name = p->objectName();
        parts.prepend(name.isEmpty() ? QString::fromLatin1(p->metaObject()->className()) : name);
    }
    return parts.join(QLatin1Char('/'));
}

// Collects the report lines for one window. m_top is only used to shorten each widget's path so
// that it starts below the window.
class Report
{
public:
    explicit Report(const QWidget *top) : m_top(top) {}

    // Produces lines such as "path: "text" needs 130 px, has 100". The what argument swaps in
    // other wording, for example for heights.
    void cut(const QWidget *w, const QString &text, int needed, int available, const char *what = "needs")
    {
        m_lines << QStringLiteral("%1: \"%2\" %3 %4 px, has %5")
                       .arg(objectPath(w, m_top), text, QLatin1String(what))
                       .arg(needed)
                       .arg(available);
    }

    QStringList lines() const { return m_lines; }

private:
    const QWidget *m_top;
    QStringList m_lines;
};

// With TextShowMnemonic, a shortcut's "&" is drawn as an underline and takes no width, just as the
// widget draws it.
int textWidth(const QFontMetrics &fm, const QString &text)
{
    return fm.size(Qt::TextShowMnemonic, text).width();
}

// An empty tool tip never counts. A tip that contains the text also counts, so a longer
// explanation that quotes the label exempts it.
bool toolTipHolds(const QWidget *w, const QString &text)
{
    const QString tip = w->toolTip();
    return !tip.isEmpty() && (tip == text || tip.contains(text));
}

// Rich text is compared and reported as the plain text the user sees. AutoText is treated as rich
// only when Qt's mightBeRichText heuristic says so.
QString plainText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        return QTextDocumentFragment::fromHtml(text).toPlainText();
    return text;
}

// Separators (dots, colons) laid over other widgets are not read.
bool isSeparator(const QString &text)
{
    // An empty string also counts as a separator, because none_of over no characters is true.
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Compares the label's own size hint, or for wrapped text its height for the current width, with
// its actual size.
void checkLabel(QLabel *label, Report &report)
{
    const QString text = label->text();
    // The tool tip is compared with the plain text, so a rich-text label is exempted by a tip
    // holding its visible words.
    if (text.isEmpty() || toolTipHolds(label, plainText(text, label->textFormat())))
        return;
    const QString shown = plainText(text, label->textFormat()).simplified();
    if (isSeparator(shown))
        return;
    if (label->wordWrap()) {
        // Wrapped lines must all fit the label's height.
        const int needed = label->heightForWidth(label->width());
        if (needed > label->height())
            report.cut(label, shown, needed, label->height(), "needs a height of");
        return;
    }
    const int needed = label->sizeHint().width();
    if (needed > label->width())
        report.cut(label, shown, needed, label->width());
}

// Width the style puts around a content of the given kind.
int styleOverhead(const QWidget *w, QStyle::ContentsType type, const QStyleOption &option)
{
    // Asks the style how large a content 1000 px wide would become and keeps only the extra. For
    // example, a result of 1024 gives an overhead of 24 px for padding and frame.
    const QSize probe(kProbeWidth, w->fontMetrics().height());
    return w->style()->sizeFromContents(type, &option, probe, w).width() - kProbeWidth;
}

// The content width is the text, plus the icon and a 4 px gap, plus any menu indicator. The
// overhead is whatever the style adds around that for this kind of button.
void checkButton(QAbstractButton *button, Report &report)
{
    const QString text = button->text();
    if (text.isEmpty() || toolTipHolds(button, text))
        return;
    const QFontMetrics fm = button->fontMetrics();
    int content = textWidth(fm, text);
    int overhead = 0;
    const bool icon = !button->icon().isNull();
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        QStyleOptionToolButton option;
        option.initFrom(tool);
        option.text = text;
        option.icon = tool->icon();
        option.iconSize = tool->iconSize();
        // ToolButtonFollowStyle is resolved to the style's own choice, so the measured layout
        // matches the one painted.
        Qt::ToolButtonStyle style = tool->toolButtonStyle();
        if (style == Qt::ToolButtonFollowStyle)
            style = Qt::ToolButtonStyle(tool->style()->styleHint(QStyle::SH_ToolButtonStyle, nullptr, tool));
        // A tool button with neither an icon nor an arrow can only show its text, whatever style
        // is set.
        if (!icon && tool->arrowType() == Qt::NoArrow)
            style = Qt::ToolButtonTextOnly;
        // An icon-only tool button shows no text, so there is nothing that could be cut.
        if (style == Qt::ToolButtonIconOnly)
            return;
        option.toolButtonStyle = style;
        if (style == Qt::ToolButtonTextBesideIcon)
            content += option.iconSize.width() + 4;
        else if (style == Qt::ToolButtonTextUnderIcon)
            content = qMax(content, option.iconSize.width());
        // In MenuButtonPopup mode the separate menu arrow takes width beside the text.
        if (tool->popupMode() == QToolButton::MenuButtonPopup)
            content += tool->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, tool);
        overhead = styleOverhead(tool, QStyle::CT_ToolButton, option);
    } else {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        // An icon sits 4 px before the text.
        if (icon)
            content += option.iconSize.width() + 4;
        QStyle::ContentsType type = QStyle::CT_PushButton;
        if (qobject_cast<QCheckBox *>(button)) {
            type = QStyle::CT_CheckBox;
        } else if (qobject_cast<QRadioButton *>(button)) {
            type = QStyle::CT_RadioButton;
        } else if (auto *push = qobject_cast<QPushButton *>(button)) {
            if (push->isFlat())
                option.features |= QStyleOptionButton::Flat;
            if (push->menu()) {
                option.features |= QStyleOptionButton::HasMenu;
                content += push->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
            }
        } else {
            return; // some other kind of button draws its own way
        }
        overhead = styleOverhead(button, type, option);
    }
    const int needed = content + overhead;
    if (needed > button->width())
        report.cut(button, text, needed, button->width());
}

// Every item is checked, not only the current one, because any of them can become the shown item.
void checkComboBox(QComboBox *combo, Report &report)
{
    // The items are drawn one at a time into the style's edit field, one
    // pixel in from each side.
    QStyleOptionComboBox option;
    option.initFrom(combo);
    option.editable = combo->isEditable();
    option.frame = combo->hasFrame();
    option.iconSize = combo->iconSize();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
    // For example, an edit field 120 px wide leaves 118 px for an item.
    const int available = field.width() - 2;
    const QFontMetrics fm = combo->fontMetrics();
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        // An item is exempt only when its tool-tip role holds exactly its text.
        if (text.isEmpty() || combo->itemData(i, Qt::ToolTipRole).toString() == text)
            continue;
        int needed = fm.horizontalAdvance(text);
        if (!combo->itemIcon(i).isNull())
            needed += combo->iconSize().width() + 4;
        if (needed > available)
            report.cut(combo, text, needed, available);
    }
}

// The placeholder is only drawn while the edit is empty, so a typed text ends the check.
void checkPlaceholder(QLineEdit *edit, Report &report)
{
    const QString text = edit->placeholderText();
    if (text.isEmpty() || !edit->text().isEmpty() || toolTipHolds(edit, text))
        return;
    // As the line edit lays out its text: the style's contents rectangle,
    // the text margins, and two pixels each side.
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
    const QMargins margins = edit->textMargins();
    // For example, a contents rectangle 200 px wide with margins of 3 and 3 leaves 200 − 6 − 4 =
    // 190 px.
    const int available = contents.width() - margins.left() - margins.right() - 2 * 2;
    const int needed = edit->fontMetrics().horizontalAdvance(text);
    if (needed > available)
        report.cut(edit, text, needed, available);
}

// A box of fixed height must hold its text: nobody scrolls a one-line box.
void checkFixedHeightTextBox(QTextEdit *edit, Report &report)
{
    // Only read-only boxes whose minimum and maximum heights are equal are checked. Any other box
    // may grow or be scrolled.
    if (edit->minimumHeight() != edit->maximumHeight() || !edit->isReadOnly())
        return;
    const QString text = edit->toPlainText();
    if (text.isEmpty() || toolTipHolds(edit, text))
        return;
    // The document's laid-out height is rounded up to whole pixels and compared with the viewport,
    // which excludes the frame.
    const int needed = qCeil(edit->document()->size().height());
    const int available = edit->viewport()->height();
    if (needed > available)
        report.cut(edit, text, needed, available, "needs a height of");
}

// The style places the label; for example, a checkbox in the title pushes it right. The title fits
// when the label's left edge plus the title width is within the box's width.
void checkGroupBoxTitle(QGroupBox *box, Report &report)
{
    const QString title = box->title();
    if (title.isEmpty() || toolTipHolds(box, title))
        return;
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = title;
    option.lineWidth = 1;
    option.midLineWidth = 0;
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (box->isCheckable())
        option.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (box->isFlat())
        option.features |= QStyleOptionFrame::Flat;
    const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const int needed = label.left() + textWidth(box->fontMetrics(), title);
    if (needed > box->width())
        report.cut(box, title, needed, box->width());
}

// Makes two checks. Each visible tab must be as wide as its own contents, and all tabs together
// must fit the bar.
void checkTabBar(QTabBar *bar, Report &report)
{
    int needed = 0;
    QStringList titles;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i))
            continue;
        // The sum uses the widths the bar actually gave its tabs, so already narrowed tabs count
        // at their narrowed widths.
        needed += bar->tabRect(i).width();
        titles << bar->tabText(i);
        // A tab narrower than its title (an elided tab) needs its tool tip.
        QStyleOptionTab option;
        option.initFrom(bar);
        option.text = bar->tabText(i);
        option.shape = bar->shape();
        const int hspace = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, bar);
        // Mirrors the tab's contents: text plus the style's horizontal space, an icon with a 4 px
        // gap, and each visible side button with half that space. The style then adds its tab
        // frame.
        int content = textWidth(bar->fontMetrics(), option.text) + hspace;
        if (!bar->tabIcon(i).isNull())
            content += bar->iconSize().width() + 4;
        for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide}) {
            if (QWidget *button = bar->tabButton(i, side); button && button->isVisibleTo(bar))
                content += button->sizeHint().width() + hspace / 2;
        }
        const int tabNeeded =
            bar->style()->sizeFromContents(QStyle::CT_TabBarTab, &option, QSize(content, bar->fontMetrics().height()), bar)
                .width();
        const int tabWidth = bar->tabRect(i).width();
        // An elided tab is exempt only when its tool tip is exactly its title.
        if (tabNeeded > tabWidth && bar->tabToolTip(i) != option.text)
            report.cut(bar, option.text, tabNeeded, tabWidth);
    }
    // Tabs beyond the bar's width are only reached through its scroll arrows.
    if (needed > bar->width())
        report.cut(bar, titles.join(QStringLiteral(" | ")), needed, bar->width(), "tabs need");
}

// Decides whether a column may end up narrower than its text because the view, not the program,
// sets its width. With no header, as for a list, it always may. Otherwise it may when the column
// is set to Stretch, or when it is the last visible section in visual order while the last section
// stretches. For example, with sections 0 to 2 and section 2 hidden, section 1 is the one that
// stretches.
bool stretchesToView(const QHeaderView *header, int column)
{
    if (!header)
        return true;
    if (header->sectionResizeMode(column) == QHeaderView::Stretch)
        return true;
    if (!header->stretchLastSection())
        return false;
    for (int visual = header->count() - 1; visual >= 0; --visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical))
            return logical == column;
    }
    return false;
}

// Checks each visible cell of the root's first kMaxRows rows in each shown column against its
// visual rectangle. The width needed is the text plus a margin on each side, plus the same again
// around any decoration or check indicator.
void checkItemView(QAbstractItemView *view, Report &report)
{
    QAbstractItemModel *model = view->model();
    if (!model)
        return;
    auto *list = qobject_cast<QListView *>(view);
    // Icon-mode lists are skipped entirely.
    if (list && list->viewMode() == QListView::IconMode)
        return; // captions under pictures wrap and elide by design
    auto *tree = qobject_cast<QTreeView *>(view);
    auto *table = qobject_cast<QTableView *>(view);
    // Trees and tables have a header deciding hidden and stretching columns. Anything else, a list
    // included, has none.
    const QHeaderView *header = tree ? tree->header() : table ? table->horizontalHeader() : nullptr;
    QStyle *style = view->style();
    // The focus frame's horizontal margin plus one pixel is counted on each side of each part of a
    // cell.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    const QSize decoration = view->iconSize().isValid()
                                 ? view->iconSize()
                                 : QSize(style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view),
                                         style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view));
    const QModelIndex root = view->rootIndex();
    const int rows = qMin(model->rowCount(root), kMaxRows);
    const int columns = model->columnCount(root);
    for (int column = 0; column < columns; ++column) {
        // The column number is used as the header's logical index.
        if (header && header->isSectionHidden(column))
            continue;
        // A list shows only its model column, so the other columns are never drawn.
        if (list && column != list->modelColumn())
            continue;
        const bool mayElide = list || stretchesToView(header, column);
        for (int row = 0; row < rows; ++row) {
            if ((tree && tree->isRowHidden(row, root)) || (table && table->isRowHidden(row))
                || (list && list->isRowHidden(row)))
                continue;
            const QModelIndex index = model->index(row, column, root);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            // The tool-tip exemption applies only where the cell's width is out of the program's
            // hands, as decided in mayElide.
            if (mayElide && index.data(Qt::ToolTipRole).toString() == text)
                continue;
            const QVariant fontData = index.data(Qt::FontRole);
            const QFontMetrics fm(fontData.isValid() ? qvariant_cast<QFont>(fontData) : view->font());
            // With no flags, a multi-line text measures as its widest line.
            int needed = fm.size(0, text).width() + 2 * margin;
            const QVariant icon = index.data(Qt::DecorationRole);
            if (icon.isValid() && !icon.isNull())
                needed += decoration.width() + 2 * margin;
            if (index.data(Qt::CheckStateRole).isValid())
                needed += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, view) + 2 * margin;
            const QRect cell = view->visualRect(index);
            const int available =
                list ? qMin(cell.width(), view->viewport()->width() - qMax(0, cell.left())) : cell.width();
            if (needed > available)
                report.cut(view, text, needed, available);
        }
    }
}

// A label or button must also get its height: a layout squeezed below its
// minimum lays its widgets over each other, and a widget hanging past its
// parent's edge is cut there (the contents of a scroll area excepted: they
// are scrolled, not cut).
void checkHeight(QWidget *w, const QString &text, Report &report)
{
    // A widget whose vertical policy is Ignored takes whatever height it is given, so it has no
    // minimum to break.
    if (w->sizePolicy().verticalPolicy() == QSizePolicy::Ignored)
        return;
    // An explicit minimum height wins; otherwise the widget's minimum size hint sets the height it
    // needs.
    const int needed = w->minimumHeight() > 0 ? w->minimumHeight() : w->minimumSizeHint().height();
    if (needed > w->height()) {
        report.cut(w, text, needed, w->height(), "needs a height of");
        return;
    }
    const QWidget *parent = w->parentWidget();
    // The edge check is skipped for a widget without a parent, and for one whose parent is held
    // directly by a scroll area.
    if (!parent || qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()))
        return;
    const QRect inParent = w->geometry();
    if (inParent.top() < 0 || inParent.bottom() > parent->height() - 1) {
        // Counts the rows of w that lie inside the parent. For example, a widget spanning y = 90
        // to 129 in a parent 100 px high keeps 99 − 90 + 1 = 10 px.
        const int room = qMin(inParent.bottom(), parent->height() - 1) - qMax(inParent.top(), 0) + 1;
        report.cut(w, text, w->height(), qMax(room, 0), "is cut by its parent to a height of");
    }
}

// A layout that still has the size its widget had before the widget last
// grew leaves its widgets laid out for that size: squeezed, over each other.
void checkLayoutSize(QWidget *w, Report &report)
{
    // Disabled layouts and stacked layouts are skipped.
    QLayout *layout = w->layout();
    if (!layout || !layout->isEnabled() || qobject_cast<QStackedLayout *>(layout))
        return;
    const QSize laidOut = layout->geometry().size();
    if (laidOut.isEmpty())
        return; // never laid out: nothing of it is drawn yet
    const QSize room = w->contentsRect().size();
    // Reported only when the layout's geometry is both shorter than the room the widget now offers
    // and below the layout's own minimum height.
    if (laidOut.height() < room.height() && laidOut.height() < layout->minimumSize().height())
        report.cut(w, QStringLiteral("[layout still laid out for an earlier size]"), layout->minimumSize().height(),
                   laidOut.height(), "needs a height of");
}

// Gives the text used for the height check of labels and buttons. A label showing a picture still
// gets a height check under "[picture]". Separators and all other widgets yield an empty string,
// which checkHeight is then not called for.
QString shownText(QWidget *w)
{
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (!label->pixmap(Qt::ReturnByValue).isNull())
            return QStringLiteral("[picture]");
        const QString text = plainText(label->text(), label->textFormat()).simplified();
        return isSeparator(text) ? QString() : text;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text();
    return QString();
}

// Three rounds of delivering posted events and processing events, so layout requests posted while
// earlier ones are handled are applied before measuring.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Works depth first, with open as a stack of the tab widgets being cycled. It picks the first
// visible tab widget not yet on the stack. When none is left, the shown combination of pages is
// complete, so cutTexts runs and only new lines are added.
void visitTabs(QWidget *top, const QStringList &skip, QList<QTabWidget *> &open, QStringList &lines)
{
    QTabWidget *next = nullptr;
    for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
        if (tabs->isVisible() && !open.contains(tabs)) {
            next = tabs;
            break;
        }
    }
    if (!next) {
        for (const QString &line : cutTexts(top)) {
            if (!lines.contains(line))
                lines << line;
        }
        return;
    }
    // Every page of this one, and on each of them every page of the tab
    // widgets that are then shown.
    const int current = next->currentIndex();
    open << next;
    for (int i = 0; i < next->count(); ++i) {
        // Disabled or hidden tabs, and tabs whose page's object name is in skip, are not opened.
        if (!next->isTabEnabled(i) || !next->isTabVisible(i) || skip.contains(next->widget(i)->objectName()))
            continue;
        next->setCurrentIndex(i);
        settle();
        visitTabs(top, skip, open, lines);
    }
    // Pops this tab widget and restores its earlier tab, so the caller's later pages and the
    // window end as they were.
    open.removeLast();
    next->setCurrentIndex(current);
    settle();
}

} // namespace

// Checks top and all of its descendants. Each widget gets at most one check for its kind, the
// first that matches in the order written, and then every widget gets the layout and height
// checks.
QStringList cutTexts(QWidget *top)
{
    Report report(top);
    QList<QWidget *> widgets = top->findChildren<QWidget *>();
    widgets.prepend(top);
    for (QWidget *w : widgets) {
        // Widgets on tab pages not shown are invisible, so only the current page is measured.
        if (!w->isVisible() || w->width() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            checkLabel(label, report);
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            checkButton(button, report);
        else if (auto *combo = qobject_cast<QComboBox *>(w))
            checkComboBox(combo, report);
        else if (auto *edit = qobject_cast<QLineEdit *>(w))
            checkPlaceholder(edit, report);
        else if (auto *box = qobject_cast<QTextEdit *>(w))
            checkFixedHeightTextBox(box, report);
        else if (auto *group = qobject_cast<QGroupBox *>(w))
            checkGroupBoxTitle(group, report);
        else if (auto *bar = qobject_cast<QTabBar *>(w))
            checkTabBar(bar, report);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && !qobject_cast<QHeaderView *>(w))
            checkItemView(view, report); // a header shares its view's model but shows no rows
        // This runs for every visible widget, whatever its kind, since any widget can own a
        // layout.
        checkLayoutSize(w, report);
        if (const QString text = shownText(w); !text.isEmpty())
            checkHeight(w, text, report);
    }
    return report.lines();
}

QStringList cutTextsOnEveryTab(QWidget *top, const QStringList &skip)
{
    // Settles first, so layouts pending since the window was shown are applied before anything is
    // measured.
    settle();
    QList<QTabWidget *> open;
    QStringList lines;
    visitTabs(top, skip, open, lines);
    return lines;
}

bool reportCutTexts(const QStringList &cuts)
{
    // Prints the lines in the order they were found, and returns true only for an empty list.
    for (const QString &cut : cuts)
        std::fprintf(stderr, "cut: %s\n", qPrintable(cut));
    return cuts.isEmpty();
}
