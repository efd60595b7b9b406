// The macro page's widgets offscreen: flow layout, switch button, the card
// list (numbering, checking, activation, drops, import and export, sending to
// a fake console), the keyword reference and the page's sign-in gating.
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luautolayoutarea.h"
#include "macro/ui/lumacrocmdlinewidget.h"
#include "macro/ui/lumacrolistwidget.h"
#include "macro/ui/lumacrowidget.h"
#include "macro/ui/luswitchbutton.h"
#include "src/lumaretresources.h"
#include "tests/macro/fakeconsole.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>

namespace {

// Turns each card into "index|name", for example "2|Fade", so a whole list compares in one
// QCOMPARE.
QStringList cardTexts(const LuMacroListWidget &list)
{
    QStringList out;
    for (LuMacroItemWidget *card : list.cards())
        out << card->indexLabel()->text() + QLatin1Char('|') + card->nameLabel()->text();
    return out;
}

// Sends a copy drag-enter and then a drop at (5, 5); only the drop event's acceptance is returned,
// not the enter event's.
bool dropUrls(QWidget *target, const QStringList &paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Adds a named macro with addMacro(name, true, true) and one line per text, each line with an
// empty remark.
LuMacro *macroWith(LuMacroManager &manager, const QString &name, const QStringList &texts)
{
    LuMacro *macro = manager.addMacro(name, true, true);
    for (const QString &text : texts)
        macro->addLine(text, QString(), 0.0, false);
    return macro;
}

// Replaces the export dialog.
class ScriptedList : public LuMacroListWidget
{
public:
    using LuMacroListWidget::LuMacroListWidget;
    // Returned by the overridden choosers instead of a dialog; each must be set before the
    // matching button is pressed.
    QStringList importChoice;
    QString exportChoice;

protected:
    // Both choosers return the preset fields as they are, so pressing import or export never opens
    // a dialog.
    QStringList chooseImportFiles() override { return importChoice; }
    QString chooseExportFile() override { return exportChoice; }
};

} // namespace

class TstMacroUiCards : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Resources, meta types and the telnet singleton are set up once for all tests, and the
        // send tests below use that singleton.
        lumaretInitResources();
        registerMacroMetaTypes();
        LuTelnetManager::instance()->init();
    }

    void flowLayoutWraps_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("perRow");
        // 7 items of 50x20, spacing 5, no margins.
        QTest::newRow("three fit") << 200 << 3;
        // Three items need 3*50 + 2*5 = 160 pixels, yet a width of exactly 160 gives two per row;
        // one more pixel gives three.
        QTest::newRow("one pixel to spare") << 161 << 3;
        QTest::newRow("exactly three wide") << 160 << 2;
        // Narrower than one item, each item still gets its own row at full size.
        QTest::newRow("narrower than an item") << 40 << 1;
    }

    void flowLayoutWraps()
    {
        QFETCH(int, width);
        QFETCH(int, perRow);
        QWidget host;
        auto *layout = new FlowLayout(&host, 0, 5, 5);
        QList<QWidget *> items;
        for (int i = 0; i < 7; ++i) {
            auto *w = new QWidget(&host);
            w->setFixedSize(50, 20);
            layout->addWidget(w);
            items << w;
        }
        // Ceiling division: 7 items at 3 per row give 3 rows, so the height is 3*20 + 2*5 = 70.
        const int rows = (7 + perRow - 1) / perRow;
        QVERIFY(layout->hasHeightForWidth());
        QCOMPARE(layout->heightForWidth(width), rows * 20 + (rows - 1) * 5);
        layout->setGeometry(QRect(0, 0, width, 400));
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(items.at(i)->geometry(), QRect((i % perRow) * 55, (i / perRow) * 25, 50, 20));
        // The minimum is a single item, since the layout can always fall back to one item per row.
        QCOMPARE(layout->minimumSize(), QSize(50, 20));
    }

    void autoLayoutAreaDeletesRemoved()
    {
        LuAutoLayoutArea area;
        // The QPointer nulls itself when the label is deleted, which shows that removeWidget
        // deletes the widget rather than only taking it out.
        QPointer<QLabel> label = new QLabel(QStringLiteral("x"));
        area.addWidget(label);
        QCOMPARE(area.flowLayout()->count(), 1);
        area.removeWidget(label);
        QCOMPARE(area.flowLayout()->count(), 0);
        QVERIFY(label.isNull());
    }

    void switchButtonStates()
    {
        LuSwitchButton three({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        QCOMPARE(three.currentIndex(), 0);
        QStringList positions;
        for (int i = 0; i < three.count(); ++i)
            positions << three.button(i)->property("PositionState").toString();
        QCOMPARE(positions, QStringList({"0", "1", "2"}));
        QCOMPARE(three.button(0)->property("State").toBool(), true);
        QSignalSpy changed(&three, &LuSwitchButton::switchStateChanged);
        // The click and the following setCurrentIndex to the same index together emit
        // switchStateChanged only once.
        QTest::mouseClick(three.button(2), Qt::LeftButton);
        three.setCurrentIndex(2);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.at(0).at(0).toInt(), 2);
        QCOMPARE(three.button(0)->property("State").toBool(), false);
        QCOMPARE(three.button(2)->property("State").toBool(), true);

        LuSwitchButton one({QStringLiteral("only")});
        QCOMPARE(one.button(0)->property("PositionState").toString(), QStringLiteral("0"));
        // With no labels there is no current button, so the index is -1.
        LuSwitchButton none({});
        QCOMPARE(none.currentIndex(), -1);
    }

    void cardsRenumberAfterDelete()
    {
        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        manager.addMacro();
        manager.addMacro();
        manager.addMacro(QStringLiteral("Fade"), true, true);
        QCOMPARE(cardTexts(list), QStringList({"0|宏 0", "1|宏 1", "2|Fade"}));
        // Removing the first macro renumbers the rest: the unnamed macro shown as 宏 1 now shows 宏
        // 0, so a default name follows the card's index.
        manager.removeMacro(manager.macros().first());
        QCOMPARE(cardTexts(list), QStringList({"0|宏 0", "1|Fade"}));
        // The close button removes its own macro.
        QTest::mouseClick(list.cards().at(1)->closeButton(), Qt::LeftButton);
        QCOMPARE(cardTexts(list), QStringList({"0|宏 0"}));
        QCOMPARE(manager.macros().size(), 1);
    }

    void selectAllAndCardChecks()
    {
        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        for (int i = 0; i < 3; ++i)
            manager.addMacro();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Checking one card checks only its macro and leaves select-all unchecked, because not all
        // macros are checked.
        QTest::mouseClick(list.cards().at(2)->checkBox(), Qt::LeftButton);
        QCOMPARE(manager.checkedMacros(), QList<LuMacro *>({manager.macros().at(2)}));
        QVERIFY(!list.selectAllBox()->isChecked());

        QTest::mouseClick(list.selectAllBox(), Qt::LeftButton);
        QCOMPARE(manager.checkedMacros(), manager.macros());
        for (LuMacroItemWidget *card : list.cards())
            QVERIFY(card->checkBox()->isChecked());

        // Unchecking one card clears both select-all and that macro's selection; select-all then
        // checks every macro again, and a further press unchecks every card.
        QTest::mouseClick(list.cards().at(1)->checkBox(), Qt::LeftButton);
        QVERIFY(!list.selectAllBox()->isChecked());
        QVERIFY(!manager.macros().at(1)->isSelected());
        QTest::mouseClick(list.selectAllBox(), Qt::LeftButton);
        QCOMPARE(manager.checkedMacros(), manager.macros());
        QVERIFY(list.selectAllBox()->isChecked());
        QTest::mouseClick(list.selectAllBox(), Qt::LeftButton);
        QVERIFY(manager.checkedMacros().isEmpty());
        for (LuMacroItemWidget *card : list.cards())
            QVERIFY(!card->checkBox()->isChecked());
    }

    void pressingACardMakesItTheOnlyActiveOne()
    {
        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        for (int i = 0; i < 3; ++i)
            manager.addMacro();
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The second press takes the active state from the first card, so exactly one card is
        // active and the manager's active macro follows it.
        QTest::mousePress(list.cards().at(1), Qt::LeftButton);
        QTest::mousePress(list.cards().at(2), Qt::LeftButton);
        int active = 0;
        for (LuMacroItemWidget *card : list.cards())
            active += card->isActive() ? 1 : 0;
        QCOMPARE(active, 1);
        QVERIFY(list.cards().at(2)->isActive());
        QCOMPARE(manager.activeMacro(), manager.macros().at(2));
    }

    void dropAndImportFiles()
    {
        QTemporaryDir dir;
        LuMacroManager source;
        LuMacro *a = macroWith(source, QStringLiteral("A"), {QStringLiteral("Go Executor 1")});
        LuMacro *b = macroWith(source, QStringLiteral("B"), {QStringLiteral("Off Executor 1"), QStringLiteral("Clear")});
        // The same content is saved under three suffixes, lower-case .xml, upper-case .XML and
        // .txt, so that import filters by suffix alone.
        const QString lower = dir.filePath(QStringLiteral("a.xml"));
        const QString upper = dir.filePath(QStringLiteral("B.XML"));
        const QString other = dir.filePath(QStringLiteral("c.txt"));
        QVERIFY(LuMacroXml::save(lower, {a}, QDateTime::currentDateTime(), nullptr));
        QVERIFY(LuMacroXml::save(upper, {b}, QDateTime::currentDateTime(), nullptr));
        QVERIFY(LuMacroXml::save(other, {b}, QDateTime::currentDateTime(), nullptr));

        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        manager.addMacro();
        // A drop on a card is the card's own; nothing is imported.
        QSignalSpy cardDrops(list.cards().first(), &LuMacroItemWidget::macroItemDrop);
        QVERIFY(dropUrls(list.cards().first(), {lower}));
        QCOMPARE(list.pendingImports(), 0);
        QCOMPARE(cardDrops.count(), 1);
        // The card reports its own index, 0, in macroItemDrop.
        QCOMPARE(cardDrops.at(0).at(0).toInt(), 0);

        QSignalSpy done(&list, &LuMacroListWidget::importsFinished);
        // A drop on the list itself imports asynchronously; importsFinished marks the end, and the
        // new macro is appended as card 1.
        QVERIFY(dropUrls(&list, {lower}));
        QVERIFY(done.wait(5000));
        QCOMPARE(manager.macros().size(), 2);
        QCOMPARE(manager.macros().at(1)->name(), QStringLiteral("A"));
        QCOMPARE(manager.macros().at(1)->lineAt(0)->text(), QStringLiteral("Go Executor 1"));
        QCOMPARE(cardTexts(list).last(), QStringLiteral("1|A"));

        // Only a suffix of lower-case "xml" is taken.
        list.importFiles({lower, upper, other});
        // Only the lower-case file is counted as pending, so .XML and .txt are dropped before any
        // reading.
        QCOMPARE(list.pendingImports(), 1);
        QVERIFY(done.wait(5000));
        QCOMPARE(manager.macros().size(), 3);
        // Importing a.xml again appends a second macro named A instead of replacing the first.
        QCOMPARE(manager.macros().at(2)->name(), QStringLiteral("A"));
        QCOMPARE(manager.macros().at(2)->lineCount(), 1);
    }

    void importWarnsOnBrokenFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Well-formed XML with some other root element; the import must end with exactly one
        // notice and no macros.
        file.write("<Other/>");
        file.close();
        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        QSignalSpy notices(&list, &LuMacroListWidget::noticeShown);
        QSignalSpy done(&list, &LuMacroListWidget::importsFinished);
        list.importFiles({path});
        QVERIFY(done.wait(5000));
        QCOMPARE(notices.count(), 1);
        QVERIFY(manager.macros().isEmpty());
    }

    void exportCheckedInCheckingOrder()
    {
        QTemporaryDir dir;
        LuMacroManager manager;
        ScriptedList list(&manager);
        LuMacro *first = macroWith(manager, QStringLiteral("First"), {QStringLiteral("a")});
        LuMacro *second = macroWith(manager, QStringLiteral("Second"), {QStringLiteral("b")});
        // Second is checked before First, and the exported order follows the checking order rather
        // than list order.
        manager.checkMacro(second);
        manager.checkMacro(first);
        list.exportChoice = dir.filePath(QStringLiteral("show.xml"));
        QTest::mouseClick(list.exportButton(), Qt::LeftButton);

        QStringList names;
        // readFile calls the lambda once per macro in the file, so names gathers them in file
        // order.
        const auto result = LuMacroXml::readFile(list.exportChoice, [&](const sMacro &m) { names << m.name; });
        QCOMPARE(result.code, int(LuMacroXml::Finished));
        QCOMPARE(names, QStringList({"Second", "First"}));

        // Nothing checked: a warning, no dialog.
        QSignalSpy refusals(&list, &LuMacroListWidget::noticeShown);
        manager.clearChecked();
        list.exportChoice = dir.filePath(QStringLiteral("none.xml"));
        QTest::mouseClick(list.exportButton(), Qt::LeftButton);
        QCOMPARE(refusals.count(), 1);
        // Argument 1 of noticeShown carries the message text, compared here with the expected
        // warning.
        QCOMPARE(refusals.at(0).at(1).toString(), QStringLiteral("请勾选需要导出的宏"));
        // No file at the chosen path shows that the export stopped before writing anything.
        QVERIFY(!QFile::exists(list.exportChoice));
        // One macro is checked again so the next export reaches the writing step.
        manager.checkMacro(first);

        // A failed export says so and leaves no file.
        QSignalSpy notices(&list, &LuMacroListWidget::noticeShown);
        // The parent folders do not exist, so the write itself fails.
        list.exportChoice = dir.filePath(QStringLiteral("missing/dir/show.xml"));
        QTest::mouseClick(list.exportButton(), Qt::LeftButton);
        QCOMPARE(notices.count(), 1);
        QVERIFY(!QFile::exists(list.exportChoice));

        // The import button takes the chosen files.
        QSignalSpy done(&list, &LuMacroListWidget::importsFinished);
        // show.xml from the first export holds two macros, so the list grows from 2 to 4.
        list.importChoice = QStringList(dir.filePath(QStringLiteral("show.xml")));
        QTest::mouseClick(list.importButton(), Qt::LeftButton);
        QVERIFY(done.wait(5000));
        QCOMPARE(manager.macros().size(), 4);
    }

    void sendRefusedWithoutLoginOrConnection()
    {
        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        // A single checked macro, so only the login and connection checks can refuse the send.
        manager.checkMacro(macroWith(manager, QString(), {QStringLiteral("Go")}));
        QSignalSpy notices(&list, &LuMacroListWidget::noticeShown);
        LuTelnetManager::instance()->setLoggedIn(false);
        list.sendChecked();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("请先登录用户"));
        // Logged in earlier, but the connection is gone.
        LuTelnetManager::instance()->setLoggedIn(true);
        // This relies on no earlier test having left the singleton connected.
        QVERIFY(!LuTelnetManager::instance()->isConnected());
        list.sendChecked();
        QCOMPARE(notices.count(), 2);
        QCOMPARE(notices.at(1).at(1).toString(), QStringLiteral("控制台未连接"));
        QVERIFY(!list.isSending());
        // The telnet manager is process-wide, so the login flag is reset to keep later tests from
        // inheriting it.
        LuTelnetManager::instance()->setLoggedIn(false);
    }

    void sendPacesCheckedLinesOnTheWire()
    {
        FakeConsole console;
        QVERIFY(console.listen());
        LuTelnetManager *telnet = LuTelnetManager::instance();
        telnet->connectToHost(QStringLiteral("127.0.0.1"), console.port());
        // Waits for the console to accept, then for the client to report connected, then 100 ms
        // for the greeting pieces to arrive.
        QVERIFY(console.waitForConnections(1));
        QVERIFY(QTest::qWaitFor([telnet] { return telnet->isConnected(); }, 5000));
        QVERIFY(console.waitForIdle(100));
        // The logged-in flag is set directly; the console's login conversation is not used here.
        telnet->setLoggedIn(true);

        LuMacroManager manager;
        LuMacroListWidget list(&manager);
        LuMacro *m0 = macroWith(manager, QString(), {"a1", "a2", "a3"});
        // The unchecked middle macro must never reach the console.
        macroWith(manager, QString(), {"x"});
        LuMacro *m2 = macroWith(manager, QString(), {"c1", "c2", "c3"});
        // c2 is disabled, yet it is still expected on the wire below, so this send does not skip
        // disabled lines.
        m2->lineAt(1)->setDisabled(true);
        m0->lineAt(2)->setDelay(5.0); // this send ignores waits
        manager.checkMacro(m2);
        manager.checkMacro(m0);

        // Counting from before keeps lines already recorded on this connection out of the check.
        const int before = console.lines().size();
        // A real event loop: QTest's waits sleep between turns, which
        // would bunch the lines up on the way.
        QEventLoop loop;
        connect(&console, &FakeConsole::lineReceived, &loop, [&] {
            if (console.lines().size() >= before + 6)
                loop.quit();
        });
        // The timer ends the loop after 5 seconds if six lines never arrive; the count check below
        // then fails instead of hanging.
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        list.sendChecked();
        QVERIFY(list.isSending());
        QVERIFY(!list.sendButton()->isEnabled());
        // A second press while sending does not start another send.
        list.sendChecked();
        loop.exec();
        // Exactly six lines also shows that the second sendChecked added nothing.
        QCOMPARE(console.lines().size(), before + 6);
        const QList<FakeConsole::Line> lines = console.lines().mid(before);
        QStringList texts;
        for (const auto &line : lines)
            texts << QString::fromUtf8(line.text);
        QCOMPARE(texts, QStringList({"c1", "c2", "c3", "a1", "a2", "a3"}));
        // Consecutive lines are at least 8 ms apart by the console's clock, which shows the lines
        // are paced and not written at once; on failure the message gives the index and the gap.
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(lines.at(i).atMs - lines.at(i - 1).atMs >= 8,
                     qPrintable(QStringLiteral("%1: %2 ms").arg(i).arg(lines.at(i).atMs - lines.at(i - 1).atMs)));
        // The send button comes back only after sending ends.
        QVERIFY(QTest::qWaitFor([&list] { return !list.isSending(); }, 2000));
        QVERIFY(list.sendButton()->isEnabled());
        QVERIFY(console.waitForIdle(100));
        // After another 100 ms there are still six lines, so nothing trails the send.
        QCOMPARE(console.lines().size(), before + 6);

        // Disconnects so the shared singleton is not left connected for later tests.
        telnet->disconnectFromHost();
        QVERIFY(QTest::qWaitFor([telnet] { return !telnet->isConnected(); }, 5000));
    }

    void keywordReferenceFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("mustHave");
        QTest::newRow("lower") << QStringLiteral("clear") << QStringLiteral("ClearActive");
        QTest::newRow("upper") << QStringLiteral("CLEAR") << QStringLiteral("ClearActive");
        QTest::newRow("remark") << QStringLiteral("清除在程序中") << QStringLiteral("ClearActive");
        // The filter matches keys or remarks regardless of case; the miss row expects nothing
        // shown, and the empty row expects every keyword.
        QTest::newRow("miss") << QStringLiteral("zzqqxx") << QString();
        QTest::newRow("empty") << QString() << QStringLiteral("ClearActive");
    }

    void keywordReferenceFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QString, mustHave);
        LuMacroManager manager;
        const QMap<QString, QString> keywords = manager.keywords();
        QVERIFY(keywords.size() > 100);
        LuMacroCmdlineWidget panel;
        panel.setKeywords(keywords);
        panel.searchEdit()->setText(filter);

        QStringList expected;
        // The expected list is built in the QMap's key order, so the tree must keep that order and
        // contain no other rows.
        for (auto it = keywords.cbegin(); it != keywords.cend(); ++it)
            if (it.key().contains(filter, Qt::CaseInsensitive) || it.value().contains(filter, Qt::CaseInsensitive))
                expected << it.key();
        QStringList shown;
        QTreeWidget *tree = panel.tree();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            shown << item->text(0);
            // Role 256 is Qt::UserRole; in column 1 it carries the keyword's remark for each row.
            QCOMPARE(item->data(1, 256).toString(), keywords.value(item->text(0)));
        }
        QCOMPARE(shown, expected);
        QCOMPARE(shown.contains(mustHave), !mustHave.isEmpty());
        if (filter.isEmpty())
            QCOMPARE(shown.size(), keywords.size());
    }

    void pageFollowsTheToken()
    {
        DecodeOperator *op = DecodeOperator::instance();
        // The operator is a singleton, so the login flag is cleared first and the page starts
        // without tabs.
        op->setLoginState(false);
        LuMacroWidget page;
        QVERIFY(!page.showsTabs());
        // The login flag alone does not open the page; the token does.
        op->setLoginState(true);
        QVERIFY(!page.showsTabs());
        op->setUserIdAndToken(QStringLiteral("u"), QStringLiteral("a+b"));
        QVERIFY(page.showsTabs());
        QStringList titles;
        for (int i = 0; i < page.tabs()->count(); ++i)
            titles << page.tabs()->tabText(i);
        QCOMPARE(titles, QStringList({"宏编辑", "宏共享", "宏信息", "telnet"}));
        // The web engine needs a display: nothing is made until the sharing tab shows.
        QVERIFY(!page.webView());
        // Clearing the login flag hides the tabs again even though the token is still set.
        op->setLoginState(false);
        QVERIFY(!page.showsTabs());

        // The reference tab shows the picked keyword's remark.
        QTreeWidget *tree = page.cmdlineWidget()->tree();
        QVERIFY(tree->topLevelItemCount() > 0);
        tree->setCurrentItem(tree->topLevelItem(0));
        QTextEdit *remark = page.remarkView();
        QVERIFY(remark);
        // The remark view shows the column 1 text of the picked item.
        QCOMPARE(remark->toPlainText(), tree->topLevelItem(0)->text(1));
    }
};

QTEST_MAIN(TstMacroUiCards)
#include "tst_macro_ui_cards.moc"
