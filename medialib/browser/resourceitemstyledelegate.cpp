/*
 * Draws each resource tile of the grid and reports its size. All geometry comes from fixed base
 * sizes times one scale factor: sizeHint gives the cell, and imageArea and textArea split the tile
 * rectangle that paint receives. fitSize shrinks the ResourceThumbnailRole picture into the image
 * area. paint runs the selection, image and text stages in that order, so the picture and name lie
 * over the selection fill.
 */
#include "medialib/browser/resourceitemstyledelegate.h"

#include "medialib/browser/resourceviewitem.h"

#include <QPainter>
#include <QPixmap>
#include <QTextOption>

ResourceItemStyleDelegate::ResourceItemStyleDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void ResourceItemStyleDelegate::setScale(double scale)
{
    mScale = scale;
}

int ResourceItemStyleDelegate::scaledTileWidth() const
{
    // The getters truncate: at scale 1.5 the tile is 288 x 222, and at 0.75 it is 144 x 111.
    return int(mTileWidth * mScale);
}

int ResourceItemStyleDelegate::scaledTileHeight() const
{
    return int(mTileHeight * mScale);
}

int ResourceItemStyleDelegate::scaledImageHeight() const
{
    return int(mImageHeight * mScale);
}

int ResourceItemStyleDelegate::scaledTextHeight() const
{
    return int(mTextHeight * mScale);
}

QSize ResourceItemStyleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // The margin is added once to the scaled tile, so at scale 1 a cell is 194 x 150.
    return QSize(scaledTileWidth() + mMargin, scaledTileHeight() + mMargin);
}

QSize ResourceItemStyleDelegate::fitSize(const QSize &picture, const QSize &area)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return QSize(0, 0);
    const double ratio = double(picture.width()) / double(picture.height());
    int width = picture.width();
    int height = picture.height();
    while (width > 0 && (area.width() < width || area.height() < height)) {
        // The height is taken from the width before the decrement, so it matches the new width.
        // For a 16:9 picture, width 187 gives int(186 / 1.777...) = 104 and then width 186.
        height = int((width - 1) / ratio);
        --width;
    }
    // A picture far taller or wider than the area runs out of one side
    // before the other fits: keep a line of one pixel, as long as the area
    // and the ratio allow.
    if (area.width() > 0 && area.height() > 0 && (width < 1 || height < 1)) {
        // Example: 1 x 1000 in 190 x 104 leaves the loop at 0 x 0. Here the width is bounded to 1
        // and the height to 104, giving 1 x 104.
        width = qBound(1, int(area.height() * ratio), qMin(area.width(), picture.width()));
        height = qBound(1, int(width / ratio), qMin(area.height(), picture.height()));
    }
    return QSize(qMax(width, 0), qMax(height, 0));
}

QRect ResourceItemStyleDelegate::imageArea(const QRect &tile) const
{
    // For the 194 x 150 cell at scale 1 this is 190 x 104, inset 2 pixels at the sides and the
    // top.
    return QRect(tile.left() + mMargin, tile.top() + mMargin, tile.width() - 2 * mMargin,
                 scaledImageHeight() - 2 * mMargin);
}

QRect ResourceItemStyleDelegate::textArea(const QRect &tile) const
{
    return QRect(tile.left(), tile.top() + scaledImageHeight(), tile.width(), scaledTextHeight());
}

void ResourceItemStyleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Each stage gets its own save, clip and restore. A brush, pen or render hint set by one stage
    // does not carry into the next, and no stage paints outside the tile.
    painter->save();
    painter->setClipRect(opt.rect);
    paintSelection(painter, opt);
    painter->restore();
    painter->save();
    painter->setClipRect(opt.rect);
    paintImage(painter, opt, index);
    painter->restore();
    painter->save();
    painter->setClipRect(opt.rect);
    paintText(painter, opt, index);
    painter->restore();
}

void ResourceItemStyleDelegate::paintSelection(QPainter *painter,
                                               const QStyleOptionViewItem &option) const
{
    if (!(option.state & QStyle::State_Selected))
        return;
    painter->setBrush(QBrush(QColor(0, 128, 255)));
    const QRect tile = option.rect;
    painter->drawRects(&tile, 1);
}

void ResourceItemStyleDelegate::paintImage(QPainter *painter, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    const QPixmap picture = index.data(ResourceThumbnailRole).value<QPixmap>();
    if (picture.isNull())
        return;
    const QRect area = imageArea(option.rect);
    const QSize size = fitSize(picture.size(), area.size());
    if (size.isEmpty())
        return;
    // Centres the fitted picture in the area: 186 x 104 in 190 x 104 sits 2 pixels in from the
    // left.
    const QRect target(area.left() + (area.width() - size.width()) / 2,
                       area.top() + (area.height() - size.height()) / 2, size.width(),
                       size.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(target, picture);
}

void ResourceItemStyleDelegate::paintText(QPainter *painter, const QStyleOptionViewItem &option,
                                          const QModelIndex &index) const
{
    QTextOption textOption(Qt::AlignHCenter);
    textOption.setWrapMode(QTextOption::WordWrap);
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(textArea(option.rect), index.data(ResourceNameRole).toString(), textOption);
}
