/*
 * Paints a test chart into a QImage from inherited settings: a background, a grid of cells by
 * fillMode, then diagonals, circle, logo, caption, border and an info line. render() reuses or
 * allocates the image, clears the per-pass state m_pass, and calls paintChart. paintChart fills
 * m_pass with pens, label policy and line height before drawCells walks the grid. A stop callback,
 * checked once per row, may abandon the pass, leaving chartPixmap empty. instance() lazily creates
 * one shared chart, and a process-wide counter counts render calls.
 */
#include "testchart/core/drawtestchart.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <atomic>

namespace {

// Created on first use and never deleted.
std::atomic<drawTestChart *> g_instance{nullptr};
QMutex g_instanceMutex;
// Counts every render(stopped) call, rejected sizes and stopped passes included.
std::atomic<quint64> g_renderCount{0};

QFont fontOfPixelSize(const QFont &base, int pixelSize)
{
    QFont f(base);
    // A size of 0 or less keeps the default size (and spares Qt's warning).
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

} // namespace

// Double-checked creation: the acquire load is the fast path, the relaxed reload is ordered by the
// mutex, and the release store publishes only a fully built object.
drawTestChart *drawTestChart::instance()
{
    drawTestChart *chart = g_instance.load(std::memory_order_acquire);
    if (!chart) {
        QMutexLocker lock(&g_instanceMutex);
        chart = g_instance.load(std::memory_order_relaxed);
        if (!chart) {
            chart = new drawTestChart;
            g_instance.store(chart, std::memory_order_release);
        }
    }
    return chart;
}

drawTestChart::drawTestChart()
{
    resetDefaults();
    initPalettes();
}

// Takes the settings as given, without resetDefaults or initPalettes.
drawTestChart::drawTestChart(const TestChartSettings &settings)
    : TestChartSettings(settings)
{
}

quint64 drawTestChart::renderCount()
{
    return g_renderCount.load(std::memory_order_relaxed);
}

void drawTestChart::resetDefaults()
{
    showNumber = true;
    numberSize = 20;
    width = 1920;
    height = 1080;
    numberColor = QColor(0, 0, 0);
    fillMode = 3;
    oddColor = QColor("#ffb0e8");
    evenColor = QColor("#75d6ff");
    solidColor = QColor("#FFFFFF");
    borderWidth = 2;
    borderColor = QColor(255, 255, 255);
    rows = 9;
    columns = 16;
    lineColor = QColor(0, 0, 0);
    lineVisible = true;
    circleRadius = 535;
    circleWidth = 10;
    circleColor = QColor("#00FF36");
    circleVisible = true;
    diagonalWidth = 10;
    diagonalColor = QColor("#00FF36");
    diagonalVisible = true;
    // Loaded from the resource collection, so lumaretInitResources must have run first; otherwise
    // logo is null and paintChart skips it.
    logo = QImage(QStringLiteral(":/src/Icons/image.png"));
    logoX = 550;
    logoY = 200;
    logoScale = 50;
    logoOpacity = 100;
    logoMode = 0;
    logoVisible = true;
    logoText = QStringLiteral("A");
    logoTextSize = 600;
    logoTextColor = QColor("#00FF36");
    caption.clear();
    captionSize = 80;
    captionColor = QColor(0, 0, 0);
    showResolution = true;
    showCabinetCount = true;
    infoSize = 50;
    infoColor = QColor("#000000");
    brightness = 50;
    numberingMode = 5;
    // Drops any earlier picture so the next render allocates afresh.
    chartPixmap = QImage();
}

void drawTestChart::initPalettes()
{
    cellPalette = {QColor("#df782d"), QColor("#dedc3c"), QColor("#39e23f"), QColor("#2dbdd8"),
                   QColor("#417ed9"), QColor("#7800ff"), QColor("#a94ce3"), QColor("#e664d0")};
    gradientColors = {QColor("#ff557f"), QColor("#ffff00")};
}

// Pads 0..9 to two digits: 7 gives "07", 12 gives "12".
QString drawTestChart::numberText(int n)
{
    return n > 9 ? QStringLiteral("%1").arg(n) : QStringLiteral("0%1").arg(n);
}

// Row and column are 1-based. Mode 0 gives "A3" for row 1, column 3, and row 27 wraps to "A".
// Modes 2 to 4 mirror columns, rows or both, so with 16 columns column 1 reads 16. Mode 5 gives
// {column, row}, row 2 column 11 giving {"11", "02"}; other modes give no label.
QStringList drawTestChart::cellLabels(int rows, int columns, int row, int column) const
{
    const QString pair = QStringLiteral("%1-%2");
    switch (numberingMode) {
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

// The factor is 2 × brightness / 100: 50 keeps a colour, 0 gives black, and channel 200 at 75
// becomes 300, clamped to 255. Alpha is forced to 255.
QColor drawTestChart::applyBrightness(const QColor &c) const
{
    auto scale = [this](int channel) {
        const double v = channel * 2.0 * brightness / 100.0;
        return std::clamp(int(v), 0, 255);
    };
    return QColor(scale(c.red()), scale(c.green()), scale(c.blue()), 255);
}

// The stop is checked before each row, so up to one row is still painted after it is requested.
// Cell positions are truncated to int while sizes stay fractional.
template <typename ColourOf>
void drawTestChart::drawCells(int rows, int columns, double cw, double ch, QPainter &p,
                              ColourOf colourOf)
{
    for (int r = 1; r <= rows; ++r) {
        // The pointer may be null or point to an empty std::function; either means no stop.
        if (m_pass.stopped && *m_pass.stopped && (*m_pass.stopped)()) {
            m_pass.wasStopped = true;
            return;
        }
        for (int c = 1; c <= columns; ++c) {
            drawCell(int((c - 1) * cw), int((r - 1) * ch), cw, ch,
                     m_pass.labelled ? cellLabels(rows, columns, r, c) : QStringList(), p, colourOf(r, c));
        }
    }
}

// Diagonal stripes: index (r + c − 2) mod n, so with 8 colours (1,1) takes 0 and both (1,2) and
// (2,1) take 1.
void drawTestChart::drawColorMode(int rows, int columns, double cw, double ch, QPainter &p)
{
    if (cellPalette.isEmpty())
        return;
    const int n = cellPalette.size();
    drawCells(rows, columns, cw, ch, p, [&](int r, int c) {
        return applyBrightness(cellPalette.at((r - 1 + c - 1) % n));
    });
}

// (1,1) has an even sum, so the top-left cell takes oddColor.
void drawTestChart::drawCheckerBoard(int rows, int columns, double cw, double ch, QPainter &p)
{
    drawCells(rows, columns, cw, ch, p,
              [&](int r, int c) { return (r + c) % 2 == 0 ? oddColor : evenColor; });
}

void drawTestChart::drawSolid(int rows, int columns, double cw, double ch, QPainter &p)
{
    drawCells(rows, columns, cw, ch, p, [&](int, int) { return solidColor; });
}

// Two columns per colour: columns 1–2 take index 0, 3–4 index 1, and with 8 colours 17–18 wrap
// back to 0.
void drawTestChart::drawColorBar(int rows, int columns, double cw, double ch, QPainter &p)
{
    if (cellPalette.isEmpty())
        return;
    const int n = cellPalette.size();
    drawCells(rows, columns, cw, ch, p,
              [&](int, int c) { return applyBrightness(cellPalette.at(((c - 1) / 2) % n)); });
}

// A transparent fill leaves the gradient background visible while grid lines and labels are still
// drawn.
void drawTestChart::drawGradientCells(int rows, int columns, double cw, double ch, QPainter &p)
{
    drawCells(rows, columns, cw, ch, p, [](int, int) { return QColor(0, 0, 0, 0); });
}

// Only the top and left edges are stroked; right and bottom come from the neighbours, and the
// outer ones from the border redrawn at the end.
void drawTestChart::drawCell(int x, int y, double cw, double ch, const QStringList &labels,
                             QPainter &p, const QColor &fill)
{
    p.setPen(m_pass.outline);
    p.drawLine(x, y, int(x + cw), y);
    p.drawLine(x, y, x, int(y + ch));
    // The fill covers the inner half of the antialiased edges; the half on the
    // neighbour above and to the left stays.
    p.fillRect(QRectF(x, y, cw, ch), fill);

    if (!showNumber || labels.isEmpty())
        return;
    p.setPen(m_pass.number);
    const int h = m_pass.lineHeight;
    // Widths are cached per label for one pass, as the same labels recur across cells.
    const auto widthOf = [&p, this](const QString &label) {
        auto it = m_pass.widths.constFind(label);
        if (it == m_pass.widths.constEnd())
            it = m_pass.widths.insert(label, p.fontMetrics().horizontalAdvance(label));
        return it.value();
    };
    if (labels.size() == 1) {
        const int w = widthOf(labels.first());
        // Centred: with cw 120 and w 30 the text starts at x + 45, its baseline half a line below
        // the cell's middle.
        p.drawText(x + int(cw * 0.5 - (w / 2)), y + int((h / 2) + ch * 0.5), labels.first());
    } else {
        // Two labels: the first sits top-left, the second is right-aligned at the bottom.
        p.drawText(x + 2, y + h + 2, labels.at(0));
        const int w2 = widthOf(labels.at(1));
        p.drawText(x + int(cw - w2 - 2), y + int(ch - 2), labels.at(1));
    }
}

void drawTestChart::render()
{
    render({});
}

// Returns false only when stopped; a zero, negative or oversized chart leaves chartPixmap null and
// returns true.
bool drawTestChart::render(const std::function<bool()> &stopped)
{
    g_renderCount.fetch_add(1, std::memory_order_relaxed);
    const int W = width;
    const int H = height;
    if (W <= 0 || H <= 0 || qint64(W) * H > MaxChartPixels) {
        chartPixmap = QImage();
        return true;
    }
    // Paint into the previous picture when the size is unchanged: a fresh
    // 8K buffer costs more in page faults than the whole chart does.
    QImage chart;
    // Reuse needs the same size and format; the old picture is swapped out, so a stopped pass
    // leaves chartPixmap null.
    if (chartPixmap.size() == QSize(W, H) && chartPixmap.format() == QImage::Format_ARGB32_Premultiplied) {
        chart.swap(chartPixmap);
    } else {
        chartPixmap = QImage(); // the old picture goes before the new one comes
        chart = QImage(W, H, QImage::Format_ARGB32_Premultiplied);
    }
    // Allocation can fail and give a null image.
    if (chart.isNull()) {
        chartPixmap = QImage();
        return true;
    }
    // Cleared before and after, so no widths or pointer to the caller's stop function outlive the
    // call.
    m_pass = CellPass();
    m_pass.stopped = stopped ? &stopped : nullptr;
    const bool done = paintChart(chart);
    m_pass = CellPass();
    if (done)
        chartPixmap = chart;
    return done;
}

bool drawTestChart::paintChart(QImage &chart)
{
    const int W = chart.width();
    const int H = chart.height();
    // Opaque black first, so what the chart leaves uncovered is the same in every file.
    chart.fill(QColor(0, 0, 0));

    QPainter p(&chart);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QPen borderPen(borderColor, borderWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(borderPen);
    // For other modes the brush stays empty, so the first rectangle only strokes the border.
    // Gradient stops are evenly spaced: three colours sit at 0, 0.5 and 1.
    if (fillMode == 4) {
        const int n = gradientColors.size();
        if (n >= 2) {
            QLinearGradient g(0, H / 2, W, H / 2);
            for (int i = 0; i < n; ++i)
                g.setColorAt(double(i) / double(n - 1), gradientColors.at(i));
            p.setBrush(g);
        } else {
            // One colour fills solid; none leaves the black ground.
            p.setBrush(n == 1 ? gradientColors.first() : QColor(0, 0, 0));
        }
    }
    // Drawn again at the end, because the cells paint over its inner half.
    p.drawRect(QRectF(0, 0, W, H));

    // Without rows and columns nothing beyond the background and border is drawn, neither overlays
    // nor info.
    if (rows > 0 && columns > 0) {
        // 1920 / 16 and 1080 / 9 both give 120-pixel cells.
        const double cw = double(W) / columns;
        const double ch = double(H) / rows;
        p.setFont(fontOfPixelSize(p.font(), numberSize));
        // Hidden lines are drawn with a transparent pen, keeping the same draw calls.
        m_pass.outline = QPen(lineVisible ? lineColor : QColor(0, 0, 0, 0), 1);
        m_pass.number = QPen(numberColor.isValid() ? numberColor : QColor(Qt::black));
        m_pass.labelled = showNumber && cw >= MinLabelledCabinetPixels && ch >= MinLabelledCabinetPixels;
        // Measured after the number font is set, as drawCell's label placement needs.
        m_pass.lineHeight = p.fontMetrics().height();
        switch (fillMode) {
        case 0: drawColorMode(rows, columns, cw, ch, p); break;
        case 1: drawCheckerBoard(rows, columns, cw, ch, p); break;
        case 2: drawSolid(rows, columns, cw, ch, p); break;
        case 3: drawColorBar(rows, columns, cw, ch, p); break;
        case 4: drawGradientCells(rows, columns, cw, ch, p); break;
        default: break;
        }
        // Returns before the overlays; the painter ends in its destructor.
        if (m_pass.wasStopped)
            return false;
        // Later text sizes start from the default font, not the number font.
        const QFont baseFont;

        if (diagonalVisible) {
            p.setPen(QPen(diagonalColor, diagonalWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.drawLine(0, 0, W, H);
            p.drawLine(0, H, W, 0);
        }
        // Clears the gradient brush, so the circle is not filled.
        p.setBrush(QColor(0, 0, 0, 0));
        if (circleVisible) {
            p.setPen(QPen(circleColor, circleWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            p.drawEllipse(QPoint(W / 2, H / 2), circleRadius, circleRadius);
        }
        if (logoVisible && logoMode == 0 && !logo.isNull()) {
            // The logo is drawn scaled into its target rectangle rather than
            // scaled into a copy first, so a large scale allocates nothing.
            const qint64 sw = qint64(W) * logoScale / 100;
            if (sw > 0) {
                const double sh = double(sw) * logo.height() / logo.width();
                p.setOpacity(logoOpacity / 100.0);
                p.drawImage(QRectF(logoX, logoY, double(sw), qRound(sh)), logo);
                p.setOpacity(1.0);
            }
        } else if (logoVisible && logoMode == 1) {
            p.setFont(fontOfPixelSize(baseFont, logoTextSize));
            p.setPen(logoTextColor);
            const int w = p.fontMetrics().horizontalAdvance(logoText);
            p.drawText(W / 2 - w / 2, H / 2, logoText);
        }
        if (!caption.isEmpty()) {
            p.setFont(fontOfPixelSize(baseFont, captionSize));
            p.setPen(captionColor);
            const QFontMetrics fm = p.fontMetrics();
            // Baseline two line heights below the centre.
            p.drawText(W / 2 - fm.horizontalAdvance(caption) / 2, H / 2 + 2 * fm.height(), caption);
        }
        // Redrawn over cells and overlays so the full border width shows.
        p.setPen(borderPen);
        p.drawRect(QRectF(0, 0, W, H));

        // The default 9 rows by 16 columns give 144.
        const int cabinets = rows * columns;
        QString info;
        // The two flags choose the text; with both off no info line is drawn.
        if (showResolution && showCabinetCount)
            info = tr("分辨率:%1 %2 箱体个数：%3个").arg(W).arg(H).arg(cabinets);
        else if (showResolution)
            info = tr("分辨率:%1 %2").arg(W).arg(H);
        else if (showCabinetCount)
            info = tr("箱体个数：%1个").arg(cabinets);
        if (!info.isEmpty()) {
            p.setFont(fontOfPixelSize(baseFont, infoSize));
            p.setPen(infoColor);
            // Baseline at three quarters of the height, 810 for 1080.
            p.drawText(W / 2 - p.fontMetrics().horizontalAdvance(info) / 2, (6 * H) / 8, info);
        }
    }
    p.end();
    return true;
}
