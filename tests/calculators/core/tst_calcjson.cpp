// The JSON form of each calculation, as the headless driver uses it.

#include "calculators/core/calcjson.h"

#include <QJsonDocument>
#include <QtTest>

class TestCalcJson : public QObject
{
    Q_OBJECT
private slots:
    // Inputs may be JSON numbers or the texts a form holds. In both window rows the width is
    // 5760·4.5/25 = 1036.8, cut to 1036; the empty screenHeight text gives a height of 0. Blend
    // decimals come back as one-decimal strings while counts stay numbers, and an invalid blend
    // returns nothing but valid:false.
    void run_data()
    {
        QTest::addColumn<QString>("calc");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("window")
            << "window"
            << QByteArray(R"({"outputWidth":5760,"outputHeight":1080,"screenWidth":25,"screenHeight":4,)"
                          R"("windowWidth":4.5,"windowHeight":4})")
            << QByteArray(R"({"width":1036,"height":1080,"outputCount":3})");
        QTest::newRow("window, texts as typed")
            << "window"
            << QByteArray(R"({"outputWidth":"5760","outputHeight":"1080","screenWidth":"25","screenHeight":"",)"
                          R"("windowWidth":"4.5","windowHeight":"4"})")
            << QByteArray(R"({"width":1036,"height":0,"outputCount":10})");
        QTest::newRow("blend")
            << "blend" << QByteArray(R"({"screenWidth":15,"screenHeight":4,"projectorWidth":1920,"projectorHeight":1200})")
            << QByteArray(R"({"valid":true,"contentWidth":4500,"contentHeight":1200,"imageWidth":"6.4",)"
                          R"("imageHeight":"4.0","projectors":3,"bandWidth":"2.1","bandRatio":"32.8"})");
        QTest::newRow("blend, no input")
            << "blend" << QByteArray(R"({"screenWidth":15})") << QByteArray(R"({"valid":false})");
        QTest::newRow("power") << "power" << QByteArray(R"({"power":100,"density":2.5,"threePhase":true})")
                               << QByteArray(R"({"current":"198.613","section":"79.4451"})");
        // 90° of a circle of radius 2 is 2π·2/4 ≈ 3.1416, which is expected as 3.14.
        QTest::newRow("arc") << "arc" << QByteArray(R"({"degrees":90,"radius":2})")
                             << QByteArray(R"({"length":3.14})");
        // An unknown calculation name gives an error object that names it, in place of a result.
        QTest::newRow("unknown") << "volume" << QByteArray("{}")
                                 << QByteArray(R"({"error":"unknown calculation: volume"})");
    }
    void run()
    {
        QFETCH(QString, calc);
        QFETCH(QByteArray, input);
        QFETCH(QByteArray, expected);
        // The input goes through QJsonDocument, so a row whose bytes failed to parse would reach
        // runCalculatorJson as an empty object.
        const QJsonObject out = runCalculatorJson(calc, QJsonDocument::fromJson(input).object());
        // QJsonObject equality ignores member order, so the expected text need not follow the
        // output's key order.
        QCOMPARE(out, QJsonDocument::fromJson(expected).object());
    }
};

QTEST_APPLESS_MAIN(TestCalcJson)
#include "tst_calcjson.moc"
