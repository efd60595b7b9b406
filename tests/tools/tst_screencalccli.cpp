/*
 * Runs screencalc-cli as a child process, feeding a JSON object on standard input and reading back
 * a JSON object of result fields from standard output. Data-driven cases check single fields of
 * the default calculator, refused input (exit 1, empty stdout, one message on stderr), a plan
 * picture written with --plan, and the other calculators selected with --calc. Every check starts
 * a fresh process through run, so no state carries from one case to the next.
 */
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstScreenCalcCli : public QObject
{
    Q_OBJECT
private slots:
    void results_data();
    void results();
    void badInput_data();
    void badInput();
    void planPicture();
    void otherCalculators_data();
    void otherCalculators();

private:
    // Returns the exit code, or -1 when the process does not start, does not finish within 60 s,
    // or crashes. The whole input is written and then the write channel is closed, so the program
    // sees end of input. out and err are filled only once the process has finished.
    static int run(const QByteArray &input, QByteArray *out, QByteArray *err,
                   const QStringList &args = {})
    {
        QProcess p;
        p.start(QStringLiteral(SCREENCALC_CLI), args);
        if (!p.waitForStarted())
            return -1;
        p.write(input);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return -1;
        *out = p.readAllStandardOutput();
        *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

// Each row names one output field and its expected text. The input "{}" leaves every parameter at
// its default. Results are compared as strings, so these fields must come back as JSON strings.
void TstScreenCalcCli::results_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("defaults points") << QByteArray("{}") << "lineEdit_pts_total" << "3932160";
    QTest::newRow("defaults cords") << QByteArray("{}") << "lineEdit_power" << "24";
    QTest::newRow("defaults area") << QByteArray("{}") << "lineEdit_area" << "60";
    QTest::newRow("defaults racks") << QByteArray("{}") << "lineEdit_21" << "156";
    QTest::newRow("P2.976 plan cards")
        << QByteArray(R"({"comboBox_type":"P2.976"})") << "lineEdit_card" << "4";
    QTest::newRow("P2.976 cards by points")
        << QByteArray(R"({"comboBox_type":"P2.976"})") << "sendCardsByPoints" << "3";
    // Width is given as a string and height as a number, so both forms must be accepted. The
    // expected total, 2787840000, is larger than 2147483647, so the count must not be held in a
    // 32-bit signed int.
    QTest::newRow("150 m wall") << QByteArray(R"({"comboBox_type":"P2.84","lineEdit_w":"150","lineEdit_h":150})")
                                << "lineEdit_pts_total" << "2787840000";
    QTest::newRow("custom 127") << QByteArray(R"({"comboBox_type":"自定义"})") << "lineEdit_pts_w" << "3048";
    QTest::newRow("max width") << QByteArray(R"({"spinBox_MaxWid":3000})") << "lineEdit_SendHei" << "786";
}

void TstScreenCalcCli::results()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, field);
    QByteArray out, err;
    QCOMPARE(run(input, &out, &err), 0);
    // Output that is not a JSON object yields an empty object, whose missing field reads as an
    // empty string and fails the comparison.
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    QTEST(o.value(field).toString(), "value");
}

// Each row's message must equal the whole of stderr once trimmed.
void TstScreenCalcCli::badInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("height 0") << QByteArray(R"({"lineEdit_h":"0"})") << QStringLiteral("输入尺寸不规范，计算会有错误。");
    QTest::newRow("empty capacity") << QByteArray(R"({"comboBox_type":"自定义","lineEdit_custom_SelFS":""})")
                                    << QStringLiteral("输入尺寸不规范，计算会有错误。");
    QTest::newRow("not an object") << QByteArray("[1]") << QStringLiteral("input is not a JSON object");
    // 2 * 1024 * 1024 = 2097152 bytes of spaces, twice the limit named in the message.
    QTest::newRow("too large") << QByteArray(2 * 1024 * 1024, ' ') << QStringLiteral("input larger than 1 MiB");
}

void TstScreenCalcCli::badInput()
{
    QFETCH(QByteArray, input);
    QByteArray out, err;
    // A refusal must print nothing on stdout.
    QCOMPARE(run(input, &out, &err), 1);
    QVERIFY(out.isEmpty());
    QTEST(QString::fromUtf8(err).trimmed(), "message");
}

// --plan-size sets the picture's pixel size exactly, and with default input the treeWidget field
// lists two card labels. The two sampled pixels lie near the bottom edge at different x positions.
void TstScreenCalcCli::planPicture()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plan.png"));
    QByteArray out, err;
    QCOMPARE(run("{}", &out, &err, {QStringLiteral("--plan"), path, QStringLiteral("--plan-size"),
                                     QStringLiteral("2400x1000")}), 0);
    const QJsonArray labels = QJsonDocument::fromJson(out).object().value("treeWidget").toArray();
    QCOMPARE(labels.size(), 2);
    QCOMPARE(labels.at(1).toString(), QStringLiteral("卡2:12X10"));
    const QImage image(path);
    QCOMPARE(image.size(), QSize(2400, 1000));
    QCOMPARE(image.pixelColor(1150, 950), QColor("#110FBA"));
    QCOMPARE(image.pixelColor(2350, 950), QColor("#0665FE"));
}

QTEST_GUILESS_MAIN(TstScreenCalcCli)

void TstScreenCalcCli::otherCalculators_data()
{
    // calc selects the calculator through --calc. field and value name one result and its expected
    // text.
    QTest::addColumn<QString>("calc");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("window") << "window"
                            << QByteArray(R"({"outputWidth":5760,"outputHeight":1080,"screenWidth":25,)"
                                          R"("screenHeight":4,"windowWidth":4.5,"windowHeight":4})")
                            << "width" << "1036";
    QTest::newRow("blend") << "blend"
                           << QByteArray(R"({"screenWidth":15,"screenHeight":4,"projectorWidth":1920,)"
                                         R"("projectorHeight":1200})")
                           << "bandRatio" << "32.8";
    QTest::newRow("power") << "power" << QByteArray(R"({"power":100,"density":2.5,"threePhase":true})")
                           << "section" << "79.4451";
    QTest::newRow("arc") << "arc" << QByteArray(R"({"degrees":90,"radius":2})") << "length" << "3.14";
}

void TstScreenCalcCli::otherCalculators()
{
    QFETCH(QString, calc);
    QFETCH(QByteArray, input);
    QFETCH(QString, field);
    QByteArray out, err;
    QCOMPARE(run(input, &out, &err, {QStringLiteral("--calc"), calc}), 0);
    const QJsonValue v = QJsonDocument::fromJson(out).object().value(field);
    // A numeric result is formatted by QString::number with its default of six significant digits,
    // which is why the power row expects 79.4451. A string result is compared as it stands.
    QTEST(v.isDouble() ? QString::number(v.toDouble()) : v.toString(), "value");

    // An unknown calculator is refused with its reason.
    QCOMPARE(run("{}", &out, &err, {QStringLiteral("--calc"), QStringLiteral("volume")}), 1);
    QCOMPARE(QString::fromUtf8(err).trimmed(), QStringLiteral("unknown calculation: volume"));
}

#include "tst_screencalccli.moc"
