#pragma once

#include <QLayout>
#include <QList>
#include <QScrollArea>
#include <QStyle>

class QFrame;

// Lays its items out left to right, wrapping to a new row when an item would
// pass the right edge. Items keep their size hints; rows are not stretched.
class FlowLayout : public QLayout
{
public:
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int horizontalSpacing() const;
    int verticalSpacing() const;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QSize sizeHint() const override;
    QLayoutItem *takeAt(int index) override;

private:
    int doLayout(const QRect &rect, bool testOnly) const;
    int smartSpacing(QStyle::PixelMetric pm) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
};

// A scroll area whose content flows: the macro cards.
class LuAutoLayoutArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit LuAutoLayoutArea(QWidget *parent = nullptr);

    void addWidget(QWidget *widget);
    // Takes the widget out and deletes it.
    void removeWidget(QWidget *widget);
    FlowLayout *flowLayout() const { return m_layout; }
    QFrame *content() const { return m_content; }

private:
    QFrame *m_content;
    FlowLayout *m_layout;
};
