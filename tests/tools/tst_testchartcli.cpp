// testchart-cli: parameters from JSON reach the chart, the file format follows
// the suffix, and bad input ends with exit 1 and a reason.
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one testchart-cli run. code stays -1 when the process does not start, is killed after
// the timeout, or crashes.
struct Run
{
    int code = -1;
    QByteArray err;
};

// The JSON parameters go on stdin, and closing the write channel marks their end. A process still
// running after 60 s is killed and reported as -1.
Run runCli(const QStringList &args, const QByteArray &input)
{
    QProcess process;
    process.start(TESTCHART_CLI, args);
    Run run;
    if (!process.waitForStarted(5000))
        return run;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = process.readAllStandardError();
    return run;
}

} // namespace

class TestTestChartCli : public QObject
{
    Q_OBJECT
private slots:
    void rendersParameters_data();
    void rendersParameters();
    void refusesBadInput_data();
    void refusesBadInput();

private:
    // One directory is shared by every row. Render rows use distinct file names, while refusal
    // rows all reuse refused.png, which no refused run may create.
    QTemporaryDir m_dir;
};

// format is what QImageReader detects from the file's content, so it shows that the suffix chose
// the encoder and that a name without a suffix, "d", still gives PNG. expected is the colour of
// the pixel at point at.
void TestTestChartCli::rendersParameters_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("expected");

    QTest::newRow("defaults") << QByteArray("{}") << "a.png" << QByteArray("png") << QSize(1920, 1080)
                              << QPoint(60, 60) << QColor(223, 120, 45);
    QTest::newRow("checkerboard bmp")
        << QByteArray(R"({"fillMode":1,"oddColor":"#102030"})") << "b.bmp" << QByteArray("bmp")
        << QSize(1920, 1080) << QPoint(60, 60) << QColor(0x10, 0x20, 0x30);
    // With numbers, the diagonal, circle and logo all turned off, the pixel at (120, 90) shows
    // only the colour-mode fill.
    QTest::newRow("small colour mode")
        << QByteArray(R"({"width":320,"height":180,"rows":3,"columns":4,"fillMode":0,"brightness":100,)"
                      R"("showNumber":false,"diagonalVisible":false,"circleVisible":false,"logoVisible":false})")
        << "c.png" << QByteArray("png") << QSize(320, 180) << QPoint(120, 90) << QColor(114, 255, 126);
    QTest::newRow("no suffix is png") << QByteArray(R"({"fillMode":2,"solidColor":"#00ff00"})") << "d"
                                      << QByteArray("png") << QSize(1920, 1080) << QPoint(60, 60)
                                      << QColor(0, 255, 0);
}

void TestTestChartCli::rendersParameters()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QFETCH(QColor, expected);
    QVERIFY(m_dir.isValid());
    const QString path = m_dir.filePath(name);
    const Run run = runCli({"--out", path}, json);
    QVERIFY2(run.code == 0, run.err.constData());
    QImageReader reader(path);
    // The check is on the detected content, not on the name, so a PNG written under a .bmp name
    // would fail.
    QCOMPARE(reader.format(), format);
    const QImage img = reader.read();
    QCOMPARE(img.size(), size);
    // QColor::rgb() reports alpha as opaque, so only the red, green and blue channels are
    // compared.
    QCOMPARE(img.pixelColor(at).rgb(), expected.rgb());
}

// reason is a substring that must appear on stderr. The rows cover bad syntax, a wrong top-level
// type, a misspelt key, wrong value types (a string for a number, a fraction for a count, a
// non-colour inside a list) and a logo path that does not exist.
void TestTestChartCli::refusesBadInput_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("reason");
    QTest::newRow("not json") << QByteArray("{width") << QByteArray("not one JSON object");
    QTest::newRow("array") << QByteArray("[1]") << QByteArray("not one JSON object");
    QTest::newRow("unknown key") << QByteArray(R"({"widht":5})") << QByteArray("unknown parameter \"widht\"");
    QTest::newRow("text for number") << QByteArray(R"({"width":"5"})") << QByteArray("bad value for \"width\"");
    QTest::newRow("fraction") << QByteArray(R"({"rows":2.5})") << QByteArray("bad value for \"rows\"");
    QTest::newRow("bad colour") << QByteArray(R"({"lineColor":"#zz"})") << QByteArray("bad value for \"lineColor\"");
    QTest::newRow("bad list") << QByteArray(R"({"gradientColors":["#fff",3]})")
                              << QByteArray("bad value for \"gradientColors\"");
    QTest::newRow("missing logo") << QByteArray(R"({"logo":"/nonexistent/logo.png"})")
                                  << QByteArray("bad value for \"logo\"");
    // 60000 x 40000 is 2.4 billion pixels. Both this and a zero width end with the same "no chart"
    // reason.
    QTest::newRow("too large") << QByteArray(R"({"width":60000,"height":40000})") << QByteArray("no chart");
    QTest::newRow("zero width") << QByteArray(R"({"width":0})") << QByteArray("no chart");
    // 2 << 20 = 2097152 bytes of spaces, which must be refused before any JSON is parsed.
    QTest::newRow("oversized input") << QByteArray(2 << 20, ' ') << QByteArray("input larger than");
}

void TestTestChartCli::refusesBadInput()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, reason);
    const QString path = m_dir.filePath(QStringLiteral("refused.png"));
    const Run run = runCli({"--out", path}, json);
    QCOMPARE(run.code, 1);
    QVERIFY2(run.err.contains(reason), run.err.constData());
    // A refused run must leave no file at the output path, not even an empty one.
    QVERIFY(!QFile::exists(path));
}

QTEST_GUILESS_MAIN(TestTestChartCli)
#include "tst_testchartcli.moc"
