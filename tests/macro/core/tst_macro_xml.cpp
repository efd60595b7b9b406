// Console macro XML: the golden export, round trips, hostile and broken
// files, the parse worker and the atomic save.
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"
#include "tests/support/sanitizer.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>

namespace {

// A fixed timestamp, so every export is reproducible and can be compared with the golden file byte
// for byte.
const QDateTime kStamp(QDate(2026, 3, 1), QTime(12, 34, 56));

// One text per macro: name|cli|timing then each line as text/info/delay/disabled.
QString summary(const QList<sMacro> &macros)
{
    QStringList out;
    for (const sMacro &m : macros) {
        // Booleans come out as 1 or 0, a line's fields are joined with '/', and delays go through
        // formatDelay. An unnamed macro with one empty line therefore reads "|1|1|//0/0".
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
    // The buffer is named "in.xml", so error messages begin "in.xml:". Macros are appended as they
    // are delivered, so those before a fault stay in the list.
    return LuMacroXml::read(&buffer, "in.xml", [&](const sMacro &m) { macros->append(m); });
}

QByteArray writeBytes(const QList<LuMacro *> &macros, const QString &showfile = "show")
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // An empty result means that write refused the macros.
    if (!LuMacroXml::write(&buffer, macros, showfile, kStamp))
        return QByteArray();
    return buffer.data();
}

// The three macros of the golden file, checked in the order 3, 1, 2.
QList<LuMacro *> goldenMacros(LuMacroManager &manager)
{
    // Names, texts and infos mix XML special characters, both kinds of quote and Chinese. The
    // delays -1, 0, 2.5, 0.0000123 and 1234567 exercise formatDelay.
    LuMacro *empty = manager.addMacro("空宏", false, false);
    LuMacro *lines = manager.addMacro("Show 开场 & <go> \"1\" 'a'", true, true);
    lines->addLine("Go Executor 1.1", "开场 & < > \" '", -1, false);
    lines->addLine("Label Group 1 \"前排\"", "", 0, false);
    lines->addLine("Fixture 1 Thru 10 At 50", "半亮", 2.5, true);
    lines->addLine("Off Executor 2", "", 0.0000123, false);
    lines->addLine("Go Macro 3", "long", 1234567, false);
    LuMacro *blank = manager.addMacro("", true, true);
    blank->addLine("", "", 0, false);
    // Checking in the order blank, empty, lines makes checkedMacros return them in that order, so
    // the export follows check order, not creation order. That is why the round trip's summary
    // starts with the unnamed macro.
    manager.checkMacro(blank);
    manager.checkMacro(empty);
    manager.checkMacro(lines);
    return manager.checkedMacros();
}

// A file as the program writes it, of at least size bytes.
QByteArray ordinaryFile(int size)
{
    LuMacroManager manager;
    QList<LuMacro *> macros;
    QByteArray bytes;
    // Each pass adds 200 macros of 10 lines to the list and rewrites all of it. The result is
    // therefore at least size bytes and at most about one batch more, and the line texts repeat
    // across batches because they use i.
    while (bytes.size() < size) {
        for (int i = 0; i < 200; ++i) {
            LuMacro *macro = manager.addMacro(QString("Show %1").arg(macros.size()), true, true);
            for (int l = 0; l < 10; ++l)
                macro->addLine(QString("Go Executor %1.%2").arg(i).arg(l), QString("cue %1").arg(l), 0.5 * l, l == 3);
            macros.append(macro);
        }
        bytes = writeBytes(macros);
    }
    return bytes;
}

// count attributes of distinct names.
QByteArray attributes(int count)
{
    QByteArray out;
    // The names a0, a1, … are distinct, so only the number of attributes can make a file fail.
    for (int i = 0; i < count; ++i)
        out += " a" + QByteArray::number(i) + "=\"1\"";
    return out;
}

// Fastest of three reads, in milliseconds: the least disturbed by a loaded machine.
double readMs(const QByteArray &bytes, LuMacroXml::ReadResult *result, int *delivered)
{
    QList<qint64> times;
    // Each run uses a fresh buffer and resets delivered. result and delivered hold the last run's
    // outcome, while the returned time is the fastest run, converted from nanoseconds.
    for (int run = 0; run < 3; ++run) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        *delivered = 0;
        QElapsedTimer timer;
        timer.start();
        *result = LuMacroXml::read(&buffer, "in.xml", [&](const sMacro &) { ++*delivered; });
        times.append(timer.nsecsElapsed());
    }
    return *std::min_element(times.begin(), times.end()) / 1e6;
}

QByteArray padded(QByteArray bytes, int size)
{
    // Pads with spaces so a hostile file is compared with an ordinary file of the same length.
    if (bytes.size() < size)
        bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

QByteArray repeated(const QByteArray &piece, int count)
{
    QByteArray out;
    // Reserving once keeps the loop from regrowing the array.
    out.reserve(piece.size() * count);
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

void importInto(LuMacroManager &manager, const QList<sMacro> &records)
{
    // Rebuilds the read records as live macros in the same order, so exporting them again can be
    // compared with the first export.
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
    // Called before any slot, so the macro meta types are registered ahead of the worker's queued
    // sMacro signals and the spies.
    void initTestCase() { registerMacroMetaTypes(); }

    void goldenExport()
    {
        LuMacroManager manager;
        const QByteArray written = writeBytes(goldenMacros(manager));
        // MACRO_GOLDEN is the golden file's path, given by the build. Comparing as QString makes a
        // mismatch print as readable text.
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
        // The timestamp comes back as ISO text without a zone.
        QCOMPARE(result.infoDateTime, QString("2026-03-01T12:34:56"));
        // formatDelay keeps six significant digits, so 1234567 is written as "1.23457e+06" and
        // read back as 1234570. The second export formats that value to the same text, which is
        // why the bytes still match.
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
        // XML readers turn raw CR and CRLF in text into LF. Writing CR as &#13; keeps it through
        // the read, for the name attribute as well as the info, and no raw CR appears anywhere in
        // the output.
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
        // In every row formatDelay matches %g with six significant digits: 123456 stays plain,
        // while 1234567 switches to exponent form.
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
        // showfileOf drops the directory and everything from the first dot of the file name, so
        // "show.final.xml" gives "show". These checks do not use the row, so they repeat for every
        // row.
        QCOMPARE(LuMacroXml::showfileOf("/a/b/show.final.xml"), QString("show"));
        QCOMPARE(LuMacroXml::showfileOf("/a/b/show"), QString("show"));
        // The ".xml" suffix is matched case-sensitively and needs its dot, so "xml" alone fails.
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
        // Only an MA root is accepted. Another root fails with code 2 and delivers nothing, while
        // the other failures below keep code 0.
        QTest::newRow("root not MA") << QByteArray("<Show><Macro name=\"a\"/></Show>") << 2 << true << "";
        QTest::newRow("MA without macros") << QByteArray("<MA><Info/></MA>") << 0 << false << "";
        // Macro elements count at any depth under MA.
        QTest::newRow("nested deeper")
            << QByteArray("<MA><G><H><Macro name=\"n\"><Macroline delay=\"1\"><text>t</text></Macroline></Macro></H></G></MA>")
            << 0 << false << "n|1|1|t//1/0";
        // Only the exact text "true" turns a flag on, and a missing attribute means on.
        // cli="FALSE" and timing="1" both give 0, while the second macro has no timing attribute
        // and so gets 1.
        QTest::newRow("flags exact")
            << QByteArray("<MA><Macro cli=\"FALSE\" timing=\"1\"/><Macro cli=\"true\"/></MA>")
            << 0 << false << "|0|0 ; |1|1";
        // Any delay that is not a finite number, from "abc" to "inf", "1e400" and "-nan", reads as
        // 0. disabled also needs "true", so "1" stays off.
        QTest::newRow("delays and disabled")
            << QByteArray("<MA><Macro name=\"d\"><Macroline delay=\"abc\" disabled=\"1\"/>"
                          "<Macroline delay=\"inf\" disabled=\"true\"/><Macroline delay=\"1e400\"/>"
                          "<Macroline delay=\"-nan\"/><Macroline/></Macro></MA>")
            << 0 << false << "d|1|1|//0/0|//0/1|//0/0|//0/0|//0/0";
        QTest::newRow("BOM and processing instruction")
            << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet href=\"a.xsl\"?>\n"
                          "<MA><Macro name=\"中\"/></MA>")
            << 0 << false << "中|1|1";
        // A self-closed Macro must not take the following macro's lines: x has none and y keeps
        // its one line.
        QTest::newRow("empty macro keeps its own end")
            << QByteArray("<MA>\n    <Macro index=\"1\" name=\"x\"/>\n    <Macro index=\"2\" name=\"y\">\n"
                          "        <Macroline index=\"0\" delay=\"0\"><text>a</text><info></info></Macroline>\n"
                          "    </Macro>\n</MA>")
            << 0 << false << "x|1|1 ; y|1|1|a//0/0";
        // Only text and info directly under a Macroline count, and the last text wins with its
        // inner element's text included, so "a" is replaced by "b" plus "c". Text straight under
        // Macro and a Macroline nested in G are ignored.
        QTest::newRow("only direct children count")
            << QByteArray("<MA><Macro name=\"m\"><text>stray</text><G><Macroline><text>deep</text></Macroline></G>"
                          "<Macroline><x><text>inner</text></x><text>a</text><text>b<i>c</i></text><info>r</info>"
                          "</Macroline></Macro></MA>")
            << 0 << false << "m|1|1|bc/r/0/0";
        // Line feed, CR and tab in a command text become spaces, while info keeps its line feed.
        QTest::newRow("control characters leave commands")
            << QByteArray("<MA><Macro name=\"c\"><Macroline><text>Go&#10;Off&#13;X&#9;Y</text><info>a&#10;b</info>"
                          "</Macroline></Macro></MA>")
            << 0 << false << "c|1|1|Go Off X Y/a\nb/0/0";
        QTest::newRow("cut inside the second macro")
            << QByteArray("<MA><Macro name=\"one\"><Macroline><text>1</text></Macroline></Macro>"
                          "<Macro name=\"two\"><Macroline><text>2a</text></Macroline><Macroline><text>2b</text>"
                          "</Macroline><Macroline><text>2")
            << 0 << true << "one|1|1|1//0/0 ; two|1|1|2a//0/0|2b//0/0";
        // The macro whose end tag is wrong is still delivered before the read fails.
        QTest::newRow("malformed after a macro")
            << QByteArray("<MA><Macro name=\"ok\"/><Macro name=\"bad\"></Oops></MA>")
            << 0 << true << "ok|1|1 ; bad|1|1";
        QTest::newRow("empty file") << QByteArray() << 0 << true << "";
        // Each entity repeats the previous one ten times, so h would expand to 10^8 characters.
        // The file is refused with nothing delivered.
        QTest::newRow("entity bomb")
            << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE MA [<!ENTITY a \"aaaaaaaaaa\">"
                          "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                          "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                          "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">"
                          "<!ENTITY h \"&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;\">]>"
                          "<MA><Macro name=\"&h;\"><Macroline><text>&h;</text></Macroline></Macro></MA>")
            << 0 << true << "";
        // A document type that declares nothing is read normally.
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
        // result.macros counts the delivered macros even when a read fails, and a failure message
        // begins with the file name.
        QCOMPARE(result.macros, records.size());
        if (failed)
            QVERIFY2(result.message.startsWith("in.xml:"), qPrintable(result.message));
    }

    // Files no console writes are refused with the place of the fault, before
    // the reader spends more than linear time (or stack) on them; what came
    // before the fault is kept as for any broken file.
    void limits_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("macros");
        const QByteArray head("<MA>\n<Macro name=\"ok\"/>\n<Macro name=\"m\"><Macroline><text>a</text></Macroline>\n");
        QTest::newRow("80,000 elements nested in a text")
            << head + "<Macroline><text>" + repeated("<b>", 80000) << "in.xml:4:" << "nested deeper than 64"
            << "ok|1|1 ; m|1|1|a//0/0";
        // MA, 63 a and b make 65 levels, one past the limit. The accepted document below has MA,
        // 62 a and Macro, exactly 64.
        QTest::newRow("65 levels")
            << QByteArray("<MA>") + repeated("<a>", 63) + "<b>" + repeated("</a>", 63) + "</MA>"
            << "in.xml:1:" << "nested deeper than 64" << "";
        QTest::newRow("100,000 attributes in one start tag")
            << head + "\n<Macro" + attributes(100000) + "/></MA>" << "in.xml:5:1:" << "more than 32 attributes"
            << "ok|1|1 ; m|1|1|a//0/0";
        QTest::newRow("a start tag of 70 kB")
            << head + "<Macro name=\"" + QByteArray(70 * 1024, 'x') + "\"/></MA>" << "in.xml:4:1:" << "longer than 65536 bytes"
            << "ok|1|1 ; m|1|1|a//0/0";
        QTest::newRow("a comment of 70 kB")
            << head + "<!--" + QByteArray(70 * 1024, 'c') + "--></MA>" << "in.xml:4:1:" << "a comment longer than"
            << "ok|1|1 ; m|1|1|a//0/0";
        // The reference starts at column 20: "<Macro name=\"r\"/>" fills 17 columns and two spaces
        // follow.
        QTest::newRow("a reference of 70 kB")
            << QByteArray("<MA>\n<Macro name=\"r\"/>  &#") + QByteArray(70 * 1024, '0') + "65;</MA>" << "in.xml:2:20:"
            << "a reference longer than" << "r|1|1";
        QTest::newRow("a document type with declarations")
            << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE MA [<!ATTLIST Macro a CDATA 'x'>]><MA/>") << "in.xml:2:1:"
            << "declarations of its own" << "";
        const QString wide = QString("<MA><Macro name=\"u\"/>\n<Macro") + QString::fromLatin1(attributes(40)) + "/></MA>";
        QTest::newRow("UTF-16 attributes")
            << QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(wide.utf16()), wide.size() * 2)
            << "in.xml:2:1:" << "more than 32 attributes" << "u|1|1";
    }
    void limits()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QString, where);
        QFETCH(QString, reason);
        QFETCH(QString, macros);
        QList<sMacro> records;
        const LuMacroXml::ReadResult result = readBytes(xml, &records);
        QVERIFY(result.failed);
        QVERIFY2(result.message.startsWith(where), qPrintable(result.message));
        QVERIFY2(result.message.contains(reason), qPrintable(result.message));
        QCOMPARE(summary(records), macros);
        // Within the limits the same shapes are read.
        QList<sMacro> inside;
        // name plus 31 others makes 32 attributes, the most allowed, at depth 64, also the most
        // allowed. Every row checks that this document is read.
        const QByteArray ok = "<MA>" + repeated("<a>", 62) + "<Macro name=\"n\"" + attributes(31) + "/>"
                              + repeated("</a>", 62) + "</MA>";
        QVERIFY(!readBytes(ok, &inside).failed);
        QCOMPARE(summary(inside), QString("n|1|1"));
    }

    // Any file is read or refused in about the time an ordinary file of the
    // same size takes (the reference is measured here, on this machine).
    void hostileFilesTakeLinearTime_data()
    {
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<bool>("refused");
        // Each hostile file is about 2 MiB. Rows marked true must be refused, and the others read
        // in full.
        const int size = 2 * 1024 * 1024;
        QTest::newRow("100,000 attributes")
            << padded("<MA><Macro" + attributes(100000) + "/></MA>", size) << true;
        QTest::newRow("one long attribute")
            << padded("<MA><Macro name=\"" + QByteArray(size, 'x') + "\"/></MA>", size) << true;
        QTest::newRow("80,000 nested elements")
            << padded("<MA><Macro><Macroline><text>" + repeated("<b>", 80000), size) << true;
        QTest::newRow("long document type")
            << padded("<!DOCTYPE MA SYSTEM \"" + QByteArray(size, 'x') + "\"><MA/>", size) << true;
        QTest::newRow("one long text")
            << "<MA><Macro><Macroline><text>" + QByteArray(size, 'x') + "</text></Macroline></Macro></MA>" << false;
        QTest::newRow("one long comment") << "<MA><!--" + QByteArray(size, 'x') + "--></MA>" << true;
        QTest::newRow("one long CDATA section")
            << "<MA><Macro><Macroline><text><![CDATA[" + QByteArray(size, 'x') + "]]></text></Macroline></Macro></MA>"
            << true;
        QTest::newRow("one long processing instruction") << "<MA><?pi " + QByteArray(size, 'x') + "?></MA>" << true;
        QTest::newRow("one long character reference") << "<MA>&#" + QByteArray(size, '0') + "65;</MA>" << true;
        // Each comment of 60 KiB plus its markers stays below the 65536-byte bound, and 34 of them
        // add up to about 2 MiB. Many long comments are therefore read, not refused.
        QTest::newRow("comments of 60 kB")
            << "<MA>" + repeated("<!--" + QByteArray(60 * 1024, 'c') + "-->", 34) + "</MA>" << false;
        QTest::newRow("32 attributes on every element")
            << "<MA>" + repeated("<Macro" + attributes(32) + "/>", size / (attributes(32).size() + 8)) + "</MA>"
            << false;
        // Prefixes declared on every level and used on every element.
        QByteArray deep = "<MA>";
        // Builds 60 levels, each with 30 unused prefixes plus its own. With MA and the leaf that
        // makes 62 levels, and each leaf's 30 attributes use p0, declared at the outermost level,
        // which keeps the file inside the 64-level and 32-attribute limits.
        for (int d = 0; d < 60; ++d) {
            deep += "<p" + QByteArray::number(d) + ":g";
            for (int i = 0; i < 30; ++i)
                deep += " xmlns:n" + QByteArray::number(d * 100 + i) + "=\"u\"";
            deep += " xmlns:p" + QByteArray::number(d) + "=\"q\">";
        }
        QByteArray leaf = "<p0:Macro";
        for (int i = 0; i < 30; ++i)
            leaf += " p0:a" + QByteArray::number(i) + "=\"\"";
        leaf += "/>";
        deep += repeated(leaf, (size - deep.size()) / leaf.size());
        for (int d = 59; d >= 0; --d)
            deep += "</p" + QByteArray::number(d) + ":g>";
        QTest::newRow("namespace declarations on 60 levels") << deep + "</MA>" << false;
    }
    void hostileFilesTakeLinearTime()
    {
        QFETCH(QByteArray, xml);
        QFETCH(bool, refused);
        LuMacroXml::ReadResult result;
        int delivered = 0;
        // The reference file is built to at least this row's size, and its time is scaled to this
        // file's length.
        const QByteArray ordinary = ordinaryFile(xml.size());
#ifdef LUMARET_UNDER_SANITIZER
        // The sanitizer's allocator copies and maps every large block afresh,
        // which the long texts pay for much more than the reference; a read
        // that scans its input again and again is still far beyond this.
        const double slack = 8;
#else
        const double slack = 3;
#endif
        // A busy machine (memory handed out slowly, most of all for one long
        // text) can slow one side for a while: up to three tries. A file that
        // takes more than linear time is over the bound in every one.
        double reference = 0;
        double ms = 0;
        // The first attempt always runs, and another runs only while the hostile read takes more
        // than slack times the reference, three attempts at most. Both sides are measured again
        // each time, and the check after the loop uses the last attempt.
        for (int attempt = 0; attempt < 3 && (attempt == 0 || ms > slack * reference); ++attempt) {
            // Per byte of this file: the ordinary one is a little larger.
            reference = readMs(ordinary, &result, &delivered) * xml.size() / ordinary.size();
            QVERIFY2(!result.failed, qPrintable(result.message));
            // The reference must be a clean read of many macros; otherwise the bound would mean
            // nothing.
            QVERIFY(delivered > 1000);
            ms = readMs(xml, &result, &delivered);
            QCOMPARE(result.failed, refused);
        }
        // Logs the times and their ratio for every row, whether it passes or not.
        qInfo("%s: %d bytes in %.1f ms, an ordinary file of that size in %.1f ms (x%.2f)", QTest::currentDataTag(),
              int(xml.size()), ms, reference, ms / reference);
        QVERIFY2(ms <= slack * reference, qPrintable(QString("%1 ms against %2 ms").arg(ms).arg(reference)));
    }

    void stopEndsTheReadBetweenTokens()
    {
        const QByteArray bytes = ordinaryFile(256 * 1024);
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        std::atomic<bool> stop{false};
        int delivered = 0;
        // The callback sets stop after the first macro. Since the flag is checked between tokens,
        // exactly one macro arrives, and stopping early is not a failure.
        const LuMacroXml::ReadResult result = LuMacroXml::read(&buffer, "in.xml", [&](const sMacro &) {
            ++delivered;
            stop = true;
        }, &stop);
        QVERIFY(!result.failed);
        QCOMPARE(delivered, 1);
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
        // A missing file and a directory both give CannotOpen.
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
        // The file is one byte over kMaxFileSize, so it is refused by size: no macro arrives even
        // though a valid one begins the file.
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
        // save writes the golden macros to disk for the worker to parse.
        QVERIFY2(LuMacroXml::save(path, goldenMacros(manager), kStamp, &error), qPrintable(error));

        QList<sMacro> records;
        QList<QThread *> threads;
        // The worker has a thread of its own from construction. parseMacro still reaches the
        // lambda on the test's thread, as threads shows below.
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
        // 0 means success. The missing file below gives 1 along with one parseFailed.
        QCOMPARE(complete.at(0).at(0).toInt(), 0);
        QCOMPARE(failed.count(), 0);
        // Records may still be queued when parseComplete is seen, hence the retrying compare.
        QTRY_COMPARE(records.size(), 3);
        for (QThread *t : threads)
            QCOMPARE(t, QThread::currentThread());
        // The worker deletes itself after finishing, which the QPointer shows by becoming null.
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
        // The showfile in the saved file is taken from the path, "out" here.
        QCOMPARE(before, writeBytes(good, "out"));

        // A character XML cannot hold fails the export and keeps the old file.
        LuMacro *bad = manager.addMacro("bad", true, true);
        // ESC (0x1b) is not allowed in XML 1.0 text, so this save must fail.
        bad->addLine(QString("Go") + QChar(0x1b), "", 0, false);
        error.clear();
        QVERIFY(!LuMacroXml::save(path, {bad}, kStamp, &error));
        QVERIFY(error.startsWith(path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // The failed save leaves no temporary or partial file beside the old one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList("out.xml"));

        // A path in a missing directory fails and sets an error message.
        QVERIFY(!LuMacroXml::save(dir.filePath("no/such/dir.xml"), good, kStamp, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TstMacroXml)
#include "tst_macro_xml.moc"
