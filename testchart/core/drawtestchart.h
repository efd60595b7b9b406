#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QPainter;

// The one test-chart renderer of the process. The editor writes the plain
// members directly; render() paints the chart at its full resolution into
// chartPixmap. The chart is kept as a QImage: the preview and the save use
// that one buffer, with no pixmap round trip per paint.
class drawTestChart : public QObject
{
    Q_OBJECT
public:
    static drawTestChart *instance();

    void render();
    QImage image() const { return chartPixmap; }
    void resetDefaults();
    void initPalettes();

    QStringList cellLabels(int rows, int columns, int row, int column) const;
    static QString numberText(int n);
    QColor applyBrightness(const QColor &c) const;

    // Charts above this many pixels render as the null picture: Qt would
    // allocate them, and painting would then exhaust memory.
    static constexpr qint64 MaxChartPixels = qint64(1) << 28;
    // Bumped by every render; lets callers tell a fresh picture from a stale one.
    quint64 renderCount() const { return m_renderCount; }

    bool showNumber;
    int numberSize;
    int width;
    int height;
    QColor numberColor;
    int fillMode;
    QColor oddColor;
    QColor evenColor;
    QColor solidColor;
    int borderWidth;
    QColor borderColor;
    int rows;
    int columns;
    QColor lineColor;
    bool lineVisible;
    int circleRadius;
    int circleWidth;
    QColor circleColor;
    bool circleVisible;
    int diagonalWidth;
    QColor diagonalColor;
    bool diagonalVisible;
    QImage logo;
    int logoX;
    int logoY;
    int logoScale;
    int logoOpacity;
    int logoMode;
    bool logoVisible;
    QString logoText;
    int logoTextSize;
    QColor logoTextColor;
    QString caption;
    int captionSize;
    QColor captionColor;
    QList<QColor> cellPalette;
    bool showResolution;
    bool showCabinetCount;
    int infoSize;
    QColor infoColor;
    int brightness;
    int numberingMode;
    QList<QColor> gradientColors;
    QImage chartPixmap;

private:
    drawTestChart();

    void drawColorMode(int rows, int columns, double cw, double ch, QPainter &p);
    void drawCheckerBoard(int rows, int columns, double cw, double ch, QPainter &p);
    void drawSolid(int rows, int columns, double cw, double ch, QPainter &p);
    void drawColorBar(int rows, int columns, double cw, double ch, QPainter &p);
    void drawGradientCells(int rows, int columns, double cw, double ch, QPainter &p);
    void drawCell(int x, int y, double cw, double ch, const QStringList &labels, QPainter &p,
                  const QColor &fill);
    template <typename ColourOf>
    void drawCells(int rows, int columns, double cw, double ch, QPainter &p, ColourOf colourOf);

    quint64 m_renderCount = 0;
};
