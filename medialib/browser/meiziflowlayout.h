#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// A layout that lines its items up from left to right and starts a new line
// when the next item would pass the right edge; its height follows the width.
class MeiziFlowLayout : public QLayout
{
    Q_OBJECT
public:
    // margin -1 keeps the style's margins; a spacing of -1 is taken from the
    // surroundings.
    explicit MeiziFlowLayout(QWidget *parent, int margin = -1, int hSpacing = -1,
                             int vSpacing = -1);
    ~MeiziFlowLayout() override;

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

    QList<QLayoutItem *> mItems;
    int mHSpace;
    int mVSpace;
};
