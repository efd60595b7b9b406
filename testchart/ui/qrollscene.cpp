/*
 * Builds a horizontal strip of colour swatches between two arrow buttons. Clicking a swatch
 * selects it, and the Delete key removes it. QRollScene owns a scroll area whose content layout
 * holds the swatches in front of a trailing stretch. addItem puts each new swatch there and
 * connects its selected signal to onSelected. A left-button release on a swatch emits selected;
 * onSelected then clears every border, outlines the clicked swatch and stores it as selectedItem.
 * A Delete key release that reaches the scroll area passes selectedItem to removeItem, which emits
 * remove with the swatch's index and colour before deleting it.
 */
#include "testchart/ui/qrollscene.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>

namespace {
QString swatchStyle(const QColor &c)
{
    // Uses only the red, green and blue parts, so any alpha in the colour is dropped; pure red
    // gives rgb(255, 0, 0).
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c.red()).arg(c.green()).arg(c.blue());
}
} // namespace

QSubItem::QSubItem(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("QSubItem"));
    // The swatch filters its own events, so its eventFilter sees every mouse release on it.
    installEventFilter(this);
    resize(30, 30);
}

void QSubItem::setColor(const QColor &colour)
{
    m_color = colour;
    // Replacing the whole style sheet also drops any selection border, so a recoloured swatch
    // shows as unselected.
    setStyleSheet(swatchStyle(colour));
}

void QSubItem::setSelected(bool on)
{
    // Rebuilds the sheet from m_color, so setColor must come first; selection only adds a 2-pixel
    // black border.
    setStyleSheet(on ? swatchStyle(m_color) + QStringLiteral("border:2px solid black;") : swatchStyle(m_color));
}

bool QSubItem::eventFilter(QObject *obj, QEvent *event)
{
    // Only a left-button release on the swatch itself counts as a click, and the event is still
    // passed on rather than consumed.
    if (obj == this && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        emit selected(this);
    return QWidget::eventFilter(obj, event);
}

void QSubItem::paintEvent(QPaintEvent *event)
{
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    // A plain QWidget subclass draws no style-sheet background unless it paints PE_Widget itself;
    // without this call the swatch colour would not show.
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    QWidget::paintEvent(event);
}

QRollScene::QRollScene(QWidget *parent)
    : QFrame(parent)
{
    initUi();
    // The fixed height of 33 leaves room for the 32-pixel-high arrow buttons.
    setFixedHeight(33);
    setMinimumWidth(250);
}

void QRollScene::initUi()
{
    auto *row = new QHBoxLayout(this);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    auto *left = new QPushButton(this);
    left->setFixedSize(15, 32);
    left->setIcon(QIcon(QStringLiteral(":/src/Icons/left_stretch.png")));
    auto *right = new QPushButton(this);
    right->setFixedSize(15, 32);
    right->setIcon(QIcon(QStringLiteral(":/src/Icons/right_stretch.png")));
    connect(left, &QPushButton::clicked, this, &QRollScene::onLeft);
    connect(right, &QPushButton::clicked, this, &QRollScene::onRight);

    scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    // With both scroll bars hidden, the arrow buttons are the only way to scroll the strip.
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Each arrow click moves the view by this single step of 31 pixels.
    scrollArea->horizontalScrollBar()->setSingleStep(31);
    // Key releases on the scroll area reach QRollScene::eventFilter, which handles Delete.
    scrollArea->installEventFilter(this);

    auto *content = new QWidget;
    itemLayout = new QHBoxLayout(content);
    // The stretch stays last in the layout, so the swatches pack to the left.
    itemLayout->addStretch(1);
    itemLayout->setSpacing(2);
    itemLayout->setContentsMargins(1, 1, 1, 1);
    scrollArea->setWidget(content);

    row->addWidget(left);
    row->addWidget(scrollArea, 1);
    row->addWidget(right);
}

void QRollScene::addItem(QSubItem *swatch)
{
    // Inserting at the current count places the swatch just before the trailing stretch; with two
    // swatches the layout is s0, s1, stretch, and the new one goes to position 2.
    itemLayout->insertWidget(items.size(), swatch);
    items.append(swatch);
    connect(swatch, &QSubItem::selected, this, &QRollScene::onSelected);
}

void QRollScene::removeItem(QSubItem *swatch)
{
    if (!swatch)
        return;
    itemLayout->removeWidget(swatch);
    // The index is read before the swatch leaves items, so remove reports the position it had at
    // that moment.
    const int index = items.indexOf(swatch);
    emit remove(index, swatch->color());
    items.removeAll(swatch);
    delete swatch;
    selectedItem = nullptr;
}

void QRollScene::onLeft()
{
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    // Clamped to the bar's minimum: at value 20, one step of 31 would give -11, so the bar goes to
    // 0 instead.
    bar->setValue(qMax(bar->minimum(), bar->value() - bar->singleStep()));
}

void QRollScene::onRight()
{
    QScrollBar *bar = scrollArea->horizontalScrollBar();
    bar->setValue(qMin(bar->maximum(), bar->value() + bar->singleStep()));
}

void QRollScene::onSelected(QSubItem *wid)
{
    // Clearing every swatch first keeps at most one border visible.
    for (QSubItem *item : qAsConst(items))
        item->setSelected(false);
    wid->setSelected(true);
    selectedItem = wid;
}

bool QRollScene::eventFilter(QObject *obj, QEvent *event)
{
    // With nothing selected, selectedItem is null and removeItem returns at once.
    if (obj == scrollArea && event->type() == QEvent::KeyRelease
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete)
        removeItem(selectedItem);
    return QFrame::eventFilter(obj, event);
}
