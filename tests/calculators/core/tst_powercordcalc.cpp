// Power-cord sizing and the cable table: the worked examples, the table as
// compiled in (byte-order mark, CR LF) and the density choices.

#include "calculators/core/powercordcalc.h"
#include "src/lumaretresources.h"

#include <QFile>
#include <QtTest>

class TestPowerCordCalc : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before the first test, ahead of compiledTable's read of a ":/" resource path.
    void initTestCase() { lumaretInitResources(); }

    void calc_data()
    {
        QTest::addColumn<double>("power");
        QTest::addColumn<bool>("threePhase");
        QTest::addColumn<double>("density");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("section");
        // In every row the section is the current divided by the density: 45.4545 / 6 = 7.57576,
        // 19.8613 / 6 = 3.31021, 198.613 / 2.5 = 79.4451.
        QTest::newRow("10 two-phase 6") << 10.0 << false << 6.0 << "45.4545" << "7.57576";
        QTest::newRow("10 three-phase 6") << 10.0 << true << 6.0 << "19.8613" << "3.31021";
        QTest::newRow("100 three-phase 2.5") << 100.0 << true << 2.5 << "198.613" << "79.4451";
        // Current is linear in power: 50 kW two-phase is five times the 10 kW row, 5 × 45.4545 =
        // 227.273.
        QTest::newRow("50 two-phase 4") << 50.0 << false << 4.0 << "227.273" << "56.8182";
        QTest::newRow("50 three-phase 4") << 50.0 << true << 4.0 << "99.3064" << "24.8266";
        QTest::newRow("empty power") << 0.0 << false << 6.0 << "0" << "0";
        // No density (table missing): 0 instead of an infinity text.
        QTest::newRow("density 0") << 10.0 << false << 0.0 << "45.4545" << "0";
        // A negative density takes the same path as 0: the section is 0, while the current still
        // comes from power and phase alone.
        QTest::newRow("negative density") << 10.0 << false << -1.0 << "45.4545" << "0";
    }
    void calc()
    {
        QFETCH(double, power);
        QFETCH(bool, threePhase);
        QFETCH(double, density);
        const PowerCordResult r = powerCordCalc(power, density, threePhase);
        // Comparing six-significant-digit text avoids exact floating-point equality and uses the
        // same digits the power page shows in tst_calculatorpages.
        QTEST(QString::number(r.current, 'g', 6), "current");
        QTEST(QString::number(r.section, 'g', 6), "section");
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QList<QStringList>>("rows");
        using Rows = QList<QStringList>;
        // The byte-order mark must not reach the first field, and the CR must not stay on the end
        // of each row's last field.
        QTest::newRow("BOM and CR LF") << QByteArray("\xEF\xBB\xBF" "a,b\r\n1,2\r\n") << Rows{{"a", "b"}, {"1", "2"}};
        // A last line without a line end still yields its row.
        QTest::newRow("LF, no final end") << QByteArray("a,b\n1,2") << Rows{{"a", "b"}, {"1", "2"}};
        QTest::newRow("empty fields kept") << QByteArray("a,,c\r\n") << Rows{{"a", "", "c"}};
        // No input gives no rows, not one empty row.
        QTest::newRow("empty") << QByteArray() << Rows{};
    }
    void parse()
    {
        QFETCH(QByteArray, data);
        // The parsed rows are compared with the expected list as a whole, field by field.
        QTEST(parseCableTable(data), "rows");
    }

    void rowLimit()
    {
        QByteArray data;
        for (int i = 0; i < 50; ++i)
            data += "1,2\r\n";
        // The second argument caps the rows returned: 50 lines in, 10 rows out.
        QCOMPARE(parseCableTable(data, 10).size(), 10);
    }

    void densitiesInOrderOfFirstAppearance()
    {
        const QList<QStringList> rows{{"t", "d"}, {"1", "6"}, {"2", "6"}, {"3", "5"}, {"4"}, {"5", "6"}, {"6", "4"}};
        // Duplicates keep their first position, the header row is skipped ("d" is absent), and the
        // one-field row {"4"} adds nothing.
        QCOMPARE(cableDensities(rows), QStringList({"6", "5", "4"}));
    }

    void compiledTable()
    {
        QFile f(QStringLiteral(":/src/xls/功率电源线.csv"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        QVERIFY(raw.startsWith("\xEF\xBB\xBF"));
        QVERIFY(raw.contains("\r\n"));
        const QList<QStringList> rows = parseCableTable(raw);
        // One header row plus 21 cable rows.
        QCOMPARE(rows.size(), 22);
        QCOMPARE(rows.at(0), QStringList({QStringLiteral("电缆型号mm²"), QStringLiteral("导线截面电流密度"),
                                          QStringLiteral("单根线载流量25℃时电流"), QStringLiteral("单相线（千瓦）220V"),
                                          QStringLiteral("三相线（千瓦）380V")}));
        QCOMPARE(rows.at(1).at(4), QStringLiteral("4.53"));
        QCOMPARE(rows.at(21), QStringList({"1000", "1.3", "1300", "286", "654.54"}));
        // Every row: capacity = size x density, the powers = capacity x the
        // divisors the calculation uses, to 0.01.
        for (int i = 1; i < rows.size(); ++i) {
            QCOMPARE(rows.at(i).size(), 5);
            const double size = rows.at(i).at(0).toDouble(), density = rows.at(i).at(1).toDouble();
            const double cap = rows.at(i).at(2).toDouble();
            // Exact to 1e-9, as in the last row: 1000 × 1.3 = 1300.
            QVERIFY2(qAbs(size * density - cap) < 1e-9, qPrintable(rows.at(i).join(',')));
            // The power columns are rounded to two decimals, so a gap of up to 0.01 is allowed;
            // the extra 1e-9 keeps a gap of exactly 0.01 from failing on floating-point error.
            QVERIFY2(qAbs(cap * kTwoPhaseVolts / 1000 - rows.at(i).at(3).toDouble()) <= 0.01 + 1e-9,
                     qPrintable(rows.at(i).join(',')));
            QVERIFY2(qAbs(cap * kThreePhaseVolts / 1000 - rows.at(i).at(4).toDouble()) <= 0.01 + 1e-9,
                     qPrintable(rows.at(i).join(',')));
        }
        // Fourteen distinct densities in the file's order; the power page's combo box is expected
        // to hold this same list.
        QCOMPARE(cableDensities(rows), QStringList({"6", "5", "4", "3.5", "3", "2.5", "2.3", "2.2", "2", "1.8", "1.6",
                                                    "1.5", "1.4", "1.3"}));
    }
};

// No application object is created; these tests call plain functions and build no widgets.
QTEST_APPLESS_MAIN(TestPowerCordCalc)
#include "tst_powercordcalc.moc"
