// Pixels of rendered test charts: grid lines, cell colours and labels, the
// border, brightness, gradient stops, captions, and the size limits.

#include "testchart/core/drawtestchart.h"
#include "testchart/core/testchartrenderthread.h"

#include "src/lumaretresources.h"
#include "referencetestchart.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Largest per-channel gap between two colours, alpha ignored. For (223,120,45) against
// (215,118,50) it gives max(8,2,5) = 8, which still passes the "<= 8" tolerance used for the
// half-covered edge pixel.
int channelDistance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

// Pixels in r whose three channels are all below 40: text ink, not the
// half-dark antialiased cabinet edges.
int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    // Bounds are inclusive because QRect::bottom() and right() are top+height-1 and left+width-1,
    // so QRect(2, 2, 29, 29) scans x and y from 2 to 30.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
                ++n;
        }
    return n;
}

// Clears every overlay the shared instance draws over the cabinets, while fill mode, grid,
// outlines, border and caption keep their values. Pixel and difference checks then see only what
// the test is about.
void overlaysOff(drawTestChart *t)
{
    t->diagonalVisible = false;
    t->circleVisible = false;
    t->logoVisible = false;
    t->showNumber = false;
    t->showResolution = false;
    t->showCabinetCount = false;
}

// Applies "name=value;..." to the default settings: w, h, rows, cols, mode
// (fill), num (numbering), size (label size), labels (0/1), lines (0/1),
// bright, circle, diag, logo (-1 hidden, 0 picture, 1 text), caption, info
// (0 none, 1 resolution, 2 count, 3 both), grad (gradient colours), border.
TestChartSettings settingsOf(const QString &spec)
{
    // Resets the shared instance before copying its settings, so every spec starts from the same
    // defaults whatever an earlier test left there. The shared instance's members are changed as a
    // side effect.
    drawTestChart *t = drawTestChart::instance();
    t->resetDefaults();
    t->initPalettes();
    TestChartSettings s = t->settings();
    for (const QString &item : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // section(…, 0, 0) is the text before the first '=' and section(…, 1) is everything after
        // it. An item without '=' therefore has an empty value, which toInt turns into 0.
        const QString name = item.section(QLatin1Char('='), 0, 0);
        const QString value = item.section(QLatin1Char('='), 1);
        const int n = value.toInt();
        // An unknown name stops the whole run through qFatal, so a mistyped spec cannot pass
        // silently. logo=-1 gives logoVisible false with logoMode 0, and logo=1 gives a visible
        // text logo. info=3 sets both flags and info=2 only the count. grad replaces the default
        // stops with one QColor per comma-separated part.
        if (name == "w") s.width = n;
        else if (name == "h") s.height = n;
        else if (name == "rows") s.rows = n;
        else if (name == "cols") s.columns = n;
        else if (name == "mode") s.fillMode = n;
        else if (name == "num") s.numberingMode = n;
        else if (name == "size") s.numberSize = n;
        else if (name == "labels") s.showNumber = n != 0;
        else if (name == "lines") s.lineVisible = n != 0;
        else if (name == "bright") s.brightness = n;
        else if (name == "circle") s.circleVisible = n != 0;
        else if (name == "diag") s.diagonalVisible = n != 0;
        else if (name == "logo") { s.logoVisible = n >= 0; s.logoMode = qMax(0, n); }
        else if (name == "caption") s.caption = value;
        else if (name == "info") { s.showResolution = n & 1; s.showCabinetCount = n & 2; }
        else if (name == "grad") { s.gradientColors.clear(); for (const QString &c : value.split(',')) s.gradientColors << QColor(c); }
        else if (name == "border") s.borderWidth = n;
        else qFatal("unknown setting %s", qPrintable(name));
    }
    return s;
}

QImage renderedWith(const TestChartSettings &s)
{
    // A renderer of its own is built from the settings, so the shared instance is neither read nor
    // changed and its image stays as it was.
    drawTestChart renderer(s);
    renderer.render();
    return renderer.image();
}

// Where two pictures differ, for a failure message.
QString firstDifference(const QImage &a, const QImage &b)
{
    // The pixel loop below assumes both pictures have the same dimensions, so a size or format
    // mismatch is reported before any pixel is read.
    if (a.size() != b.size() || a.format() != b.format())
        return QStringLiteral("size or format differs");
    int count = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QPoint(x, y);
    return QStringLiteral("%1 pixels differ, first at %2,%3").arg(count).arg(first.x()).arg(first.y());
}

} // namespace

class TestDrawTestChart : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void pixels_data();
    void pixels();
    void cabinetEdgesAtTruncatedPositions();
    void labelsAndInfoLine();
    void captionInkBelowCentre();
    void gradientStops_data();
    void gradientStops();
    void noCabinetsLeavesBorderOnBlack();
    void cellLabels_data();
    void cellLabels();
    void numberText();
    void sizeLimits_data();
    void sizeLimits();
    void eightKChart();
    void logoDrawnFromResource();
    void sameAsBefore_data();
    void sameAsBefore();
    void denseGridWithoutLabels_data();
    void denseGridWithoutLabels();
    void stoppedRenderLeavesNoPicture();
    void renderThreadDeliversNewest();
    void renderThreadFitsAndRefits();
};

// QtTest runs this before every test function. Values set on the shared renderer by one test
// therefore never reach the next.
void TestDrawTestChart::init()
{
    drawTestChart *t = drawTestChart::instance();
    t->resetDefaults();
    t->initPalettes();
}

// Each row: a setup, then one pixel and its colour (exact).
void TestDrawTestChart::pixels_data()
{
    QTest::addColumn<int>("fillMode");
    QTest::addColumn<int>("brightness");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("bar first cabinet") << 3 << 50 << QPoint(60, 60) << QColor(223, 120, 45);
    QTest::newRow("bar fifth column") << 3 << 50 << QPoint(300, 300) << QColor(222, 220, 60);
    QTest::newRow("bar right of edge") << 3 << 50 << QPoint(120, 60) << QColor(223, 120, 45);
    // x = 0, 1919 and y = 1079 are the outermost pixels of the default 1920x1080 chart. The
    // "inside border" row shows x = 1 already carries the cabinet fill, so the default border is
    // one pixel wide.
    QTest::newRow("border left") << 3 << 50 << QPoint(0, 540) << QColor(255, 255, 255);
    QTest::newRow("border right") << 3 << 50 << QPoint(1919, 540) << QColor(255, 255, 255);
    QTest::newRow("border bottom") << 3 << 50 << QPoint(60, 1079) << QColor(255, 255, 255);
    QTest::newRow("inside border") << 3 << 50 << QPoint(1, 540) << QColor(223, 120, 45);
    QTest::newRow("colour row 2") << 0 << 50 << QPoint(60, 180) << QColor("#dedc3c");
    QTest::newRow("colour row 9") << 0 << 50 << QPoint(60, 1020) << QColor("#df782d");
    QTest::newRow("brightness 100 violet") << 0 << 100 << QPoint(660, 60) << QColor(240, 0, 255);
    QTest::newRow("brightness 100 orange") << 0 << 100 << QPoint(60, 60) << QColor(255, 240, 90);
    QTest::newRow("brightness 25") << 0 << 25 << QPoint(60, 60) << QColor(111, 60, 22);
    QTest::newRow("brightness 0") << 0 << 0 << QPoint(60, 60) << QColor(0, 0, 0);
    QTest::newRow("bar brightness 100") << 3 << 100 << QPoint(60, 60) << QColor(255, 240, 90);
    QTest::newRow("checker odd") << 1 << 50 << QPoint(60, 60) << QColor(255, 176, 232);
    QTest::newRow("checker even") << 1 << 50 << QPoint(180, 60) << QColor(117, 214, 255);
    QTest::newRow("checker below") << 1 << 50 << QPoint(60, 180) << QColor(117, 214, 255);
    // Mode 1 gives the same odd colour at brightness 100 as at 50, so the checkerboard colours are
    // not scaled by brightness, unlike modes 0 and 3.
    QTest::newRow("checker ignores brightness") << 1 << 100 << QPoint(60, 60) << QColor(255, 176, 232);
    QTest::newRow("solid") << 2 << 100 << QPoint(60, 60) << QColor(255, 255, 255);
    // Fill mode 7 matches none of the modes above, and the first cabinet's centre stays black.
    QTest::newRow("unknown mode draws no cabinets") << 7 << 50 << QPoint(60, 60) << QColor(0, 0, 0);
}

void TestDrawTestChart::pixels()
{
    QFETCH(int, fillMode);
    QFETCH(int, brightness);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    // init has already reset the instance, so only fill mode and brightness differ from the
    // defaults here.
    drawTestChart *t = drawTestChart::instance();
    t->fillMode = fillMode;
    t->brightness = brightness;
    t->render();
    const QImage img = t->image();
    QCOMPARE(img.size(), QSize(1920, 1080));
    QCOMPARE(img.pixelColor(at).rgb(), expected.rgb());
}

void TestDrawTestChart::cabinetEdgesAtTruncatedPositions()
{
    drawTestChart *t = drawTestChart::instance();
    t->render();
    // The edge of cabinet 2 at x = 120 leaves its outer half on cabinet 1.
    const QColor fill(223, 120, 45);
    // Pixel 119 lies just left of the outline at x = 120 and must read about half the fill, within
    // 8 per channel of (112,60,23). Half of (223,120,45) rounds to about that.
    QVERIFY2(channelDistance(t->image().pixelColor(119, 60), QColor(112, 60, 23)) <= 8,
             qPrintable(t->image().pixelColor(119, 60).name()));

    overlaysOff(t);
    t->columns = 7; // 1920 / 7 = 274.28...: edges at 274 and 548
    t->render();
    const QImage img = t->image();
    // 1920/7 = 274.28 is truncated, so each column boundary lands on a whole pixel. The pixel just
    // left of each boundary must be darkened, with red at least 40 under the fill, that is under
    // 183.
    for (int x : {273, 547}) {
        const QColor c = img.pixelColor(x, 300);
        QVERIFY2(c.red() < fill.red() - 40, qPrintable(QString::number(x)));
    }
    // x = 200 is mid-cabinet and x = 275 is one past the edge at 274. Both must be the exact fill,
    // so the outline's ink reaches neither.
    QCOMPARE(img.pixelColor(200, 300).rgb(), fill.rgb());
    QCOMPARE(img.pixelColor(275, 300).rgb(), fill.rgb());
}

void TestDrawTestChart::labelsAndInfoLine()
{
    drawTestChart *t = drawTestChart::instance();
    t->render();
    QImage img = t->image();
    // With default 120-pixel cabinets, firstLabel covers x and y 2..30 inside the top-left
    // cabinet. The info rectangle spans x 700..1199 and y 770..815.
    const QRect firstLabel(2, 2, 29, 29);
    const QRect info(700, 770, 500, 46);
    QVERIFY(darkPixels(img, firstLabel) > 10);
    QVERIFY(darkPixels(img, info) > 100);

    t->showNumber = false;
    t->showResolution = false;
    t->showCabinetCount = false;
    t->render();
    img = t->image();
    // Exactly zero is required, not just fewer. Nothing else in these rectangles may be as dark as
    // text ink once labels and the info line are off.
    QCOMPARE(darkPixels(img, firstLabel), 0);
    QCOMPARE(darkPixels(img, info), 0);

    // The cabinet count alone is a shorter line than resolution and count.
    t->showCabinetCount = true;
    t->render();
    // The full-width band catches either line wherever it is centred, so the two lengths can be
    // compared by their ink.
    const int countOnly = darkPixels(t->image(), QRect(0, 770, 1920, 46));
    t->showResolution = true;
    t->render();
    QVERIFY(countOnly > 0);
    QVERIFY(darkPixels(t->image(), QRect(0, 770, 1920, 46)) > countOnly);
}

void TestDrawTestChart::captionInkBelowCentre()
{
    drawTestChart *t = drawTestChart::instance();
    overlaysOff(t);
    t->render();
    const QImage plain = t->image();
    t->caption = QStringLiteral("测试公司");
    t->render();
    const QImage captioned = t->image();
    int changed = 0;
    // minY starts at the image height, so it stays there if no pixel changes. The "changed > 200"
    // check then fails first.
    int minY = captioned.height();
    for (int y = 0; y < captioned.height(); ++y)
        for (int x = 0; x < captioned.width(); ++x)
            if (plain.pixel(x, y) != captioned.pixel(x, y)) {
                ++changed;
                minY = qMin(minY, y);
            }
    QVERIFY(changed > 200);
    // 540 is half the default 1080-pixel height, so every pixel the caption changes lies in the
    // lower half.
    QVERIFY2(minY > 540, qPrintable(QString::number(minY)));
}

void TestDrawTestChart::gradientStops_data()
{
    QTest::addColumn<QList<QColor>>("colours");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");
    QTest::addColumn<int>("tolerance");

    const QList<QColor> def{QColor("#ff557f"), QColor("#ffff00")};
    const QList<QColor> rgb{Qt::red, Qt::green, Qt::blue};
    // These expectations agree with stops spread evenly across the full width. At x = 900 the
    // position is 900/1920 ≈ 0.469, giving green 85 + 0.469·170 ≈ 165 and blue 127·(1 − 0.469) ≈
    // 67, against (255,164,68).
    QTest::newRow("two stops") << def << QPoint(900, 540) << QColor(255, 164, 68) << 3;
    // With three stops at 0, 0.5 and 1, x = 470 sits at 0.245, which is 0.49 of the way from red
    // to green. That gives about (130,125,0). x = 950 and x = 1430 work out the same way against
    // green and blue.
    QTest::newRow("rgb left") << rgb << QPoint(470, 530) << QColor(130, 125, 0) << 4;
    QTest::newRow("rgb middle") << rgb << QPoint(950, 530) << QColor(3, 252, 0) << 4;
    QTest::newRow("rgb right") << rgb << QPoint(1430, 530) << QColor(0, 131, 124) << 4;
    QTest::newRow("one colour fills solid")
        << QList<QColor>{QColor(10, 200, 30)} << QPoint(900, 540) << QColor(10, 200, 30) << 0;
    QTest::newRow("no colour leaves black") << QList<QColor>{} << QPoint(900, 540) << QColor(0, 0, 0) << 0;
}

void TestDrawTestChart::gradientStops()
{
    QFETCH(QList<QColor>, colours);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    QFETCH(int, tolerance);
    drawTestChart *t = drawTestChart::instance();
    overlaysOff(t);
    // Fill mode 4 is the gradient, the same value the page's gradient button sets.
    t->fillMode = 4;
    t->gradientColors = colours;
    t->render();
    const QColor got = t->image().pixelColor(at);
    QVERIFY2(channelDistance(got, expected) <= tolerance,
             qPrintable(QStringLiteral("%1,%2,%3").arg(got.red()).arg(got.green()).arg(got.blue())));
}

void TestDrawTestChart::noCabinetsLeavesBorderOnBlack()
{
    drawTestChart *t = drawTestChart::instance();
    t->rows = 0;
    t->render();
    const QImage img = t->image();
    // rgba() is compared here, so the empty area must also be fully opaque black, not transparent.
    QCOMPARE(img.pixelColor(60, 60).rgba(), QColor(0, 0, 0).rgba());
    QCOMPARE(img.pixelColor(0, 540).rgb(), QColor(255, 255, 255).rgb());
    // Neither diagonals nor the information line.
    QCOMPARE(img.pixelColor(960, 540).rgb(), QColor(0, 0, 0).rgb());
    // Every pixel of the info-line rectangle must stay black: with no cabinets that line is not
    // drawn.
    for (int y = 770; y < 816; ++y)
        for (int x = 700; x < 1200; ++x)
            QCOMPARE(img.pixel(x, y), QColor(0, 0, 0).rgb());
}

void TestDrawTestChart::cellLabels_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("labels");

    // Rows and columns are counted from 1. Row letters wrap after 26: row 27 gives A again, and
    // row 53 = 2·26 + 1 does too.
    QTest::newRow("letter row 1") << 0 << 60 << 16 << 1 << 3 << QStringList{"A3"};
    QTest::newRow("letter row 2") << 0 << 60 << 16 << 2 << 3 << QStringList{"B3"};
    QTest::newRow("letter row 26") << 0 << 60 << 16 << 26 << 1 << QStringList{"Z1"};
    QTest::newRow("letter row 27") << 0 << 60 << 16 << 27 << 1 << QStringList{"A1"};
    QTest::newRow("letter row 53") << 0 << 60 << 16 << 53 << 1 << QStringList{"A1"};
    QTest::newRow("number") << 1 << 9 << 16 << 2 << 3 << QStringList{"2-3"};
    // Modes 2 to 4 count from the opposite side. With 16 columns, column 1 becomes 16 in mode 2.
    // With 9 rows, row 1 becomes 9 in mode 3. Mode 4 does both.
    QTest::newRow("left-right") << 2 << 9 << 16 << 1 << 1 << QStringList{"1-16"};
    QTest::newRow("up-down") << 3 << 9 << 16 << 1 << 1 << QStringList{"9-1"};
    QTest::newRow("reverted") << 4 << 9 << 16 << 1 << 1 << QStringList{"9-16"};
    QTest::newRow("corners") << 5 << 9 << 16 << 1 << 1 << QStringList{"01", "01"};
    // Mode 5 yields two zero-padded labels, column first. Row 3, column 12 gives {"12", "03"}.
    QTest::newRow("corners column first") << 5 << 9 << 16 << 3 << 12 << QStringList{"12", "03"};
    // A numbering mode outside 0..5 yields an empty list, so the cell gets no label.
    QTest::newRow("unknown mode") << 6 << 9 << 16 << 1 << 1 << QStringList{};
}

void TestDrawTestChart::cellLabels()
{
    QFETCH(int, mode);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QStringList, labels);
    drawTestChart *t = drawTestChart::instance();
    t->numberingMode = mode;
    QCOMPARE(t->cellLabels(rows, columns, row, column), labels);
}

void TestDrawTestChart::numberText()
{
    QCOMPARE(drawTestChart::numberText(1), QStringLiteral("01"));
    QCOMPARE(drawTestChart::numberText(9), QStringLiteral("09"));
    QCOMPARE(drawTestChart::numberText(10), QStringLiteral("10"));
    QCOMPARE(drawTestChart::numberText(123), QStringLiteral("123"));
}

void TestDrawTestChart::sizeLimits_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("rendered");
    QTest::newRow("zero width") << 0 << 1080 << false;
    QTest::newRow("zero height") << 1920 << 0 << false;
    QTest::newRow("negative") << -5 << 1080 << false;
    // 60000 x 40000 would be 9.6 GB of pixels: refused before any allocation.
    QTest::newRow("over the pixel budget") << 60000 << 40000 << false;
    // 100000000 × 10 is 10^9 pixels, refused although only ten lines high.
    QTest::newRow("huge width, one line") << 100000000 << 10 << false;
    QTest::newRow("small") << 16 << 9 << true;
}

void TestDrawTestChart::sizeLimits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, rendered);
    drawTestChart *t = drawTestChart::instance();
    // A good render first makes the image non-null. A null image after the second render then
    // shows that a refused size replaces the earlier picture instead of keeping it.
    t->render();
    QVERIFY(!t->image().isNull());
    t->width = width;
    t->height = height;
    t->render();
    QCOMPARE(!t->image().isNull(), rendered);
    if (rendered)
        QCOMPARE(t->image().size(), QSize(width, height));
}

void TestDrawTestChart::eightKChart()
{
    drawTestChart *t = drawTestChart::instance();
    t->width = 7680;
    t->height = 4320;
    // 7680/64 and 4320/36 both give 120 pixels, the same cabinet size as the default 1920/16 ×
    // 1080/9. (60, 60) and (7620, 60) are therefore the centres of the first and last cabinets of
    // the top row.
    t->rows = 36;
    t->columns = 64;
    t->render();
    const QImage img = t->image();
    QCOMPARE(img.size(), QSize(7680, 4320));
    QCOMPARE(img.pixelColor(60, 60).rgb(), QColor(223, 120, 45).rgb());
    QCOMPARE(img.pixelColor(7620, 60).rgb(), QColor("#e664d0").rgb());
}

void TestDrawTestChart::logoDrawnFromResource()
{
    drawTestChart *t = drawTestChart::instance();
    // 2200×510 scaled to 960 wide is 960·510/2200 ≈ 222.5 pixels high. That is where the 223-pixel
    // height of the rectangle below comes from.
    QCOMPARE(t->logo.size(), QSize(2200, 510));
    overlaysOff(t);
    t->render();
    const QImage without = t->image();
    t->logoVisible = true;
    t->render();
    const QImage with = t->image();
    // Scaled to 960 wide at (550, 200): the logo changes pixels inside that
    // rectangle only.
    int inside = 0;
    int outside = 0;
    // Every second pixel in each direction is sampled, a quarter of the image. The thresholds
    // below count only sampled pixels.
    for (int y = 0; y < with.height(); y += 2)
        for (int x = 0; x < with.width(); x += 2)
            if (with.pixel(x, y) != without.pixel(x, y))
                (QRect(550, 200, 960, 223).contains(x, y) ? inside : outside)++;
    QVERIFY(inside > 1000);
    QCOMPARE(outside, 0);

    // Opacity 0 hides it; text mode draws the large text instead.
    t->logoOpacity = 0;
    t->render();
    QCOMPARE(t->image(), without);
    // logoOpacity is still 0 here, yet text mode changes the picture, so the text is drawn
    // regardless of that opacity.
    t->logoMode = 1;
    t->render();
    QVERIFY(t->image() != without);
}

// Charts with cabinets of 4 pixels and more come out exactly as the renderer
// drew them before (the reference is that renderer, kept in the tests).
void TestDrawTestChart::sameAsBefore_data()
{
    QTest::addColumn<QString>("spec");
    QTest::newRow("defaults") << "";
    QTest::newRow("colour mode, letters, 60 rows") << "mode=0;num=0;rows=60;caption=测试公司";
    QTest::newRow("checkerboard, numbers, 7 columns, no outlines") << "mode=1;num=1;cols=7;lines=0";
    QTest::newRow("solid, left-right, large labels") << "mode=2;num=2;size=35;bright=90;logo=1";
    QTest::newRow("gradient, up-down") << "mode=4;num=3;grad=#ff0000,#00ff00,#0000ff;rows=13;cols=17";
    // 400/100 and 300/75 are exactly 4 pixels, the smallest cabinet size still covered by this
    // comparison. The next row does the same with 640/160 and 360/90.
    QTest::newRow("reverted, 4 px cabinets") << "w=400;h=300;rows=75;cols=100;num=4;size=9";
    QTest::newRow("corners, 4 px cabinets") << "w=640;h=360;rows=90;cols=160;info=1";
    // 1366/17 ≈ 80.35 and 768/13 ≈ 59.08, so cabinet edges are truncated in both directions.
    QTest::newRow("fractional both ways") << "w=1366;h=768;rows=13;cols=17;bright=20;mode=0;info=2";
    QTest::newRow("unknown fill, no labels") << "mode=7;labels=0;border=9";
    QTest::newRow("no rows") << "rows=0;mode=4";
    QTest::newRow("label size 0, overlays off") << "size=0;circle=0;diag=0;logo=-1;info=0;rows=40;cols=70";
    QTest::newRow("unknown numbering") << "num=9;mode=3;w=800;h=450";
}

void TestDrawTestChart::sameAsBefore()
{
    QFETCH(QString, spec);
    const TestChartSettings s = settingsOf(spec);
    const QImage expected = referenceTestChart(s);
    // A null reference would compare equal to a null result, so it is ruled out before the
    // comparison.
    QVERIFY(!expected.isNull());
    const QImage got = renderedWith(s);
    QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
    // The one renderer draws the same from its own members.
    drawTestChart *t = drawTestChart::instance();
    // Assigning through a TestChartSettings reference replaces only that base part of the shared
    // renderer. Its other members stay as they were.
    static_cast<TestChartSettings &>(*t) = s;
    t->render();
    QVERIFY(t->image() == expected);
}

// Cabinets under 4 pixels either way are drawn as with labels switched off:
// the picture equals the earlier renderer's with showNumber false, and it
// differs from what that renderer drew with labels only where they were.
void TestDrawTestChart::denseGridWithoutLabels_data()
{
    QTest::addColumn<QString>("spec");
    // 400/150 ≈ 2.67 and 300/100 = 3. The next rows show one direction under 4 is enough: 800/400
    // = 2 wide with 40 high, then 40 wide with 400/200 = 2 high.
    QTest::newRow("2.67 x 3 px") << "w=400;h=300;rows=100;cols=150";
    QTest::newRow("narrow, tall cabinets") << "w=800;h=400;rows=10;cols=400;num=1;mode=0";
    QTest::newRow("wide, low cabinets") << "w=800;h=400;rows=200;cols=20;num=0;mode=1";
    QTest::newRow("3.84 x 3.6 px, 1920x1080") << "rows=300;cols=500";
    QTest::newRow("sub-pixel, no outlines") << "w=300;h=200;rows=500;cols=700;mode=4;lines=0";
}

void TestDrawTestChart::denseGridWithoutLabels()
{
    QFETCH(QString, spec);
    const TestChartSettings s = settingsOf(spec);
    TestChartSettings unlabelled = s;
    unlabelled.showNumber = false;
    const QImage got = renderedWith(s);
    const QImage expected = referenceTestChart(unlabelled);
    QVERIFY2(got == expected, qPrintable(firstDifference(got, expected)));
    // The reference drawn with labels on must differ. Otherwise a row could pass without any
    // labels to leave out.
    QVERIFY(referenceTestChart(s) != got); // the labels were there before
}

void TestDrawTestChart::stoppedRenderLeavesNoPicture()
{
    const TestChartSettings s = settingsOf("rows=200;cols=200");
    drawTestChart renderer(s);
    int asked = 0;
    // render asks the callable whether to stop. Here it answers false three times and true on the
    // fourth call, so the render must report failure.
    QVERIFY(!renderer.render([&asked] { return ++asked > 3; }));
    QCOMPARE(asked, 4); // asked once per cabinet row until it said stop
    // An interrupted render leaves no partial picture behind: image() is null.
    QVERIFY(renderer.image().isNull());
    // A callable that never asks to stop lets the same renderer finish, and the result equals the
    // reference.
    QVERIFY(renderer.render([] { return false; }));
    QCOMPARE(renderer.image(), referenceTestChart(s));
}

// A newer request supersedes the render under way: only the newest settings
// are delivered, drawn as a render on the spot draws them.
void TestDrawTestChart::renderThreadDeliversNewest()
{
    TestChartRenderThread thread;
    QSignalSpy rendered(&thread, &TestChartRenderThread::rendered);
    const TestChartSettings slow = settingsOf("rows=400;cols=600");
    const TestChartSettings newest = settingsOf("mode=1;rows=20;cols=30;caption=newest");
    // The dense first chart renders slowly, and qWait(20) lets it get under way. The second
    // request then has to supersede a render already running.
    const quint64 first = thread.requestRender(slow, QSize(960, 800));
    QTest::qWait(20);
    const quint64 second = thread.requestRender(newest, QSize(960, 800));
    QVERIFY(second > first);
    QTRY_COMPARE_WITH_TIMEOUT(rendered.count(), 1, 30000);
    // The rendered signal carries the request id, the full chart and the fitted picture, read here
    // as arguments 0, 1 and 2.
    QCOMPARE(rendered.at(0).at(0).toULongLong(), second);
    const QImage chart = rendered.at(0).at(1).value<QImage>();
    QCOMPARE(chart, referenceTestChart(newest));
    const QImage fitted = rendered.at(0).at(2).value<QImage>();
    // 1920x1080 fitted into 960x800 uses the smaller ratio, min(960/1920, 800/1080) = 0.5, which
    // gives 960x540.
    QCOMPARE(fitted.size(), QSize(960, 540));
    // Waiting another 100 ms shows the superseded first request never arrives late as a second
    // signal.
    QTest::qWait(100);
    QCOMPARE(rendered.count(), 1);

    // Superseded without a new request: nothing comes.
    thread.requestRender(slow, QSize(960, 800));
    thread.supersede();
    QTest::qWait(300);
    QCOMPARE(rendered.count(), 1);

    // A chart that cannot be rendered arrives as the null picture.
    const quint64 empty = thread.requestRender(settingsOf("w=0"), QSize(960, 800));
    QTRY_COMPARE(rendered.count(), 2);
    QCOMPARE(rendered.at(1).at(0).toULongLong(), empty);
    QVERIFY(rendered.at(1).at(1).value<QImage>().isNull());
}

void TestDrawTestChart::renderThreadFitsAndRefits()
{
    QCOMPARE(TestChartRenderThread::fittedSize(QSize(1920, 1080), QSize(960, 800)), QSize(960, 540));
    // The fitted picture is centred: (800 − 540)/2 = 130. For the portrait case the ratio is
    // 800/1920 ≈ 0.417, giving 450x800 and an x offset of (960 − 450)/2 = 255.
    QCOMPARE(TestChartRenderThread::fittedOffset(QSize(1920, 1080), QSize(960, 800)), QPoint(0, 130));
    QCOMPARE(TestChartRenderThread::fittedSize(QSize(1080, 1920), QSize(960, 800)), QSize(450, 800));
    QCOMPARE(TestChartRenderThread::fittedOffset(QSize(1080, 1920), QSize(960, 800)), QPoint(255, 0));
    QVERIFY(TestChartRenderThread::fittedSize(QSize(), QSize(960, 800)).isEmpty());

    TestChartRenderThread thread;
    QSignalSpy fitted(&thread, &TestChartRenderThread::fitted);
    const QImage chart = renderedWith(settingsOf(""));
    // 1920x1080 fitted to 500 wide is 500·1080/1920 = 281.25 pixels high, truncated to 281. The id
    // 7 is returned unchanged.
    thread.requestFit(7, chart, QSize(500, 800));
    QTRY_COMPARE(fitted.count(), 1);
    QCOMPARE(fitted.at(0).at(0).toULongLong(), quint64(7));
    const QImage small = fitted.at(0).at(1).value<QImage>();
    QCOMPARE(small, chart.scaled(QSize(500, 281), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

int main(int argc, char **argv)
{
    // Drawing text on a QImage needs a QGuiApplication, and these tests use no widgets.
    QGuiApplication app(argc, argv);
    // Resources are registered before any test, so members loaded from them, such as the 2200x510
    // logo, are available.
    lumaretInitResources();
    TestDrawTestChart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drawtestchart.moc"
