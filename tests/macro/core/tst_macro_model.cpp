// Macro model, manager and the compiled-in keyword table.
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "src/lumaretresources.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Each slot builds its own LuMacroManager on the stack, so no macro, check or active state carries
// over from one slot to the next; macros made through the manager are checked below to be its
// children.
class TstMacroModel : public QObject
{
    Q_OBJECT
private slots:
    // Runs once before all slots, so resource and meta-type set-up is in place before keywordTable
    // opens the keyword resource and before any spy records a macro signal.
    void initTestCase() { lumaretInitResources(); registerMacroMetaTypes(); }

    // A new macro has an empty name, cli and timing on, no selection, no lines and the manager as
    // QObject parent. Setters emit only on a real change: the second setName("a") is silent, and
    // setCli(true) on the default true emits nothing, so only setCli(false) is counted.
    void newMacroDefaultsAndSetters()
    {
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro();
        QCOMPARE(macro->name(), QString());
        QVERIFY(macro->cli() && macro->timing() && !macro->isSelected());
        QCOMPARE(macro->lineCount(), 0);
        QCOMPARE(macro->parent(), &manager);

        QSignalSpy names(macro, &LuMacro::nameChanged);
        macro->setName("a");
        macro->setName("a");
        QCOMPARE(names.count(), 1);
        QSignalSpy cli(macro, &LuMacro::cliChanged);
        macro->setCli(true);
        macro->setCli(false);
        QCOMPARE(cli.count(), 1);
    }

    // Rows pin how setDelay decides that a value changed. From 1.0 a step of 1e-13 is no change
    // but 1e-9 is, while from 0 even 1e-300 is a change, so the tolerance is not a fixed absolute
    // width. The last row moves -1 to 0.
    void delayFuzzyCompare_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("emits");
        QTest::newRow("0 to 0") << 0.0 << 0.0 << false;
        QTest::newRow("0 to tiny") << 0.0 << 1e-300 << true;
        QTest::newRow("same") << 2.5 << 2.5 << false;
        QTest::newRow("within 1e-12") << 1.0 << 1.0 + 1e-13 << false;
        QTest::newRow("beyond 1e-12") << 1.0 << 1.0 + 1e-9 << true;
        QTest::newRow("go to follow") << -1.0 << 0.0 << true;
    }
    void delayFuzzyCompare()
    {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, emits);
        LuMacroManager manager;
        // The line is created with the row's from delay, and the spy is attached afterwards, so
        // only the step to the row's to value is counted.
        LuMacroline *line = manager.addMacro()->addLine(QString(), QString(), from, false);
        QSignalSpy spy(line, &LuMacroline::delayChanged);
        line->setDelay(to);
        QCOMPARE(spy.count(), emits ? 1 : 0);
    }

    // Values are taken only in the JSON type they belong to: a string delay "2" reads as 0 and a
    // numeric disabled of 1 stays false. Missing keys fall back to empty text, 0 and false.
    void lineJson_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("delay");
        QTest::addColumn<bool>("disabled");
        QTest::newRow("text only") << QByteArray(R"({"text":"Go Executor 1"})") << "Go Executor 1" << 0.0 << false;
        QTest::newRow("string delay") << QByteArray(R"({"delay":"2"})") << "" << 0.0 << false;
        QTest::newRow("number disabled") << QByteArray(R"({"disabled":1})") << "" << 0.0 << false;
        QTest::newRow("all") << QByteArray(R"({"text":"x","info":"i","delay":-1,"disabled":true})") << "x" << -1.0 << true;
    }
    void lineJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(double, delay);
        QFETCH(bool, disabled);
        LuMacroManager manager;
        LuMacroline *line = manager.addMacro()->addLine(QJsonDocument::fromJson(json).object());
        QCOMPARE(line->text(), text);
        QCOMPARE(line->delay(), delay);
        QCOMPARE(line->isDisabled(), disabled);
        const QJsonObject out = line->toJson();
        // toJson writes all four keys even for an input with one. QJsonObject keeps its keys
        // sorted, hence the alphabetical list, and the type checks show that delay is a number and
        // disabled a bool whatever the input held.
        QCOMPARE(out.keys(), QStringList({"delay", "disabled", "info", "text"}));
        QVERIFY(out.value("delay").isDouble());
        QVERIFY(out.value("disabled").isBool());
    }

    void insertAndRemoveLines()
    {
        LuMacroManager manager;
        LuMacro *macro = manager.addMacro();
        for (int i = 0; i < 3; ++i)
            macro->addLine(QString::number(i), QString(), 0, false);
        QSignalSpy added(macro, &LuMacro::macrolineAdded);
        // insertLine clamps its index. With three lines, -5 inserts at 0, and 10 lands after the
        // last line, which after the front insert is index 4. The signal's second argument is the
        // index used, and lineAt gives nullptr outside 0..count-1.
        LuMacroline *front = macro->insertLine(-5);
        LuMacroline *back = macro->insertLine(10);
        QCOMPARE(added.at(0).at(1).toInt(), 0);
        QCOMPARE(added.at(1).at(1).toInt(), 4);
        QCOMPARE(macro->lineAt(0), front);
        QCOMPARE(macro->lineAt(4), back);
        QCOMPARE(macro->lineAt(5), nullptr);
        QCOMPARE(macro->lineAt(-1), nullptr);

        LuMacro *other = manager.addMacro();
        LuMacroline *foreign = other->addLine();
        QSignalSpy removed(macro, &LuMacro::macrolineRemoved);
        // Removing a line that belongs to another macro is ignored: no signal is emitted and the
        // owner keeps the line.
        macro->removeLine(foreign);
        QCOMPARE(removed.count(), 0);
        QCOMPARE(other->lineCount(), 1);

        // Receivers still read the line while the removal is announced.
        QString seen;
        connect(macro, &LuMacro::macrolineRemoved, this,
                [&](LuMacroline *line, int) { seen = line->text(); });
        // After the two inserts the order is front, "0", "1", "2", back, so index 2 holds "1". The
        // lambda reads its text during the signal, and the count drops from 5 to 4.
        macro->removeLine(macro->lineAt(2));
        QCOMPARE(seen, QString("1"));
        QCOMPARE(removed.at(0).at(1).toInt(), 2);
        QCOMPARE(macro->lineCount(), 4);
    }

    void removeOrderAndCheckedOrder()
    {
        LuMacroManager manager;
        QList<LuMacro *> m;
        for (int i = 0; i < 5; ++i)
            m.append(manager.addMacro(QString::number(i), true, true));
        manager.checkMacro(m[2]);
        manager.checkMacro(m[0]);
        manager.checkMacro(m[1]);
        // checkedMacros keeps the order of checking (2, 0, 1), not list order. After
        // checkAll(true) it equals the manager's list, and checkAll(false) also clears every
        // macro's selected flag.
        QCOMPARE(manager.checkedMacros(), (QList<LuMacro *>{m[2], m[0], m[1]}));
        manager.checkAll(true);
        QCOMPARE(manager.checkedMacros(), manager.macros());
        manager.checkAll(false);
        QVERIFY(manager.checkedMacros().isEmpty());
        for (LuMacro *macro : m)
            QVERIFY(!macro->isSelected());

        // Active and checked: unchecked, then deactivated, then removed.
        manager.checkMacro(m[0]);
        manager.setActiveMacro(m[0]);
        QStringList events;
        // Only m[0]'s selectedChanged is connected, so unchecking m[2] and m[3] adds no events.
        connect(m[0], &LuMacro::selectedChanged, this, [&](bool s) { events << QString("selected %1").arg(s); });
        connect(&manager, &LuMacroManager::activeMacroChanged, this,
                [&](LuMacro *a) { events << (a ? "active" : "active null"); });
        connect(&manager, &LuMacroManager::macroRemoved, this,
                [&](LuMacro *r, int i) { events << QString("removed %1 %2").arg(r->name()).arg(i); });
        manager.checkMacro(m[2]);
        manager.checkMacro(m[3]);
        manager.removeCheckedMacros();
        // removeCheckedMacros first unchecks m[0] and clears the active macro, then removes in
        // list order. Each signal gives the index at removal time: m[0] at 0, then m[2], now at 1,
        // then m[3], also at 1.
        QCOMPARE(events, QStringList({"selected 0", "active null", "removed 0 0", "removed 2 1", "removed 3 1"}));
        QCOMPARE(manager.macros().size(), 2);
        // m[1] and m[4] remain, with m[1] moved to the front.
        QCOMPARE(manager.indexOf(m[1]), 0);
        QVERIFY(manager.checkedMacros().isEmpty());

        QSignalSpy active(&manager, &LuMacroManager::activeMacroChanged);
        // Setting the macro that is already active emits nothing.
        manager.setActiveMacro(m[1]);
        manager.setActiveMacro(m[1]);
        QCOMPARE(active.count(), 1);
    }

    void keywordTable()
    {
        LuMacroManager manager;
        const QMap<QString, QString> keywords = manager.keywords();
        // The table has as many entries as the raw file has CRLF line endings (checked below), so
        // no line is dropped or merged. firstKey is the smallest key in QMap order, and "<" sorts
        // before letters.
        QCOMPARE(keywords.size(), 198);
        QCOMPARE(keywords.value("ClearActive"), QString("清除在程序中的数值。"));
        QCOMPARE(keywords.firstKey(), QString("<<< (Skip+)"));
        for (const QString &key : {QString("CrashLogList"), QString("Fix"), QString("ListUserVar"),
                                   QString("LeaveSession（LS）"), QString("Rate 1")})
            QVERIFY2(keywords.contains(key), qPrintable(key));
        for (auto it = keywords.cbegin(); it != keywords.cend(); ++it) {
            // Keys are cleaned as they are read. The file's BOM is not part of the first key, and
            // whitespace is simplified, so the raw line "Fix ," checked below gives the key "Fix".
            QVERIFY2(!it.key().startsWith(QChar(0xFEFF)), qPrintable(it.key()));
            QCOMPARE(it.key(), it.key().simplified());
            QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        }
        // The file itself: BOM, CRLF, three keywords with a trailing blank.
        QFile file(LuMacroManager::keywordResource());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        QVERIFY(raw.startsWith("\xef\xbb\xbf"));
        QCOMPARE(raw.count("\r\n"), 198);
        QVERIFY(raw.contains("\nFix ,"));
    }

    // The first comma separates key from description, and later commas stay in the value. Key and
    // value are simplified, so runs of spaces and tabs become one space. Lines with an empty key
    // or no comma are skipped, quotes stay in the key, a repeated key takes the later description,
    // and the BOM does not stick to "First". That leaves 3 entries.
    void keywordParsing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("k.csv");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\xef\xbb\xbf" "First  ,one\r\n"
                   ",skipped\r\n"
                   "no comma here\r\n"
                   "Store ,  keeps , every,  comma \r\n"
                   "\"Quoted\",  a   b\t c \r\n"
                   "First,later wins\r\n");
        file.close();
        // readKeywords is static and reads any path, not only the built-in resource.
        const QMap<QString, QString> table = LuMacroManager::readKeywords(path);
        QCOMPARE(table.size(), 3);
        QCOMPARE(table.value("First"), QString("later wins"));
        QCOMPARE(table.value("Store"), QString("keeps , every, comma"));
        QCOMPARE(table.value("\"Quoted\""), QString("a b c"));
    }
};

QTEST_GUILESS_MAIN(TstMacroModel)
#include "tst_macro_model.moc"
