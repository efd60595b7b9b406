// Projector blend: the worked examples, the single-projector case, the
// projector count's float comparison and the screen-size input rule.

#include "calculators/core/blendcalc.h"

#include <QtTest>

// Registers DecimalCheck with Qt's meta-type system so that validator_data can use it as a data
// column and QTEST can compare it.
Q_DECLARE_METATYPE(DecimalCheck)

class TestBlendCalc : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives a screen W×H, a projector resolution Pw×Ph and the expected results. In the
    // first row, the 1920:1200 image fitted to a screen 4 high is 6.4×4.0. The content is 1200
    // high and 1200·15/4 = 4500 wide. 15/6.4 = 2.34375 needs 3 projectors. The overlap is (3·6.4 −
    // 15)/2 = 2.1, which is 32.8 % of 6.4.
    void examples_data()
    {
        QTest::addColumn<float>("W");
        QTest::addColumn<float>("H");
        QTest::addColumn<float>("Pw");
        QTest::addColumn<float>("Ph");
        QTest::addColumn<qint64>("contentW");
        QTest::addColumn<qint64>("contentH");
        QTest::addColumn<QString>("image");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("ratio");
        QTest::newRow("start-up 15x4") << 15.f << 4.f << 1920.f << 1200.f << qint64(4500) << qint64(1200) << "6.4x4.0" << 3
                                       << "2.1" << "32.8";
        QTest::newRow("20x5 at 1080p") << 20.f << 5.f << 1920.f << 1080.f << qint64(4320) << qint64(1080) << "8.9x5.0"
                                       << 3 << "3.3" << "37.5";
        // This screen is taller than the projector's aspect, so the image is fitted to the width
        // instead: 4.0×2.5, with content 1920 wide and 1920·15/4 = 7200 high.
        QTest::newRow("narrow 4x15") << 4.f << 15.f << 1920.f << 1200.f << qint64(1920) << qint64(7200) << "4.0x2.5" << 8
                                     << "1.1" << "28.6";
        QTest::newRow("30x4") << 30.f << 4.f << 1920.f << 1200.f << qint64(9000) << qint64(1200) << "6.4x4.0" << 6
                              << "1.7" << "26.2";
        // 10/6.4 = 1.5625 needs 2 projectors, which overlap by 2·6.4 − 10 = 2.8, or 43.75 % of the
        // image width, shown as 43.8.
        QTest::newRow("10x4") << 10.f << 4.f << 1920.f << 1200.f << qint64(3000) << qint64(1200) << "6.4x4.0" << 2
                              << "2.8" << "43.8";
        // Same aspect as the projector: one projector, no band (not 0/0).
        QTest::newRow("one projector") << 16.f << 10.f << 1920.f << 1200.f << qint64(1920) << qint64(1200)
                                       << "16.0x10.0" << 1 << "0.0" << "0.0";
        // The projector resolution is truncated to whole pixels.
        QTest::newRow("fractional projector") << 15.f << 4.f << 1920.9f << 1200.5f << qint64(4500) << qint64(1200)
                                              << "6.4x4.0" << 3 << "2.1" << "32.8";
    }
    void examples()
    {
        QFETCH(float, W);
        QFETCH(float, H);
        QFETCH(float, Pw);
        QFETCH(float, Ph);
        const BlendResult r = blendCalc(W, H, Pw, Ph);
        QVERIFY(r.valid);
        QTEST(r.contentWidth, "contentW");
        QTEST(r.contentHeight, "contentH");
        // The float results are compared through one-decimal text, so "2.1" accepts any band that
        // prints as 2.1 at that precision.
        QTEST(QString::number(r.imageWidth, 'f', 1) + "x" + QString::number(r.imageHeight, 'f', 1), "image");
        QTEST(r.projectors, "count");
        QTEST(QString::number(r.bandWidth, 'f', 1), "band");
        QTEST(QString::number(r.bandRatio, 'f', 1), "ratio");
    }

    // Each row zeroes, shrinks or negates one input. A Pw of 0.9 drops below one whole pixel once
    // the resolution is truncated, as the fractional-projector row shows.
    void zeroInputStops_data()
    {
        QTest::addColumn<float>("W");
        QTest::addColumn<float>("H");
        QTest::addColumn<float>("Pw");
        QTest::addColumn<float>("Ph");
        QTest::newRow("W") << 0.f << 4.f << 1920.f << 1200.f;
        QTest::newRow("H") << 15.f << 0.f << 1920.f << 1200.f;
        QTest::newRow("Pw below 1") << 15.f << 4.f << 0.9f << 1200.f;
        QTest::newRow("Ph") << 15.f << 4.f << 1920.f << 0.f;
        QTest::newRow("negative") << -15.f << 4.f << 1920.f << 1200.f;
    }
    void zeroInputStops()
    {
        QFETCH(float, W);
        QFETCH(float, H);
        QFETCH(float, Pw);
        QFETCH(float, Ph);
        // Only the valid flag is checked; the other fields of an invalid result are not compared.
        QVERIFY(!blendCalc(W, H, Pw, Ph).valid);
    }

    // The expected counts are the smallest n, at least 1, with 0.8·n + 0.2 ≥ oversize. For
    // example, 6 needs 8 because 0.8·7 + 0.2 = 5.8 falls short, and 1.8 is exactly two projectors.
    // Infinity has no such n and gives 0.
    void projectorCount_data()
    {
        QTest::addColumn<float>("oversize");
        QTest::addColumn<int>("count");
        QTest::newRow("1") << 1.0f << 1;
        QTest::newRow("below 1") << 0.5f << 1;
        QTest::newRow("just over 1") << 1.0001f << 2;
        QTest::newRow("1.8 exactly") << 1.8f << 2;
        QTest::newRow("2.34375") << 2.34375f << 3;
        QTest::newRow("6") << 6.0f << 8;
        // (float)(0.8*3+0.2) == 2.6f: the comparison is made in float.
        QTest::newRow("2.6f") << 2.6f << 3;
        // A very long wall is counted without stepping through every r.
        QTest::newRow("long wall") << 800000.2f << 1000000;
        QTest::newRow("infinite") << std::numeric_limits<float>::infinity() << 0;
    }
    void projectorCount()
    {
        QFETCH(float, oversize);
        // The leading :: calls the free function projectorCount rather than this test slot, which
        // has the same name.
        QTEST(::projectorCount(oversize), "count");
    }

    // 0.5 and 10000 are both excluded bounds, and at most one decimal place is allowed. Empty text
    // is Intermediate rather than Invalid, a lone point and "0" are Invalid, and the exponent form
    // "1e3" is accepted.
    void validator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<DecimalCheck>("state");
        QTest::newRow("empty") << "" << DecimalCheck::Intermediate;
        QTest::newRow("9999.9") << "9999.9" << DecimalCheck::Acceptable;
        QTest::newRow(".8") << ".8" << DecimalCheck::Acceptable;
        QTest::newRow("0.8") << "0.8" << DecimalCheck::Acceptable;
        QTest::newRow("1e3") << "1e3" << DecimalCheck::Acceptable;
        QTest::newRow("top excluded") << "10000" << DecimalCheck::Invalid;
        QTest::newRow("bottom excluded") << "0.5" << DecimalCheck::Invalid;
        QTest::newRow("two decimals") << "1.25" << DecimalCheck::Invalid;
        QTest::newRow("leading 0") << "0" << DecimalCheck::Invalid;
        QTest::newRow("no number") << "abc" << DecimalCheck::Invalid;
        QTest::newRow("lone point") << "." << DecimalCheck::Invalid;
    }
    void validator()
    {
        QFETCH(QString, text);
        QTEST(checkDecimalText(text, 0.5, 10000, 1), "state");
    }
};

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestBlendCalc)
#include "tst_blendcalc.moc"
