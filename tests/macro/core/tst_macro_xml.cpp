// Console macro XML: the golden export, round trips, hostile and broken
// files, the parse worker and the atomic save.
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"

#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QDateTime kStamp(QDate(2026, 3, 1), QTime(12, 34, 56));

// One text per macro: name|cli|timing then each line as text/info/delay/disabled.
QString summary(const QList<sMacro> &macros)
{
    QStringList out;
    for (const sMacro &m : macros) {
        QString s = QString("%1|%2|%3").arg(m.name).arg(m.cli).arg(m.timing);
        for (const sMacroline &l : m.lines)
            s += QString("|%1/%2/%3/%4").arg(l.text, l.info, LuMacroXml::formatDelay(l.delay)).arg(l.disabled);
        out << s;
    }
    return out.join(" ; ");
}

LuMacroXml::ReadResult readBytes(const QByteArray &bytes, QList<sMacro> *macros)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return LuMacroXml::read(&buffer, "in.xml", [&](const sMacro &m) { macros->append(m); });
}

QByteArray writeBytes(const QList<LuMacro *> &macros, const QString &showfile = "show")
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!LuMacroXml::write(&buffer, macros, showfile, kStamp))
        return QByteArray();
    return buffer.data();
}

// The three macros of the golden file, checked in the order 3, 1, 2.
QList<LuMacro *> goldenMacros(LuMacroManager &manager)
{
    LuMacro *empty = manager.addMacro("空宏", false, false);
    LuMacro *lines = manager.addMacro("Show 开场 & <go> \"1\" 'a'", true, true);
    lines->addLine("Go Executor 1.1", "开场 & < > \" '", -1, false);
    lines->addLine("Label Group 1 \"前排\"", "", 0, false);
    lines->addLine("Fixture 1 Thru 10 At 50", "半亮", 2.5, true);
    lines->addLine("Off Executor 2", "", 0.0000123, false);
    lines->addLine("Go Macro 3", "long", 1234567, false);
    LuMacro *blank = manager.addMacro("", true, true);
    blank->addLine("", "", 0, false);
    manager.checkMacro(blank);
    manager.checkMacro(empty);
    manager.checkMacro(lines);
    return manager.checkedMacros();
}

void importInto(LuMacroManager &manager, const QList<sMacro> &records)
{
    for (const sMacro &r : records) {
        LuMacro *m = manager.addMacro(r.name, r.cli, r.timing);
        for (const sMacroline &l : r.lines)
            m->addLine(l.text, l.info, l.delay, l.disabled);
    }
}

} // namespace

class TstMacroXml : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { registerMacroMetaTypes(); }

    void goldenExport()
    {
        LuMacroManager manager;
        const QByteArray written = writeBytes(goldenMacros(manager));
        QFile golden(MACRO_GOLDEN);
        QVERIFY(golden.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(written), QString::fromUtf8(golden.readAll()));
    }

    void roundTripIsStable()
    {
        LuMacroManager manager;
        const QList<LuMacro *> original = goldenMacros(manager);
        const QByteArray first = writeBytes(original);
        QList<sMacro> records;
        const LuMacroXml::ReadResult result = readBytes(first, &records);
        QVERIFY2(!result.failed, qPrintable(result.message));
        QCOMPARE(result.infoDateTime, QString("2026-03-01T12:34:56"));
        QCOMPARE(summary(records),
                 QString("|1|1|//0/0 ; 空宏|0|0 ; Show 开场 & <go> \"1\" 'a'|1|1"
                         "|Go Executor 1.1/开场 & < > \" '/-1/0|Label Group 1 \"前排\"//0/0"
                         "|Fixture 1 Thru 10 At 50/半亮/2.5/1|Off Executor 2//1.23e-05/0|Go Macro 3/long/1.23457e+06/0"));
        LuMacroManager second;
        importInto(second, records);
        QCOMPARE(writeBytes(second.macros()), first);
    }

    void carriageReturnsSurvive()
    {
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro("cr\rname", true, true);
        macro->addLine("Go", "first\r\nsecond\rthird\r", 0, false);
        macro->addLine("Off", "\r", 0, false);
        const QByteArray first = writeBytes({macro});
        QVERIFY(first.contains("<info>first&#13;\nsecond&#13;third&#13;</info>"));
        QVERIFY(first.contains("<info>&#13;</info>"));
        QVERIFY(!first.contains('\r'));
        QList<sMacro> records;
        QVERIFY(!readBytes(first, &records).failed);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.at(0).name, QString("cr\rname"));
        QCOMPARE(records.at(0).lines.at(0).info, QString("first\r\nsecond\rthird\r"));
        QCOMPARE(records.at(0).lines.at(1).info, QString("\r"));
        LuMacroManager second;
        importInto(second, records);
        QCOMPARE(writeBytes(second.macros()), first);
    }

    void formatsAndNames_data()
    {
        QTest::addColumn<double>("delay");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "0";
        QTest::newRow("go") << -1.0 << "-1";
        QTest::newRow("half") << 1.5 << "1.5";
        QTest::newRow("small") << 0.0000123 << "1.23e-05";
        QTest::newRow("large") << 1234567.0 << "1.23457e+06";
        QTest::newRow("plain") << 123456.0 << "123456";
    }
    void formatsAndNames()
    {
        QFETCH(double, delay);
        QFETCH(QString, text);
        QCOMPARE(LuMacroXml::formatDelay(delay), text);
        QCOMPARE(LuMacroXml::showfileOf("/a/b/show.final.xml"), QString("show"));
        QCOMPARE(LuMacroXml::showfileOf("/a/b/show"), QString("show"));
        QVERIFY(!LuMacroXml::isMacroFileName("b.XML"));
        QVERIFY(!LuMacroXml::isMacroFileName("b.Xml"));
        QVERIFY(LuMacroXml::isMacroFileName("b.xml"));
        QVERIFY(LuMacroXml::isMacroFileName("/a.b/show.final.xml"));
        QVERIFY(!LuMacroXml::isMacroFileName("c.txt"));
        QVERIFY(!LuMacroXml::isMacroFileName("xml"));
    }

    void importCases_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QString>("macros");
        QTest::newRow("root not MA") << QByteArray("<Show><Macro name=\"a\"/></Show>") << 2 << true << "";
        QTest::newRow("MA without macros") << QByteArray("<MA><Info/></MA>") << 0 << false << "";
        QTest::newRow("nested deeper")
            << QByteArray("<MA><G><H><Macro name=\"n\"><Macroline delay=\"1\"><text>t</text></Macroline></Macro></H></G></MA>")
            << 0 << false << "n|1|1|t//1/0";
        QTest::newRow("flags exact")
            << QByteArray("<MA><Macro cli=\"FALSE\" timing=\"1\"/><Macro cli=\"true\"/></MA>")
            << 0 << false << "|0|0 ; |1|1";
        QTest::newRow("delays and disabled")
            << QByteArray("<MA><Macro name=\"d\"><Macroline delay=\"abc\" disabled=\"1\"/>"
                          "<Macroline delay=\"inf\" disabled=\"true\"/><Macroline delay=\"1e400\"/>"
                          "<Macroline delay=\"-nan\"/><Macroline/></Macro></MA>")
            << 0 << false << "d|1|1|//0/0|//0/1|//0/0|//0/0|//0/0";
        QTest::newRow("BOM and processing instruction")
            << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet href=\"a.xsl\"?>\n"
                          "<MA><Macro name=\"中\"/></MA>")
            << 0 << false << "中|1|1";
        QTest::newRow("empty macro keeps its own end")
            << QByteArray("<MA>\n    <Macro index=\"1\" name=\"x\"/>\n    <Macro index=\"2\" name=\"y\">\n"
                          "        <Macroline index=\"0\" delay=\"0\"><text>a</text><info></info></Macroline>\n"
                          "    </Macro>\n</MA>")
            << 0 << false << "x|1|1 ; y|1|1|a//0/0";
        QTest::newRow("only direct children count")
            << QByteArray("<MA><Macro name=\"m\"><text>stray</text><G><Macroline><text>deep</text></Macroline></G>"
                          "<Macroline><x><text>inner</text></x><text>a</text><text>b<i>c</i></text><info>r</info>"
                          "</Macroline></Macro></MA>")
            << 0 << false << "m|1|1|bc/r/0/0";
        QTest::newRow("control characters leave commands")
            << QByteArray("<MA><Macro name=\"c\"><Macroline><text>Go&#10;Off&#13;X&#9;Y</text><info>a&#10;b</info>"
                          "</Macroline></Macro></MA>")
            << 0 << false << "c|1|1|Go Off X Y/a\nb/0/0";
        QTest::newRow("cut inside the second macro")
            << QByteArray("<MA><Macro name=\"one\"><Macroline><text>1</text></Macroline></Macro>"
                          "<Macro name=\"two\"><Macroline><text>2a</text></Macroline><Macroline><text>2b</text>"
                          "</Macroline><Macroline><text>2")
            << 0 << true << "one|1|1|1//0/0 ; two|1|1|2a//0/0|2b//0/0";
        QTest::newRow("malformed after a macro")
            << QByteArray("<MA><Macro name=\"ok\"/><Macro name=\"bad\"></Oops></MA>")
            << 0 << true << "ok|1|1 ; bad|1|1";
        QTest::newRow("empty file") << QByteArray() << 0 << true << "";
        QTest::newRow("entity bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE MA [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                          "<MA><Macro name=\"&h;\"><Macroline><text>&h;</text></Macroline></Macro></MA>")
            << 0 << true << "";
        QTest::newRow("doctype without entities")
            << QByteArray("<!DOCTYPE MA><MA><Macro name=\"p\"/></MA>") << 0 << false << "p|1|1";
    }
    void importCases()
    {
        QFETCH(QByteArray, xml);
        QFETCH(int, code);
        QFETCH(bool, failed);
        QFETCH(QString, macros);
        QList<sMacro> records;
        const LuMacroXml::ReadResult result = readBytes(xml, &records);
        QCOMPARE(result.code, code);
        QCOMPARE(result.failed, failed);
        QCOMPARE(summary(records), macros);
        QCOMPARE(result.macros, records.size());
        if (failed)
            QVERIFY2(result.message.startsWith("in.xml:"), qPrintable(result.message));
    }

    void errorsNameFileLineAndColumn()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("broken.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<MA>\n  <Macro name=\"a\">\n    <Macroline></Wrong>\n</MA>\n");
        file.close();
        QList<sMacro> records;
        const LuMacroXml::ReadResult result =
            LuMacroXml::readFile(path, [&](const sMacro &m) { records.append(m); });
        QVERIFY(result.failed);
        QCOMPARE(result.line, qint64(3));
        QVERIFY2(result.message.startsWith(path + ":3:"), qPrintable(result.message));
        QCOMPARE(records.size(), 1);

        const LuMacroXml::ReadResult missing = LuMacroXml::readFile(dir.filePath("none.xml"), [](const sMacro &) {});
        QCOMPARE(missing.code, int(LuMacroXml::CannotOpen));
        QVERIFY(missing.failed);
        const LuMacroXml::ReadResult folder = LuMacroXml::readFile(dir.path(), [](const sMacro &) {});
        QCOMPARE(folder.code, int(LuMacroXml::CannotOpen));
    }

    void hugeFileIsRefusedUnread()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("huge.xml");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<MA><Macro name=\"a\"/>");
        QVERIFY(file.resize(LuMacroXml::kMaxFileSize + 1)); // sparse: no disk used
        file.close();
        int delivered = 0;
        const LuMacroXml::ReadResult result = LuMacroXml::readFile(path, [&](const sMacro &) { ++delivered; });
        QCOMPARE(result.code, int(LuMacroXml::CannotOpen));
        QVERIFY(result.message.contains("64 MB"));
        QCOMPARE(delivered, 0);
    }

    void parseWorkerDeliversOnTheGuiThreadAndGoes()
    {
        QTemporaryDir dir;
        LuMacroManager manager;
        const QString path = dir.filePath("a.xml");
        QString error;
        QVERIFY2(LuMacroXml::save(path, goldenMacros(manager), kStamp, &error), qPrintable(error));

        QList<sMacro> records;
        QList<QThread *> threads;
        QPointer<LuMacroFileParseThread> worker = new LuMacroFileParseThread(path);
        QThread *workerThread = worker->thread();
        QVERIFY(workerThread != QThread::currentThread());
        connect(worker, &LuMacroFileParseThread::parseMacro, this, [&](const sMacro &m) {
            records.append(m);
            threads.append(QThread::currentThread());
        });
        QSignalSpy complete(worker, &LuMacroFileParseThread::parseComplete);
        QSignalSpy failed(worker, &LuMacroFileParseThread::parseFailed);
        emit worker->requestStartParse();
        QVERIFY(complete.wait(5000));
        QCOMPARE(complete.at(0).at(0).toInt(), 0);
        QCOMPARE(failed.count(), 0);
        QTRY_COMPARE(records.size(), 3);
        for (QThread *t : threads)
            QCOMPARE(t, QThread::currentThread());
        QTRY_VERIFY(worker.isNull());

        QPointer<LuMacroFileParseThread> missing = new LuMacroFileParseThread(dir.filePath("nothing.xml"));
        QSignalSpy missingComplete(missing, &LuMacroFileParseThread::parseComplete);
        QSignalSpy missingFailed(missing, &LuMacroFileParseThread::parseFailed);
        emit missing->requestStartParse();
        QVERIFY(missingComplete.wait(5000));
        QCOMPARE(missingComplete.at(0).at(0).toInt(), 1);
        QCOMPARE(missingFailed.count(), 1);
        QTRY_VERIFY(missing.isNull());
    }

    void saveIsAtomic()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("out.xml");
        LuMacroManager manager;
        const QList<LuMacro *> good = goldenMacros(manager);
        QString error;
        QVERIFY2(LuMacroXml::save(path, good, kStamp, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QCOMPARE(before, writeBytes(good, "out"));

        // A character XML cannot hold fails the export and keeps the old file.
        LuMacro *bad = manager.addMacro("bad", true, true);
        bad->addLine(QString("Go") + QChar(0x1b), "", 0, false);
        error.clear();
        QVERIFY(!LuMacroXml::save(path, {bad}, kStamp, &error));
        QVERIFY(error.startsWith(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList("out.xml"));

        QVERIFY(!LuMacroXml::save(dir.filePath("no/such/dir.xml"), good, kStamp, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstMacroXml)
#include "tst_macro_xml.moc"
