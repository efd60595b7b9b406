/*
 * Checks the LED wall arithmetic in LedCalc: the checked number conversions, calculate() on every
 * Result field, the inputs calculate() must refuse, splitSendCards' division of a cabinet grid
 * into send cards, and the whole-number kilowatt text. makeInput turns a compact type string into
 * either a built-in type name or the four custom fields, and it fills the remaining Input members
 * from the row. splitSendCards is called directly with a capacity, the largest card size and a
 * cabinet grid. The small splits check the labels and the tiling; the huge ones check that only a
 * count is kept when the cards are not listed.
 */
#include "calculators/core/ledcalculation.h"

#include <QtTest>

#include <limits>

using namespace LedCalc;

class TstLedCalculation : public QObject
{
    Q_OBJECT
private slots:
    void checkedConversion();
    void calculation_data();
    void calculation();
    void invalidInput_data();
    void invalidInput();
    void split_data();
    void split();
    void hugeSplit_data();
    void hugeSplit();
    void kilowattText();
};

// Doubles are truncated toward zero, and infinity, NaN and values beyond the target type give 0.
// So 1e24 fails for both int and qint64, while 2787840000 fits only qint64. labelDigits reads a
// label's leading digits and gives 0 when the label starts with none.
void TstLedCalculation::checkedConversion()
{
    QCOMPARE(checkedInt(12.9), 12);
    QCOMPARE(checkedInt(-3.7), -3);
    QCOMPARE(checkedInt(std::numeric_limits<double>::infinity()), 0);
    QCOMPARE(checkedInt(std::nan("")), 0);
    QCOMPARE(checkedInt(1e24), 0);
    QCOMPARE(checkedInt64(1e24), qint64(0));
    QCOMPARE(checkedInt64(2787840000.0), qint64(2787840000));
    QCOMPARE(labelDigits(QStringLiteral("75CM背架：")), qint64(75));
    QCOMPARE(labelDigits(QStringLiteral("CM背架：")), qint64(0));
}

// Inputs: type ("custom:pitch:boxW:boxH:capacity" for the custom type), box
// index, card index, W, H, cabinets per cord, average power.
static Input makeInput(const QString &type, int box, int card, const QString &w, const QString &h,
                       int perCord = 10, double avg = 0.6)
{
    Input in;
    // All of at(1) to at(4) are read, so a custom string needs four colons even when its last part
    // is empty, as in "custom:3.91:50:50:".
    if (type.startsWith(QLatin1String("custom:"))) {
        const QStringList p = type.split(QLatin1Char(':'));
        in.custom = true;
        in.customPitch = p.at(1);
        in.customBoxWidth = p.at(2);
        in.customBoxHeight = p.at(3);
        in.customCapacity = p.at(4);
    } else {
        in.type = type;
    }
    in.boxIndex = box;
    // The boxType text follows boxIndex: 1 is the 50x100 cabinet and any other index is 50x50.
    in.boxType = box == 1 ? QStringLiteral("50x100") : QStringLiteral("50x50");
    in.capacityIndex = card;
    in.width = w;
    in.height = h;
    in.screensPerPower = perCord;
    in.averagePower = avg;
    return in;
}

// One row per wall. Inputs come first (type, box, card, width and height texts, cabinets per cord,
// average power), followed by every expected Result field.
void TstLedCalculation::calculation_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("card");
    QTest::addColumn<QString>("w");
    QTest::addColumn<QString>("h");
    QTest::addColumn<int>("perCord");
    QTest::addColumn<double>("avg");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("px");
    QTest::addColumn<qint64>("resW");
    QTest::addColumn<qint64>("resH");
    QTest::addColumn<qint64>("points");
    QTest::addColumn<qint64>("cards");
    QTest::addColumn<qint64>("cords");
    QTest::addColumn<float>("area");
    QTest::addColumn<double>("kw");
    QTest::addColumn<qint64>("racks");

    // A 12 m × 5 m wall of 0.5 m cabinets is 24×10. At 128 px per cabinet that is 3072×1280 =
    // 3932160 points. 240 cabinets at 10 per cord need 24 cords, and 60 m² at 0.6 gives 36 kW.
    QTest::newRow("defaults") << "P3.91" << 0 << 0 << "12" << "5" << 10 << 0.6 << true
        << 24 << 10 << QSize(128, 128) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(2) << qint64(24) << 60.f << 36.0 << qint64(78);
    // The 50x100 cabinet is twice as tall, so the rows halve to 5, the cords halve to 12 and each
    // cabinet is 256 px high. The total resolution does not change.
    QTest::newRow("50x100") << "P3.91" << 1 << 0 << "12" << "5" << 10 << 0.6 << true
        << 24 << 5 << QSize(128, 256) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(2) << qint64(12) << 60.f << 36.0 << qint64(78);
    // Card index 1 differs from the defaults only in needing 3 send cards instead of 2.
    QTest::newRow("130万") << "P3.91" << 0 << 1 << "12" << "5" << 10 << 0.6 << true
        << 24 << 10 << QSize(128, 128) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(3) << qint64(24) << 60.f << 36.0 << qint64(78);
    QTest::newRow("P2.976") << "P2.976" << 0 << 0 << "12" << "5" << 10 << 0.6 << true
        << 24 << 10 << QSize(168, 168) << qint64(4032) << qint64(1680) << qint64(6773760)
        << qint64(3) << qint64(24) << 60.f << 36.0 << qint64(78);
    QTest::newRow("P2.84 20x10") << "P2.84" << 0 << 0 << "20" << "10" << 10 << 0.6 << true
        << 40 << 20 << QSize(176, 176) << qint64(7040) << qint64(3520) << qint64(24780800)
        << qint64(11) << qint64(80) << 200.f << 120.0 << qint64(273);
    // 4.5 m of 1 m cabinets rounds to 5 rows, and 80 cabinets at 8 per cord need 10 cords. 36 m² ×
    // 0.45 = 16.2 shows as 16, so kilowatts round to the nearest whole number rather than up.
    QTest::newRow("P5.95 uneven") << "P5.95" << 1 << 1 << "8" << "4.5" << 8 << 0.45 << false
        << 16 << 5 << QSize(84, 168) << qint64(1344) << qint64(840) << qint64(1128960)
        << qint64(1) << qint64(10) << 36.f << 16.0 << qint64(54);
    QTest::newRow("P4.81 30x15") << "P4.81" << 0 << 1 << "30" << "15" << 10 << 0.6 << true
        << 60 << 30 << QSize(104, 104) << qint64(6240) << qint64(3120) << qint64(19468800)
        << qint64(15) << qint64(180) << 450.f << 270.0 << qint64(620);
    // 12.3/0.5 = 24.6 rounds to 25 columns, while 12.2/0.5 = 24.4 gives 24. In both rows the area
    // keeps the typed width (61.5 and 61 m²), and 36.9 and 36.6 kW both show as 37.
    QTest::newRow("12.3 rounds up") << "P3.91" << 0 << 0 << "12.3" << "5" << 10 << 0.6 << false
        << 25 << 10 << QSize(128, 128) << qint64(3200) << qint64(1280) << qint64(4096000)
        << qint64(2) << qint64(25) << 61.5f << 37.0 << qint64(78);
    QTest::newRow("12.2 rounds down") << "P3.91" << 0 << 0 << "12.2" << "5" << 10 << 0.6 << false
        << 24 << 10 << QSize(128, 128) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(2) << qint64(24) << 61.f << 37.0 << qint64(78);
    // A custom 3.91 pitch on a 500 mm cabinet gives 127.9, cut to 127 px per cabinet, where the
    // built-in P3.91 type uses 128.
    QTest::newRow("custom 3.91 is 127") << "custom:3.91:50:50:2359296" << 0 << 0 << "12" << "5"
        << 10 << 0.6 << true << 24 << 10 << QSize(127, 127) << qint64(3048) << qint64(1270)
        << qint64(3870960) << qint64(2) << qint64(24) << 60.f << 36.0 << qint64(78);
    // 500/2.5 = 200 px per cabinet. 18×9 = 162 cabinets at 10 per cord round up to 17 cords.
    QTest::newRow("custom 2.5") << "custom:2.5:50:50:2359296" << 0 << 0 << "9" << "4.5" << 10 << 0.6
        << true << 18 << 9 << QSize(200, 200) << qint64(3600) << qint64(1800) << qint64(6480000)
        << qint64(3) << qint64(17) << 40.5f << 24.0 << qint64(60);
    // 240/7 = 34.3 rounds up to 35 cords.
    QTest::newRow("7 per cord") << "P3.91" << 0 << 0 << "12" << "5" << 7 << 0.6 << true
        << 24 << 10 << QSize(128, 128) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(2) << qint64(35) << 60.f << 36.0 << qint64(78);
    // Beyond 32-bit points: 52800 x 52800 pixels.
    QTest::newRow("P2.84 150x150") << "P2.84" << 0 << 0 << "150" << "150" << 10 << 0.6 << true
        << 300 << 300 << QSize(176, 176) << qint64(52800) << qint64(52800) << qint64(2787840000)
        << qint64(1182) << qint64(9000) << 22500.f << 13500.0 << qint64(30200);
    // The largest wall: 1000 m either way.
    QTest::newRow("1000 m") << "P2.84" << 0 << 1 << "1000" << "1000" << 10 << 0.6 << true
        << 2000 << 2000 << QSize(176, 176) << qint64(352000) << qint64(352000) << qint64(123904000000)
        << qint64(94532) << qint64(400000) << 1000000.f << 600000.0 << qint64(1334333);
    // Cabinets of 2 cm on a 1000 m wall give 50000 columns and 50000 rows, which is 2.5e9 cabinets
    // and 250000000 cords, beyond an int count.
    QTest::newRow("custom 1000 m, 2 cm cabinets") << "custom:3.91:2:2:2359296" << 0 << 0 << "1000" << "1000"
        << 10 << 0.6 << true << 50000 << 50000 << QSize(5, 5) << qint64(250000) << qint64(250000)
        << qint64(62500000000) << qint64(26491) << qint64(250000000) << 1000000.f << 600000.0
        << qint64(1334333);
    // A power beyond 64-bit integers still shows (it used to read 0).
    QTest::newRow("huge average power") << "P3.91" << 0 << 0 << "12" << "5" << 10 << 1e24 << true
        << 24 << 10 << QSize(128, 128) << qint64(3072) << qint64(1280) << qint64(3932160)
        << qint64(2) << qint64(24) << 60.f << double(float(60 * 1e24)) << qint64(78);
    // A width under half a cabinet gives no columns, no points and no cards.
    QTest::newRow("0.2 wide") << "P3.91" << 0 << 0 << "0.2" << "5" << 10 << 0.6 << false
        << 0 << 10 << QSize(128, 128) << qint64(0) << qint64(1280) << qint64(0)
        << qint64(0) << qint64(0) << 1.f << 1.0 << qint64(6);
}

void TstLedCalculation::calculation()
{
    QFETCH(QString, type);
    QFETCH(int, box);
    QFETCH(int, card);
    QFETCH(QString, w);
    QFETCH(QString, h);
    QFETCH(int, perCord);
    QFETCH(double, avg);
    const Result r = calculate(makeInput(type, box, card, w, h, perCord, avg));
    QVERIFY(r.valid);
    QTEST(r.wholeCabinets, "whole");
    QTEST(r.columns, "cols");
    QTEST(r.rows, "rows");
    // Widening columns before the multiply keeps 50000×50000 from overflowing int.
    QCOMPARE(r.cabinets, qint64(r.columns) * r.rows);
    QTEST(r.cabinetPixels, "px");
    QTEST(r.resolutionWidth, "resW");
    QTEST(r.resolutionHeight, "resH");
    QTEST(r.points, "points");
    QTEST(r.sendCards, "cards");
    QTEST(r.powerCords, "cords");
    // QCOMPARE on float compares fuzzily, so 61.5f matches the nearby float value.
    QTEST(r.area, "area");
    QTEST(r.kilowatts, "kw");
    QTEST(r.backRacks, "racks");
}

// Every row must give an invalid result. The rows cover zero, empty, text, NaN and infinite sizes;
// custom fields that are empty, zero, negative or text; a pitch larger than its cabinet; sizes
// past the 1000 m limit; and grids whose points overflow 64 bits or whose cabinets overflow an
// int.
void TstLedCalculation::invalidInput_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("w");
    QTest::addColumn<QString>("h");
    QTest::newRow("height 0") << "P3.91" << "12" << "0";
    QTest::newRow("width empty") << "P3.91" << "" << "5";
    QTest::newRow("width text") << "P3.91" << "abc" << "5";
    QTest::newRow("custom capacity empty") << "custom:3.91:50:50:" << "12" << "5";
    QTest::newRow("custom capacity negative") << "custom:3.91:50:50:-5" << "12" << "5";
    QTest::newRow("custom pitch 0") << "custom:0:50:50:2359296" << "12" << "5";
    QTest::newRow("custom pitch text") << "custom:x:50:50:2359296" << "12" << "5";
    QTest::newRow("custom cabinet 0") << "custom:3.91:0:50:2359296" << "12" << "5";
    QTest::newRow("pitch above cabinet") << "custom:600:50:50:2359296" << "12" << "5";
    // Beyond what the built-in types' fields take, and negative sizes.
    QTest::newRow("custom width 1000.1") << "custom:3.91:50:50:2359296" << "1000.1" << "5";
    QTest::newRow("custom height 10000") << "custom:3.91:50:50:2359296" << "12" << "10000";
    QTest::newRow("custom 1e9 x 1e9") << "custom:3.91:50:50:2359296" << "1e9" << "1e9";
    QTest::newRow("built-in width 1500") << "P3.91" << "1500" << "5";
    QTest::newRow("custom width negative") << "custom:3.91:50:50:2359296" << "-12" << "5";
    QTest::newRow("custom height negative") << "custom:3.91:50:50:2359296" << "12" << "-0.5";
    QTest::newRow("width nan") << "custom:3.91:50:50:2359296" << "nan" << "5";
    QTest::newRow("width inf") << "P3.91" << "inf" << "5";
    // Points beyond 64 bits: a tiny pitch on the largest wall.
    QTest::newRow("points beyond 64 bits") << "custom:0.00001:50:50:2359296" << "1000" << "1000";
    // Cabinets beyond an int's count.
    QTest::newRow("cabinets beyond int") << "custom:0.000001:0.00001:0.00001:2359296" << "1000" << "1000";
}

void TstLedCalculation::invalidInput()
{
    QFETCH(QString, type);
    QFETCH(QString, w);
    QFETCH(QString, h);
    // Box and card indices are fixed at 0 with the default cord and power values, so only the type
    // and the size vary.
    QVERIFY(!calculate(makeInput(type, 0, 0, w, h)).valid);
}

// Each row gives a card capacity, the largest card width and height in pixels, the cabinet grid,
// the cabinet pixel side and the expected labels. Labels read prefix, card number, then columns X
// rows; an empty list means the split must be invalid.
void TstLedCalculation::split_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<int>("maxW");
    QTest::addColumn<int>("maxH");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("px");
    QTest::addColumn<QStringList>("labels");

    QTest::newRow("defaults") << qint64(2359296) << 2560 << 1280 << 24 << 10 << 128
        << QStringList{"卡1:12X10", "卡2:12X10"};
    QTest::newRow("130万") << qint64(1310720) << 2560 << 1280 << 24 << 10 << 128
        << QStringList{"卡1:8X10", "卡2:8X10", "卡3:8X10"};
    QTest::newRow("40x20") << qint64(2359296) << 2560 << 1280 << 40 << 20 << 128
        << QStringList{"卡1:14X10", "卡2:14X10", "卡3:12X10", "卡4:14X10", "卡5:14X10", "卡6:12X10"};
    QTest::newRow("width limited") << qint64(2359296) << 1280 << 1280 << 40 << 28 << 128
        << QStringList{"卡1:10X14", "卡2:10X14", "卡3:10X14", "卡4:10X14",
                       "卡5:10X14", "卡6:10X14", "卡7:10X14", "卡8:10X14"};
    QTest::newRow("one card") << qint64(2359296) << 2560 << 1280 << 10 << 5 << 128
        << QStringList{"卡1:10X5"};
    QTest::newRow("lower last band") << qint64(1310720) << 2560 << 896 << 24 << 20 << 128
        << QStringList{"卡1:12X6", "卡2:12X6", "卡3:12X6", "卡4:12X6",
                       "卡5:12X6", "卡6:12X6", "卡7:12X2", "卡8:12X2"};
    QTest::newRow("no empty last card") << qint64(655360) << 2560 << 1280 << 16 << 6 << 168
        << QStringList{"卡1:4X6", "卡2:4X6", "卡3:4X6", "卡4:4X6"};
    QTest::newRow("P2.976 12x5") << qint64(2359296) << 2560 << 1280 << 24 << 10 << 168
        << QStringList{"卡1:12X5", "卡2:12X5", "卡3:12X5", "卡4:12X5"};
    QTest::newRow("custom 2.5") << qint64(2359296) << 2560 << 1280 << 18 << 9 << 200
        << QStringList{"卡1:9X3", "卡2:9X3", "卡3:9X3", "卡4:9X3", "卡5:9X3", "卡6:9X3"};
    // Each of these rows has no usable card: a width limit below one 128 px cabinet, no columns, a
    // capacity of 1000 against a 128 px cabinet, or a cabinet of no pixels. Each must give no
    // cards and valid false.
    QTest::newRow("max width under a cabinet") << qint64(2359296) << 100 << 1280 << 24 << 10 << 128
        << QStringList();
    QTest::newRow("no columns") << qint64(2359296) << 2560 << 1280 << 0 << 10 << 128 << QStringList();
    QTest::newRow("capacity under a cabinet") << qint64(1000) << 2560 << 1280 << 24 << 10 << 128
        << QStringList();
    QTest::newRow("cabinet of 0 pixels") << qint64(2359296) << 2560 << 1280 << 24 << 10 << 0
        << QStringList();
}

// Splits with more cards than a plan lists are counted in 64 bits without
// making a card each; the band search takes no time per row.
void TstLedCalculation::hugeSplit_data()
{
    QTest::addColumn<qint64>("capacity");
    QTest::addColumn<int>("maxH");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("px");
    QTest::addColumn<qint64>("count");
    QTest::addColumn<bool>("listed");
    // A card budget of one cabinet on a wall of 10^10 cabinets.
    QTest::newRow("card per cabinet") << qint64(4) << 1280 << 100000 << 100000 << 2 << qint64(15800000) << false;
    // One cabinet row per card band over two billion rows.
    QTest::newRow("two billion rows") << qint64(2359296) << 1 << 1 << 2000000000 << 1 << qint64(2171553) << false;
    // The largest built-in wall is still listed.
    QTest::newRow("1000 m P2.84 130万") << qint64(1310720) << 1280 << 2000 << 2000 << 176 << qint64(95524) << true;
}

void TstLedCalculation::hugeSplit()
{
    QFETCH(qint64, capacity);
    QFETCH(int, maxH);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, px);
    QFETCH(bool, listed);
    // The largest card width is fixed at 2560 here. listed() tells whether the cards were built
    // one by one; when they were not, cards stays empty while cardCount still holds the total.
    const Split s = splitSendCards(capacity, 2560, maxH, cols, rows, QSize(px, px));
    QVERIFY(s.valid);
    QTEST(s.cardCount, "count");
    QCOMPARE(s.listed(), listed);
    QCOMPARE(qint64(s.cards.size()), listed ? s.cardCount : qint64(0));
}

void TstLedCalculation::split()
{
    QFETCH(qint64, capacity);
    QFETCH(int, maxW);
    QFETCH(int, maxH);
    QFETCH(int, cols);
    QFETCH(int, rows);
    QFETCH(int, px);
    QFETCH(QStringList, labels);
    const Split s = splitSendCards(capacity, maxW, maxH, cols, rows, QSize(px, px));
    // A split is valid exactly when the row expects labels, so an invalid split must also produce
    // no cards.
    QCOMPARE(s.valid, !labels.isEmpty());
    QStringList got;
    qint64 covered = 0;
    for (const Card &c : s.cards) {
        got << cardLabel(QStringLiteral("卡"), c);
        // Each card must cover at least one cabinet, so an empty card fails even when the labels
        // match.
        QVERIFY(c.cabinets.width() > 0 && c.cabinets.height() > 0);
        // Widened to qint64 so that large grids sum without int overflow.
        covered += qint64(c.cabinets.width()) * c.cabinets.height();
    }
    QCOMPARE(got, labels);
    if (s.valid)
        QCOMPARE(covered, qint64(cols) * rows); // the cards tile the wall
}

void TstLedCalculation::kilowattText()
{
    // wholeNumberText writes every digit with no exponent, even for the float-rounded 6e25. The
    // test expects an overflowing product to come back non-finite rather than as a huge number.
    QCOMPARE(wholeNumberText(36), QStringLiteral("36"));
    QCOMPARE(wholeNumberText(kilowatts(60, 1e24)), QStringLiteral("59999999677984166698287104"));
    QVERIFY(!std::isfinite(kilowatts(1e6, 1e300)));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TstLedCalculation)
#include "tst_ledcalculation.moc"
