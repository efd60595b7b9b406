// Pixels of rendered test charts: grid lines, cell colours and labels, the
// border, brightness, gradient stops, captions, and the size limits.

#include "testchart/core/drawtestchart.h"

#include "src/lumaretresources.h"

#include <QGuiApplication>
#include <QtTest>

namespace {

int channelDistance(const QColor &a, const QColor &b)
{
    return qMax(qAbs(a.red() - b.red()), qMax(qAbs(a.green() - b.green()), qAbs(a.blue() - b.blue())));
}

// Pixels in r whose three channels are all below 40: text ink, not the
// half-dark antialiased cabinet edges.
int darkPixels(const QImage &img, const QRect &r)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
                ++n;
        }
    return n;
}

void overlaysOff(drawTestChart *t)
{
    t->diagonalVisible = false;
    t->circleVisible = false;
    t->logoVisible = false;
    t->showNumber = false;
    t->showResolution = false;
    t->showCabinetCount = false;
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
};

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
    QTest::newRow("checker ignores brightness") << 1 << 100 << QPoint(60, 60) << QColor(255, 176, 232);
    QTest::newRow("solid") << 2 << 100 << QPoint(60, 60) << QColor(255, 255, 255);
    QTest::newRow("unknown mode draws no cabinets") << 7 << 50 << QPoint(60, 60) << QColor(0, 0, 0);
}

void TestDrawTestChart::pixels()
{
    QFETCH(int, fillMode);
    QFETCH(int, brightness);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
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
    QVERIFY2(channelDistance(t->image().pixelColor(119, 60), QColor(112, 60, 23)) <= 8,
             qPrintable(t->image().pixelColor(119, 60).name()));

    overlaysOff(t);
    t->columns = 7; // 1920 / 7 = 274.28...: edges at 274 and 548
    t->render();
    const QImage img = t->image();
    for (int x : {273, 547}) {
        const QColor c = img.pixelColor(x, 300);
        QVERIFY2(c.red() < fill.red() - 40, qPrintable(QString::number(x)));
    }
    QCOMPARE(img.pixelColor(200, 300).rgb(), fill.rgb());
    QCOMPARE(img.pixelColor(275, 300).rgb(), fill.rgb());
}

void TestDrawTestChart::labelsAndInfoLine()
{
    drawTestChart *t = drawTestChart::instance();
    t->render();
    QImage img = t->image();
    const QRect firstLabel(2, 2, 29, 29);
    const QRect info(700, 770, 500, 46);
    QVERIFY(darkPixels(img, firstLabel) > 10);
    QVERIFY(darkPixels(img, info) > 100);

    t->showNumber = false;
    t->showResolution = false;
    t->showCabinetCount = false;
    t->render();
    img = t->image();
    QCOMPARE(darkPixels(img, firstLabel), 0);
    QCOMPARE(darkPixels(img, info), 0);

    // The cabinet count alone is a shorter line than resolution and count.
    t->showCabinetCount = true;
    t->render();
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
    int minY = captioned.height();
    for (int y = 0; y < captioned.height(); ++y)
        for (int x = 0; x < captioned.width(); ++x)
            if (plain.pixel(x, y) != captioned.pixel(x, y)) {
                ++changed;
                minY = qMin(minY, y);
            }
    QVERIFY(changed > 200);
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
    QTest::newRow("two stops") << def << QPoint(900, 540) << QColor(255, 164, 68) << 3;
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
    QCOMPARE(img.pixelColor(60, 60).rgba(), QColor(0, 0, 0).rgba());
    QCOMPARE(img.pixelColor(0, 540).rgb(), QColor(255, 255, 255).rgb());
    // Neither diagonals nor the information line.
    QCOMPARE(img.pixelColor(960, 540).rgb(), QColor(0, 0, 0).rgb());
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

    QTest::newRow("letter row 1") << 0 << 60 << 16 << 1 << 3 << QStringList{"A3"};
    QTest::newRow("letter row 2") << 0 << 60 << 16 << 2 << 3 << QStringList{"B3"};
    QTest::newRow("letter row 26") << 0 << 60 << 16 << 26 << 1 << QStringList{"Z1"};
    QTest::newRow("letter row 27") << 0 << 60 << 16 << 27 << 1 << QStringList{"A1"};
    QTest::newRow("letter row 53") << 0 << 60 << 16 << 53 << 1 << QStringList{"A1"};
    QTest::newRow("number") << 1 << 9 << 16 << 2 << 3 << QStringList{"2-3"};
    QTest::newRow("left-right") << 2 << 9 << 16 << 1 << 1 << QStringList{"1-16"};
    QTest::newRow("up-down") << 3 << 9 << 16 << 1 << 1 << QStringList{"9-1"};
    QTest::newRow("reverted") << 4 << 9 << 16 << 1 << 1 << QStringList{"9-16"};
    QTest::newRow("corners") << 5 << 9 << 16 << 1 << 1 << QStringList{"01", "01"};
    QTest::newRow("corners column first") << 5 << 9 << 16 << 3 << 12 << QStringList{"12", "03"};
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
    QTest::newRow("huge width, one line") << 100000000 << 10 << false;
    QTest::newRow("small") << 16 << 9 << true;
}

void TestDrawTestChart::sizeLimits()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, rendered);
    drawTestChart *t = drawTestChart::instance();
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
    t->logoMode = 1;
    t->render();
    QVERIFY(t->image() != without);
}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    lumaretInitResources();
    TestDrawTestChart test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_drawtestchart.moc"
