/*
 * Renders a reference test chart from a TestChartSettings into an ARGB image. After size checks,
 * render paints the painting steps in fixed order: the bordered background, optionally filled with
 * a gradient, then a grid of cells coloured by one of several fill modes and labelled by a
 * numbering mode. It then adds the diagonals, circle, logo or logo text, caption, the border
 * redrawn on top, and an info line. Reference holds only a reference to the settings, so the
 * settings must outlive it, which the one-line referenceTestChart ensures.
 */
#include "referencetestchart.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>

namespace {

// A pixel size of zero or less keeps the base font's own size.
QFont fontOfPixelSize(const QFont &base, int pixelSize)
{
    QFont f(base);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

// Pads single digits with a zero, for example 7 as "07", while 12 stays "12".
QString numberText(int n)
{
    return n > 9 ? QStringLiteral("%1").arg(n) : QStringLiteral("0%1").arg(n);
}

class Reference
{
public:
    explicit Reference(const TestChartSettings &s) : t(s) {}

    // Numbers start at 1. Mode 0 gives a letter for the row, repeating after 26, and the column
    // number: row 27, column 3 gives "A3". Modes 1 to 4 give "row-column" with the columns, the
    // rows or both counted from the other end. With 10 columns, mode 2 labels column 3 as 8. Mode
    // 5 gives two zero-padded labels, column then row. Any other mode gives no labels, so cells
    // are drawn without text.
    QStringList cellLabels(int rows, int columns, int row, int column) const
    {
        const QString pair = QStringLiteral("%1-%2");
        switch (t.numberingMode) {
        case 0:
            return {QString(QChar('A' + (row - 1) % 26)) + QString::number(column)};
        case 1:
            return {pair.arg(row).arg(column)};
        case 2:
            return {pair.arg(row).arg(columns - column + 1)};
        case 3:
            return {pair.arg(rows - row + 1).arg(column)};
        case 4:
            return {pair.arg(rows - row + 1).arg(columns - column + 1)};
        case 5:
            return {numberText(column), numberText(row)};
        default:
            return {};
        }
    }

    // A brightness of 50 leaves a channel unchanged, since the channel is multiplied by 2 ×
    // brightness / 100. At 75 a channel of 200 becomes 300 and is clamped to 255. The alpha is
    // always opaque.
    QColor applyBrightness(const QColor &c) const
    {
        auto scale = [this](int channel) {
            const double v = channel * 2.0 * t.brightness / 100.0;
            return std::clamp(int(v), 0, 255);
        };
        return QColor(scale(c.red()), scale(c.green()), scale(c.blue()), 255);
    }

    // Cell origins are truncated to whole pixels while the widths stay fractional. For example,
    // 1000 px across 3 columns starts the cells at 0, 333 and 666.
    template <typename ColourOf>
    void drawCells(int rows, int columns, double cw, double ch, QPainter &p, ColourOf colourOf)
    {
        for (int r = 1; r <= rows; ++r) {
            for (int c = 1; c <= columns; ++c) {
                drawCell(int((c - 1) * cw), int((r - 1) * ch), cw, ch, cellLabels(rows, columns, r, c), p,
                         colourOf(r, c));
            }
        }
    }

    // Only the top and left edges are stroked per cell; the right and bottom edges come from the
    // neighbouring cells and the border. A hidden grid line is drawn with a fully transparent pen.
    void drawCell(int x, int y, double cw, double ch, const QStringList &labels, QPainter &p, const QColor &fill)
    {
        p.setPen(QPen(t.lineVisible ? t.lineColor : QColor(0, 0, 0, 0), 1));
        p.drawLine(x, y, int(x + cw), y);
        p.drawLine(x, y, x, int(y + ch));
        p.fillRect(QRectF(x, y, cw, ch), fill);

        if (!t.showNumber || labels.isEmpty())
            return;
        p.setPen(t.numberColor);
        const QFontMetrics fm = p.fontMetrics();
        const int h = fm.height();
        // A single label is centred in the cell. Two labels go in the top-left and bottom-right
        // corners, 2 px in from the edges.
        if (labels.size() == 1) {
            const int w = fm.horizontalAdvance(labels.first());
            p.drawText(x + int(cw * 0.5 - (w / 2)), y + int((h / 2) + ch * 0.5), labels.first());
        } else {
            p.drawText(x + 2, y + h + 2, labels.at(0));
            const int w2 = fm.horizontalAdvance(labels.at(1));
            p.drawText(x + int(cw - w2 - 2), y + int(ch - 2), labels.at(1));
        }
    }

    QImage render()
    {
        const int W = t.width;
        const int H = t.height;
        // Returns a null image for an empty size or one whose pixel count, computed in 64 bits,
        // exceeds the chart's maximum.
        if (W <= 0 || H <= 0 || qint64(W) * H > drawTestChart::MaxChartPixels)
            return QImage();
        QImage chart(W, H, QImage::Format_ARGB32_Premultiplied);
        if (chart.isNull())
            return QImage();
        chart.fill(QColor(0, 0, 0));

        QPainter p(&chart);
        p.setRenderHint(QPainter::Antialiasing, true);
        const QPen borderPen(t.borderColor, t.borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        p.setPen(borderPen);
        // In fill mode 4 the border rectangle is filled with an even horizontal gradient through
        // the listed colours. With one colour it is filled flat, and with none it is filled black.
        // Other modes keep the painter's default brush.
        if (t.fillMode == 4) {
            const int n = t.gradientColors.size();
            if (n >= 2) {
                QLinearGradient g(0, H / 2, W, H / 2);
                for (int i = 0; i < n; ++i)
                    g.setColorAt(double(i) / double(n - 1), t.gradientColors.at(i));
                p.setBrush(g);
            } else {
                p.setBrush(n == 1 ? t.gradientColors.first() : QColor(0, 0, 0));
            }
        }
        p.drawRect(QRectF(0, 0, W, H));

        if (t.rows > 0 && t.columns > 0) {
            const double cw = double(W) / t.columns;
            const double ch = double(H) / t.rows;
            p.setFont(fontOfPixelSize(p.font(), t.numberSize));
            const int n = t.cellPalette.size();
            switch (t.fillMode) {
            // The palette is indexed by row plus column, so colours run in diagonal stripes. An
            // empty palette leaves the cells undrawn, grid lines and labels included.
            case 0:
                if (n)
                    drawCells(t.rows, t.columns, cw, ch, p, [&](int r, int c) {
                        return applyBrightness(t.cellPalette.at((r - 1 + c - 1) % n));
                    });
                break;
            case 1:
                drawCells(t.rows, t.columns, cw, ch, p,
                          [&](int r, int c) { return (r + c) % 2 == 0 ? t.oddColor : t.evenColor; });
                break;
            case 2:
                drawCells(t.rows, t.columns, cw, ch, p, [&](int, int) { return t.solidColor; });
                break;
            case 3:
                if (n)
                    drawCells(t.rows, t.columns, cw, ch, p,
                              [&](int, int c) { return applyBrightness(t.cellPalette.at(((c - 1) / 2) % n)); });
                break;
            case 4:
                // Transparent cells keep the gradient visible while still getting grid lines and
                // labels.
                drawCells(t.rows, t.columns, cw, ch, p, [](int, int) { return QColor(0, 0, 0, 0); });
                break;
            default:
                break;
            }
            const QFont baseFont;

            if (t.diagonalVisible) {
                p.setPen(QPen(t.diagonalColor, t.diagonalWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                p.drawLine(0, 0, W, H);
                p.drawLine(0, H, W, 0);
            }
            p.setBrush(QColor(0, 0, 0, 0));
            if (t.circleVisible) {
                p.setPen(QPen(t.circleColor, t.circleWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
                p.drawEllipse(QPoint(W / 2, H / 2), t.circleRadius, t.circleRadius);
            }
            if (t.logoVisible && t.logoMode == 0 && !t.logo.isNull()) {
                // The logo's width is a percentage of the chart width, and its height follows the
                // logo's aspect ratio. For example, a 1920 px chart at 25 % gives 480 px, and a
                // 200 × 100 logo then becomes 240 px high.
                const qint64 sw = qint64(W) * t.logoScale / 100;
                if (sw > 0) {
                    const double sh = double(sw) * t.logo.height() / t.logo.width();
                    p.setOpacity(t.logoOpacity / 100.0);
                    p.drawImage(QRectF(t.logoX, t.logoY, double(sw), qRound(sh)), t.logo);
                    p.setOpacity(1.0);
                }
            } else if (t.logoVisible && t.logoMode == 1) {
                p.setFont(fontOfPixelSize(baseFont, t.logoTextSize));
                p.setPen(t.logoTextColor);
                const int w = p.fontMetrics().horizontalAdvance(t.logoText);
                p.drawText(W / 2 - w / 2, H / 2, t.logoText);
            }
            if (!t.caption.isEmpty()) {
                p.setFont(fontOfPixelSize(baseFont, t.captionSize));
                p.setPen(t.captionColor);
                const QFontMetrics fm = p.fontMetrics();
                p.drawText(W / 2 - fm.horizontalAdvance(t.caption) / 2, H / 2 + 2 * fm.height(), t.caption);
            }
            // The border is drawn again so nothing painted over the cells hides it.
            p.setPen(borderPen);
            p.drawRect(QRectF(0, 0, W, H));

            const int cabinets = t.rows * t.columns;
            QString info;
            const auto tr = [](const char *text) { return QCoreApplication::translate("drawTestChart", text); };
            if (t.showResolution && t.showCabinetCount)
                info = tr("分辨率:%1 %2 箱体个数：%3个").arg(W).arg(H).arg(cabinets);
            else if (t.showResolution)
                info = tr("分辨率:%1 %2").arg(W).arg(H);
            else if (t.showCabinetCount)
                info = tr("箱体个数：%1个").arg(cabinets);
            if (!info.isEmpty()) {
                p.setFont(fontOfPixelSize(baseFont, t.infoSize));
                p.setPen(t.infoColor);
                // The info line is centred horizontally at three quarters of the chart's height.
                p.drawText(W / 2 - p.fontMetrics().horizontalAdvance(info) / 2, (6 * H) / 8, info);
            }
        }
        p.end();
        return chart;
    }

private:
    const TestChartSettings &t;
};

} // namespace

QImage referenceTestChart(const TestChartSettings &settings)
{
    return Reference(settings).render();
}
