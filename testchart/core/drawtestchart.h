#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPen>
#include <QString>
#include <QStringList>

#include <functional>

class QPainter;

// The parameters of one chart. The editor writes them on the one renderer;
// a copy renders the same chart elsewhere (the preview renders off the GUI
// thread from such a copy).
struct TestChartSettings
{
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
};

// The one test-chart renderer of the process. The editor writes the plain
// members directly; render() paints the chart at its full resolution into
// chartPixmap. The chart is kept as a QImage: the preview and the save use
// that one buffer, with no pixmap round trip per paint.
class drawTestChart : public QObject, public TestChartSettings
{
    Q_OBJECT
public:
    static drawTestChart *instance();
    // A renderer of its own for one copy of the settings: renders on any
    // thread, apart from the one renderer.
    explicit drawTestChart(const TestChartSettings &settings);

    TestChartSettings settings() const { return *this; }

    void render();
    // Renders, asking stopped() between cabinet rows; a stopped render
    // leaves the null picture and returns false.
    bool render(const std::function<bool()> &stopped);
    QImage image() const { return chartPixmap; }
    void resetDefaults();
    void initPalettes();

    QStringList cellLabels(int rows, int columns, int row, int column) const;
    static QString numberText(int n);
    QColor applyBrightness(const QColor &c) const;

    // Charts above this many pixels render as the null picture: Qt would
    // allocate them, and painting would then exhaust memory.
    static constexpr qint64 MaxChartPixels = qint64(1) << 28;
    // Cabinets narrower or lower than this many pixels get no labels: a
    // label is then wider than several cabinets, and the labels of a dense
    // grid (a million at 1000 x 1000) only blacken it while taking seconds
    // to draw. Outlines and fills are drawn as for any chart.
    static constexpr double MinLabelledCabinetPixels = 4.0;
    // Bumped by every render of any renderer; lets callers tell a fresh
    // picture from a stale one and count renders.
    static quint64 renderCount();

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
    bool paintChart(QImage &chart);

    // Set for the span of one render: what the cabinet routines share.
    struct CellPass
    {
        QPen outline;
        QPen number;
        bool labelled = false;
        int lineHeight = 0;
        QHash<QString, int> widths; // label text to its width in the label font
        const std::function<bool()> *stopped = nullptr;
        bool wasStopped = false;
    };
    CellPass m_pass;
};
