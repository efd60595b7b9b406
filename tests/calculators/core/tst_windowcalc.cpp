// Window resolution, output count and the metre-to-pixel rounding, against
// worked examples computed in single precision.

#include "calculators/core/windowcalc.h"

#include <QtTest>

class TestWindowCalc : public QObject
{
    Q_OBJECT
private slots:
    void resolution_data()
    {
        QTest::addColumn<int>("outW");
        QTest::addColumn<int>("outH");
        QTest::addColumn<float>("screenW");
        QTest::addColumn<float>("screenH");
        QTest::addColumn<float>("winW");
        QTest::addColumn<float>("winH");
        QTest::addColumn<int>("resW");
        QTest::addColumn<int>("resH");
        // 5760 x 4.5 = 25920 / 25 = 1036.8, truncated.
        QTest::newRow("defaults") << 5760 << 1080 << 25.0f << 4.0f << 4.5f << 4.0f << 1036 << 1080;
        // Width is outW × winW / screenW, truncated: 5760 × 5 / 25 = 1152; height uses the H
        // values the same way: 1080 × 4 / 4 = 1080.
        QTest::newRow("window 5x4") << 5760 << 1080 << 25.0f << 4.0f << 5.0f << 4.0f << 1152 << 1080;
        QTest::newRow("4K output") << 3840 << 2160 << 12.0f << 5.0f << 6.0f << 5.0f << 1920 << 2160;
        // Units cancel, so pixel inputs work alike: 5760 × 1024 / 3072 = 1920 and 1080 × 640 /
        // 1280 = 540.
        QTest::newRow("pixels") << 5760 << 1080 << 3072.0f << 1280.0f << 1024.0f << 640.0f << 1920 << 540;
        QTest::newRow("empty window width") << 5760 << 1080 << 25.0f << 4.0f << 0.0f << 4.0f << 0 << 1080;
        // A screen axis of 0 shows 0 rather than a truncated infinity.
        QTest::newRow("screen width 0") << 5760 << 1080 << 0.0f << 4.0f << 4.5f << 4.0f << 0 << 1080;
        QTest::newRow("screen height 0") << 5760 << 1080 << 25.0f << 0.0f << 4.5f << 4.0f << 1036 << 0;
        // Any non-positive screen axis gives 0 on that axis.
        QTest::newRow("negative screen") << 5760 << 1080 << -25.0f << -4.0f << 4.5f << 4.0f << 0 << 0;
        // Single precision: 960 / 0.6f is 1599.9999, where double gives 1600.
        QTest::newRow("float division") << 1920 << 1080 << 0.6f << 4.0f << 0.5f << 4.0f << 1599 << 1080;
    }
    void resolution()
    {
        QFETCH(int, outW);
        QFETCH(int, outH);
        QFETCH(float, screenW);
        QFETCH(float, screenH);
        QFETCH(float, winW);
        QFETCH(float, winH);
        const WindowResolution r = windowResolution(outW, outH, screenW, screenH, winW, winH);
        QTEST(r.width, "resW");
        QTEST(r.height, "resH");
    }

    void outputCount_data()
    {
        QTest::addColumn<float>("screenW");
        QTest::addColumn<float>("screenH");
        QTest::addColumn<int>("count");
        // The count is (screenW / screenH) divided by 16 / 9, truncated: 25 / 4 = 6.25, × 9 / 16 =
        // 3.515625, so 3.
        QTest::newRow("25x4: 3.515625") << 25.0f << 4.0f << 3;
        QTest::newRow("40x4") << 40.0f << 4.0f << 5;
        QTest::newRow("16:9 exactly") << 16.0f << 9.0f << 1;
        // Outside the list's 1..10: kept to its ends.
        QTest::newRow("4x4 clamps to 1") << 4.0f << 4.0f << 1;
        QTest::newRow("100x4 clamps to 10") << 100.0f << 4.0f << 10;
        // With height 0 the ratio has no bound and ends at 10; with both sides 0 the result is 1.
        QTest::newRow("no height") << 25.0f << 0.0f << 10;
        QTest::newRow("nothing") << 0.0f << 0.0f << 1;
    }
    void outputCount()
    {
        QFETCH(float, screenW);
        QFETCH(float, screenH);
        QTEST(outputCountForScreen(screenW, screenH), "count");
        // For every row the output width is the count times 1920.
        QCOMPARE(outputWidthForCount(outputCountForScreen(screenW, screenH)),
                 outputCountForScreen(screenW, screenH) * 1920);
    }

    void rounding_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("rounded");
        // Exactly half rounds up: 4.5 gives 5.
        QTest::newRow("half up") << "4.5" << "5";
        QTest::newRow("below half") << "4.4" << "4";
        QTest::newRow("whole") << "25" << "25";
        // Text that does not read as a number, empty included, gives "0".
        QTest::newRow("empty") << "" << "0";
        QTest::newRow("no number") << "abc" << "0";
    }
    void rounding()
    {
        QFETCH(QString, text);
        QTEST(roundedPixelText(text), "rounded");
    }
};

// No application object is needed; only plain functions are called.
QTEST_APPLESS_MAIN(TestWindowCalc)
#include "tst_windowcalc.moc"
