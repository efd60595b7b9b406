#pragma once

#include <QFrame>
#include <QList>
#include <QSize>

class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;

// One row of cards, left-aligned before a closing spacer. The row does not
// own its cards.
class LuCardRow : public QFrame
{
    Q_OBJECT
public:
    LuCardRow(const QString &formName, QWidget *parent = nullptr);

    // A null widget is ignored; others go before the spacer.
    void addItem(QWidget *item);
    // Takes every card out of the row (they are neither hidden nor deleted).
    void clearItems();
    QList<QWidget *> items() const { return m_items; }

private:
    QHBoxLayout *horizontalLayout = nullptr;
    QList<QWidget *> m_items;
};

// A scrolling grid of fixed-size cards in rows; the number of columns follows
// the page's width (width / column width, at least 1). Shared by the
// featured-operator and the customer-service pages.
class LuCardGrid : public QFrame
{
    Q_OBJECT
public:
    LuCardGrid(const QString &formName, int columnWidth, const QSize &cardSize, QWidget *parent = nullptr);

    int columnCount() const { return columns; }
    QList<LuCardRow *> rowList() const { return rows; }
    QList<QWidget *> cardList() const { return cards; }

    // Distributes all cards anew over rows of `columns` cards: rows are
    // created or released as needed, cards are moved, never rebuilt.
    void relayout();
    // Removes all rows and cards; the records stay with the manager.
    void clearCards();

protected:
    // Adds one card at the end of the grid.
    void addCard(QWidget *card);
    virtual LuCardRow *createRow() = 0;
    virtual void forgetRecords() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *cardParent() const;

private:
    LuCardRow *appendRow();

    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QList<LuCardRow *> rows;
    QList<QWidget *> cards;
    int columns = 1;
    int m_columnWidth;
    QSize m_cardSize;
};
