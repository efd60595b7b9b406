#pragma once

#include <QSize>
#include <QStyledItemDelegate>

class QPainter;

// Paints one resource tile: the selection fill, the thumbnail fitted into the
// image area and the name below it. Sizes are in pixels before scaling.
class ResourceItemStyleDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ResourceItemStyleDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    void setScale(double scale);
    double scale() const { return mScale; }
    int scaledTileWidth() const;
    int scaledTileHeight() const;
    int scaledImageHeight() const;
    int scaledTextHeight() const;

    // The size a picture is drawn at inside an area: unchanged when it fits,
    // else the width shrinks a pixel at a time with the height following the
    // picture's ratio until both fit (400 x 225 in 190 x 104 gives 186 x 104).
    static QSize fitSize(const QSize &picture, const QSize &area);

    // The image area of a tile rectangle at the current scale.
    QRect imageArea(const QRect &tile) const;
    QRect textArea(const QRect &tile) const;

private:
    void paintSelection(QPainter *painter, const QStyleOptionViewItem &option) const;
    void paintImage(QPainter *painter, const QStyleOptionViewItem &option,
                    const QModelIndex &index) const;
    void paintText(QPainter *painter, const QStyleOptionViewItem &option,
                   const QModelIndex &index) const;

    double mScale = 1.0;
    int mTileWidth = 192;
    int mTileHeight = 148;
    int mImageHeight = 108;
    int mTextHeight = 40;
    int mMargin = 2;
};
