// macro-cli: the round trip through the import and export paths, refused
// files, and a send to the fake console.
#include "tests/macro/fakeconsole.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one macro-cli run. The code stays -1 when the process does not start, runs past the
// timeout or crashes, so a test comparing against 0 or 1 fails in each of those cases.
struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

// Runs macro-cli while this process's event loop keeps the fake console going.
Run runCli(const QStringList &args, const QByteArray &password = QByteArray())
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes to macro-cli through the environment, not the argument list. With the
    // empty default the variable is still set, to empty, which replaces any value inherited from
    // the system environment.
    env.insert("LUMARET_CONSOLE_PASSWORD", QString::fromUtf8(password));
    process.setProcessEnvironment(env);
    process.start(MACRO_CLI, args);
    Run run;
    if (!process.waitForStarted(5000))
        return run;
    // QTest::qWaitFor keeps this process's event loop turning, unlike a blocking waitForFinished,
    // so a FakeConsole living here can accept the connection and answer. After 30 s the child is
    // killed and the run keeps code -1.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 30000)) {
        process.kill();
        process.waitForFinished(5000);
        return run;
    }
    // A crash ends with CrashExit and is mapped to -1, so it can never pass as exit code 0 or 1.
    run.code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, so a comparison with expected content fails
    // instead of aborting.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Input with edge cases: non-ASCII names and text, a CR LF character reference inside info, quotes
// inside text, a disabled line, a negative delay, lines and macros without an index, an empty
// macro with an extra attribute, a very small and a very large delay, and escaped markup
// characters.
const QByteArray kMacros =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<MA xmlns=\"http://schemas.malighting.de/grandma2/xml/MA\" major_vers=\"3\" minor_vers=\"2\" stream_vers=\"2\">"
    "<Info datetime=\"2025-11-02T08:09:10\" showfile=\"x\"/>"
    "<Macro index=\"1\" name=\"开场\"><Macroline index=\"0\" delay=\"0\"><text>Go Executor 1</text><info>第一&#13;&#10;二</info></Macroline>"
    "<Macroline index=\"1\" delay=\"0.3\" disabled=\"true\"><text>Label Group 1 \"前排\"</text><info/></Macroline>"
    "<Macroline delay=\"-1\"><text>Off Executor 1</text></Macroline></Macro>"
    "<Macro name=\"empty\" cli=\"false\"/>"
    "<Macro name=\"delays\" timing=\"false\"><Macroline delay=\"0.0000123\"><text>a &amp; b</text></Macroline>"
    "<Macroline delay=\"1234567\"><text>c</text><info>&lt;d&gt;</info></Macroline></Macro>"
    "</MA>\n";

} // namespace

class TstMacroCli : public QObject
{
    Q_OBJECT
private slots:
    // The first run normalises the input, and running again on that output must reproduce it byte
    // for byte. The expected fragments show the normalisation: showfile takes the output's base
    // name, the index-less "empty" macro gets index 2, delays keep six significant digits
    // (0.0000123 becomes 1.23e-05 and 1234567 becomes 1.23457e+06), an escaped CR stays &#13;
    // while the LF is written as a newline, and quotes in text become &quot;.
    void roundTripIsByteStable()
    {
        QTemporaryDir dir;
        // Two directories let both outputs carry the same name, show.xml, which matches the
        // showfile value expected in the output.
        QVERIFY(QDir(dir.path()).mkpath("a") && QDir(dir.path()).mkpath("b"));
        const QString in = dir.filePath("in.xml");
        QVERIFY(writeFile(in, kMacros));
        const Run first = runCli({"roundtrip", in, dir.filePath("a/show.xml")});
        QCOMPARE(first.code, 0);
        QVERIFY(first.err.isEmpty());
        const Run second = runCli({"roundtrip", dir.filePath("a/show.xml"), dir.filePath("b/show.xml")});
        QCOMPARE(second.code, 0);
        const QByteArray a = readFile(dir.filePath("a/show.xml"));
        QCOMPARE(readFile(dir.filePath("b/show.xml")), a);
        for (const QByteArray &expected :
             {QByteArray("<Info datetime=\"2025-11-02T08:09:10\" showfile=\"show\"/>"),
              QByteArray("<Macro index=\"2\" name=\"empty\" cli=\"false\"/>"),
              QByteArray("<Macroline index=\"1\" delay=\"0.3\" disabled=\"true\">"),
              QByteArray("<Macroline index=\"0\" delay=\"1.23e-05\">"), QByteArray("delay=\"1.23457e+06\""),
              QByteArray("<info>&lt;d&gt;</info>"), QString("<info>第一&#13;\n二</info>").toUtf8(), QString("<text>Label Group 1 &quot;前排&quot;</text>").toUtf8()})
            QVERIFY2(a.contains(expected), expected.constData());
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("where");
        QTest::newRow("malformed") << QByteArray("<MA>\n<Macro name=\"a\">\n</Wrong>\n</MA>") << qint64(0) << ":3:";
        QTest::newRow("not a macro file") << QByteArray("<Show/>") << qint64(0) << ":1:";
        QTest::newRow("entity bomb")
            << QByteArray("<!DOCTYPE MA [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]><MA>&b;</MA>")
            << qint64(0) << ":1:";
        // A positive size makes the test grow the file to that length with resize: 64 * 1024 *
        // 1024 + 1 = 67108865 bytes, one byte over 64 MiB. The expected location is 0:0.
        QTest::newRow("huge") << QByteArray("<MA>") << qint64(64 * 1024 * 1024 + 1) << ":0:0:";
        QTest::newRow("80,000 nested elements")
            << QByteArray("<MA>\n<Macro name=\"a\"><Macroline><text>") + QByteArray("<b>").repeated(80000)
            << qint64(0) << ":2:";
        QByteArray attributes;
        for (int i = 0; i < 100000; ++i)
            attributes += " a" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("100,000 attributes") << "<MA>\n<Macro" + attributes + "/></MA>" << qint64(0) << ":2:1:";
    }
    // Every refused file must end with exit code 1 and exactly one line on stderr, starting with
    // the path and location. No output file may be created, not even a partial one.
    void refusedFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString in = dir.filePath("in.xml");
        QVERIFY(writeFile(in, content));
        if (size > 0)
            QVERIFY(QFile::resize(in, size));
        const Run run = runCli({"roundtrip", in, dir.filePath("out.xml")});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.startsWith((in + where).toUtf8()), run.err.constData());
        QCOMPARE(run.err.count('\n'), 1);
        QVERIFY(!QFile::exists(dir.filePath("out.xml")));
    }

    // Only the first macro is sent, its disabled line included, and its three lines are echoed to
    // stdout. Before them, the console receives a Login line quoting the user and password. The
    // password must never appear in the tool's own output.
    void sendLogsInAndSendsTheFirstMacro()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath("in.xml");
        QVERIFY(writeFile(in, kMacros));
        FakeConsole console;
        console.setAccount("op", "s3cret pw");
        console.setReplySplit(9);
        QVERIFY(console.listen());
        const Run run = runCli({"send", "127.0.0.1", QString::number(console.port()), "op", in}, "s3cret pw");
        QCOMPARE(run.code, 0);
        QCOMPARE(QString::fromUtf8(run.out), QString("Go Executor 1\nLabel Group 1 \"前排\"\nOff Executor 1\n"));
        QVERIFY(!run.out.contains("s3cret") && !run.err.contains("s3cret"));
        // Four lines: the login plus the three lines of the first macro.
        QVERIFY(console.waitForLines(4));
        QCOMPARE(console.lineTexts(), (QList<QByteArray>{"Login \"op\" \"s3cret pw\"", "Go Executor 1",
                                                         QString("Label Group 1 \"前排\"").toUtf8(), "Off Executor 1"}));
        const QList<FakeConsole::Line> lines = console.lines();
        // Times are taken where the lines arrive, so a late first line shortens
        // the gap: only that the 300 ms wait separated them (unpaced lines
        // arrive within a few ms).
        QVERIFY2(lines[2].atMs - lines[1].atMs >= 200, qPrintable(QString::number(lines[2].atMs - lines[1].atMs)));
    }

    void sendFailures_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("message");
        // message is a substring that must appear on stderr for each failure.
        QTest::newRow("wrong password") << "op" << QByteArray("wrong pw") << true << "refused the login";
        QTest::newRow("quote in the user") << "o\"p" << QByteArray("x") << true << "quotes";
        QTest::newRow("nobody listening") << "op" << QByteArray("x") << false << "127.0.0.1:";
    }
    void sendFailures()
    {
        QFETCH(QString, user);
        QFETCH(QByteArray, password);
        QFETCH(bool, listening);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString in = dir.filePath("in.xml");
        QVERIFY(writeFile(in, kMacros));
        FakeConsole console;
        console.setAccount("op", "right");
        quint16 port = 0;
        if (listening) {
            QVERIFY(console.listen());
            port = console.port();
        } else {
            // A port that was free a moment ago: the connection is refused.
            QTcpServer probe;
            // The probe is destroyed when this block ends, so macro-cli connects to a port that
            // nothing is bound to.
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        const Run run = runCli({"send", "127.0.0.1", QString::number(port), user, in}, password);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(message.toUtf8()), run.err.constData());
        // The password must not leak in any row, including the wrong-password case.
        QVERIFY(!run.err.contains(password) && !run.out.contains(password));
        // At most the login line reaches the console: a refused login or a rejected user stops the
        // send before any macro line, and with no listener nothing arrives.
        QVERIFY(console.lines().size() <= 1);
    }
};

// The event loop that runCli's qWaitFor turns comes from this main.
QTEST_GUILESS_MAIN(TstMacroCli)
#include "tst_macrocli.moc"
