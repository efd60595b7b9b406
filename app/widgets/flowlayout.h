#pragma once

#include <QLayout>
#include <QList>
#include <QSizePolicy>
#include <QStyle>

// Lays its items out left to right, wrapping to a new line when an item would
// pass the right edge; items keep their size hints, lines are not stretched,
// and the height follows the width.
class FlowLayout : public QLayout
{
public:
    // margin -1 keeps the style's margins. A spacing of -1 is taken from the
    // surroundings: the parent widget's style metric, the parent layout's
    // spacing, or else the style's spacing between two controls of `controls`.
    explicit FlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1, int vSpacing = -1,
                        QSizePolicy::ControlType controls = QSizePolicy::Frame);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

    int horizontalSpacing() const;
    int verticalSpacing() const;
    // Places the items in rect (or only measures when testOnly); returns the
    // height they need.
    int doLayout(const QRect &rect, bool testOnly) const;

private:
    int smartSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> m_items;
    int m_hSpace;
    int m_vSpace;
    QSizePolicy::ControlType m_controls;
};
