/*
 * Implements a card row and a scrolling grid of such rows. A row keeps its cards in a horizontal
 * layout, ahead of one trailing expanding spacer. The grid stacks its rows in a vertical layout
 * above a bottom spacer, keeps every card in `cards` and every row in `rows`, and takes new rows
 * from the subclass's createRow. addCard fills the last row or opens a new one. relayout
 * redistributes all cards whenever a resize changes the column count, and clearCards ends by
 * calling the subclass's forgetRecords.
 */
#include "account/ui/lucardgrid.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>

LuCardRow::LuCardRow(const QString &formName, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(formName);
    resize(572, 214);
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->setContentsMargins(11, 11, 11, 11);
    horizontalLayout->addItem(new QSpacerItem(547, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

void LuCardRow::addItem(QWidget *item)
{
    if (!item)
        return;
    // Inserting at m_items.size() keeps the cards in order and ahead of the spacer. For example,
    // with two cards the layout is card, card, spacer, so the third card goes to position 2.
    horizontalLayout->insertWidget(m_items.size(), item);
    m_items.append(item);
}

void LuCardRow::clearItems()
{
    // removeWidget only detaches the card from the layout, which lets relayout place the same card
    // in another row.
    for (QWidget *item : qAsConst(m_items))
        horizontalLayout->removeWidget(item);
    m_items.clear();
}

LuCardGrid::LuCardGrid(const QString &formName, int columnWidth, const QSize &cardSize, QWidget *parent)
    : QFrame(parent)
    , m_columnWidth(columnWidth)
    , m_cardSize(cardSize)
{
    if (objectName().isEmpty())
        setObjectName(formName);
    resize(400, 300);
    auto *gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setWidgetResizable(true);
    scrollAreaWidgetContents = new QWidget;
    scrollAreaWidgetContents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    scrollAreaWidgetContents->setGeometry(0, 0, 380, 280);
    verticalLayout = new QVBoxLayout(scrollAreaWidgetContents);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);
    verticalLayout->addItem(new QSpacerItem(20, 251, QSizePolicy::Minimum, QSizePolicy::Expanding));
    scrollArea->setWidget(scrollAreaWidgetContents);
    gridLayout->addWidget(scrollArea, 0, 0);
    // The grid filters its own events so that eventFilter sees each resize and can recompute the
    // columns.
    installEventFilter(this);
}

QWidget *LuCardGrid::cardParent() const
{
    return scrollAreaWidgetContents;
}

LuCardRow *LuCardGrid::appendRow()
{
    LuCardRow *row = createRow();
    // Rows are inserted ahead of the bottom spacer. Because the spacer stays last, the rows pack
    // at the top.
    verticalLayout->insertWidget(rows.size(), row);
    rows.append(row);
    return row;
}

void LuCardGrid::addCard(QWidget *card)
{
    card->setFixedSize(m_cardSize);
    cards.append(card);
    // A new row opens when there is none yet or when the last row already holds `columns` cards.
    // For example, with 3 columns the 7th card starts a third row alone.
    LuCardRow *row = rows.isEmpty() || rows.last()->items().size() >= columns ? appendRow() : rows.last();
    row->addItem(card);
    card->show();
}

void LuCardGrid::relayout()
{
    for (LuCardRow *row : qAsConst(rows)) {
        row->clearItems();
        verticalLayout->removeWidget(row);
    }
    // This is a ceiling division: 7 cards in 3 columns need (7+2)/3 = 3 rows, and 0 cards need 0
    // rows. Because columns is never below 1, the division is always defined.
    const int needed = (cards.size() + columns - 1) / columns;
    while (rows.size() > needed)
        rows.takeLast()->deleteLater();
    for (int i = 0; i < needed; ++i) {
        if (i >= rows.size())
            rows.append(createRow());
        // Row i goes back at layout position i, still ahead of the bottom spacer.
        verticalLayout->insertWidget(i, rows.at(i));
        for (int j = 0; j < columns; ++j) {
            // Card b = i*columns+j keeps the order of addition. For example, with 3 columns card 4
            // goes to row 1, column 1.
            const int b = i * columns + j;
            if (b >= cards.size())
                break;
            cards.at(b)->setFixedSize(m_cardSize);
            rows.at(i)->addItem(cards.at(b));
        }
    }
}

void LuCardGrid::clearCards()
{
    for (LuCardRow *row : qAsConst(rows)) {
        row->clearItems();
        verticalLayout->removeWidget(row);
        row->deleteLater();
    }
    for (QWidget *card : qAsConst(cards))
        card->deleteLater();
    rows.clear();
    cards.clear();
    // Once the rows and cards are gone, the subclass drops its own records.
    forgetRecords();
}

bool LuCardGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::Resize) {
        // n is the width divided by the column width. A 700 px frame with 230 px columns gives 3,
        // while a frame narrower than one column gives 0, which is held at 1.
        const int n = static_cast<QResizeEvent *>(event)->size().width() / m_columnWidth;
        if (n != columns) {
            columns = qMax(1, n);
            relayout();
        }
    }
    // The base filter is still called, so the resize event goes on to the frame as usual.
    return QFrame::eventFilter(watched, event);
}
