/*
 * Declares the colour swatch widget and the strip that holds it. QSubItem keeps its colour and
 * reports left clicks through selected. QRollScene keeps the swatches in items, in layout order,
 * and the last clicked one in selectedItem, and it announces each removal through remove.
 */
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

// One colour swatch of the gradient strip.
class QSubItem : public QWidget
{
    Q_OBJECT
public:
    explicit QSubItem(QWidget *parent = nullptr);

    void setColor(const QColor &colour);
    void setSelected(bool on);
    QColor color() const { return m_color; }

signals:
    void selected(QSubItem *wid);

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Read back by setSelected to rebuild the style sheet, and sent with the remove signal.
    QColor m_color;
};

// The scrollable row of gradient swatches; Delete removes the selected one.
class QRollScene : public QFrame
{
    Q_OBJECT
public:
    explicit QRollScene(QWidget *parent = nullptr);

    void addItem(QSubItem *swatch);
    void removeItem(QSubItem *swatch);

    QScrollArea *scrollArea = nullptr;
    QHBoxLayout *itemLayout = nullptr;
    QList<QSubItem *> items;
    // Null until a swatch is clicked, and null again after any removal.
    QSubItem *selectedItem = nullptr;

signals:
    // index is the swatch's position in items just before it was taken out.
    void remove(int index, QColor col);

public slots:
    void onLeft();
    void onRight();
    void onSelected(QSubItem *wid);

protected:
    bool eventFilter(QObject *obj, QEvent *event) override;

private:
    void initUi();
};
