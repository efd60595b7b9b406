// The macro page offscreen (the sharing tab's web view is never made here):
// the editor wiring between cards and line table, the sharing address, and
// importing a downloaded macro file.
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lumacroxml.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacroinfowidget.h"
#include "macro/ui/lumacrolistwidget.h"
#include "macro/ui/lumacrowidget.h"
#include "macro/ui/lutelnetwidget.h"
#include "src/lumaretresources.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QtTest>

class TstMacroUiPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Resources, macro meta types and the telnet singleton are set up once, before any page is
        // built.
        lumaretInitResources();
        registerMacroMetaTypes();
        LuTelnetManager::instance()->init();
        DecodeOperator *op = DecodeOperator::instance();
        // Sharing addresses are built from this setting; a .invalid domain never resolves.
        op->settings->setValue(QStringLiteral("pointsServerUrl"), QStringLiteral("https://points.example.invalid/"));
        // The page is signed in with a user id and token, so the pages below show their tabs.
        op->setLoginState(true);
        op->setUserIdAndToken(QStringLiteral("u"), QStringLiteral("t"));
    }

    void sharingAddress_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QString>("token");
        QTest::newRow("plain") << "1024" << "abc";
        // A token holding '+', '/' and '=' must decode back unchanged.
        QTest::newRow("plus and slash") << "u" << "a+b/c==";
        // '&', '=', '#' and '?' must stay inside their value, so the token adds no second
        // login_token item.
        QTest::newRow("query characters") << "x&y=1" << "t#k?&login_token=evil";
        // A literal '%41' must decode to itself, so '%' is encoded too, and the blank and CJK
        // characters survive.
        QTest::newRow("non-ASCII and blank") << "用户 1" << "%41";
        QTest::newRow("empty") << "" << "";
    }

    void sharingAddress()
    {
        QFETCH(QString, uid);
        QFETCH(QString, token);
        const QUrl url = LuMacroWidget::sharingUrl(uid, token);
        QCOMPARE(url.scheme(), QStringLiteral("https"));
        QCOMPARE(url.host(), QStringLiteral("points.example.invalid"));
        QCOMPARE(url.path(), QStringLiteral("/api/broad/broad"));
        const QUrlQuery query(url);
        // There are exactly two items, whatever the values hold.
        QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);
        // The uid item comes first.
        QCOMPARE(query.queryItems().at(0).first, QStringLiteral("uid"));
        QCOMPARE(query.queryItemValue(QStringLiteral("uid"), QUrl::FullyDecoded), uid);
        QCOMPARE(query.queryItemValue(QStringLiteral("login_token"), QUrl::FullyDecoded), token);
        // '+' never travels bare: the server would read it as a blank.
        QVERIFY(!url.toEncoded().contains('+'));
    }

    void editorFollowsTheActiveMacro()
    {
        LuMacroWidget page;
        // The tabs show because initTestCase signed in with a token.
        QVERIFY(page.showsTabs());
        QSplitter *splitter = page.editor()->splitter();
        QCOMPARE(splitter->count(), 2);
        QVERIFY(!splitter->childrenCollapsible());
        QCOMPARE(page.tabs()->widget(LuMacroWidget::TelnetTab), page.telnetWidget());
        LuMacroInfoWidget *info = page.infoWidget();
        // With no active macro the info panel stays disabled.
        QVERIFY(!info->isEnabled());
        LuMacro *macro = page.manager()->addMacro(QStringLiteral("开场"), true, true);
        macro->addLine(QStringLiteral("Go Executor 1"), QString(), 0, false);
        // Pressing the card makes it the active macro; the table shows it.
        QTest::mouseClick(page.listWidget()->cards().at(0), Qt::LeftButton);
        QCOMPARE(page.manager()->activeMacro(), macro);
        QVERIFY(info->isEnabled());
        QCOMPARE(info->nameEdit()->text(), QStringLiteral("开场"));
        // Column 1 of the line table holds the command text.
        QCOMPARE(info->table()->topLevelItem(0)->text(1), QStringLiteral("Go Executor 1"));
        // Deleting the macro empties the table first.
        page.manager()->removeMacro(macro);
        QVERIFY(!info->isEnabled());
        QCOMPARE(info->table()->topLevelItemCount(), 0);
        // The sharing tab was never shown, so no web view exists.
        QVERIFY(!page.webView());
    }

    void downloadedMacroImport_data()
    {
        QTest::addColumn<bool>("completed");
        QTest::addColumn<QString>("answer"); // button text, empty: none asked
        QTest::addColumn<int>("macrosAfter");
        QTest::addColumn<int>("tabAfter");
        // Importing adds both saved macros and switches to tab 0. Cancelling, or a failed
        // download, adds none and leaves the telnet tab chosen below, index 3.
        QTest::newRow("complete, import") << true << "确定" << 2 << 0;
        QTest::newRow("complete, cancel") << true << "取消" << 0 << 3;
        QTest::newRow("incomplete") << false << "" << 0 << 3;
    }

    void downloadedMacroImport()
    {
        QFETCH(bool, completed);
        QFETCH(QString, answer);
        QFETCH(int, macrosAfter);
        QFETCH(int, tabAfter);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("shared.xml"));
        {
            // The source manager lives in its own scope and is gone before the page reads the
            // file.
            LuMacroManager source;
            LuMacro *a = source.addMacro(QStringLiteral("甲"), true, true);
            a->addLine(QStringLiteral("Go"), QString(), 0, false);
            source.addMacro(QStringLiteral("乙"), false, true);
            // Both macros are checked, so checkedMacros returns both and the file holds two.
            source.checkAll(true);
            QVERIFY(LuMacroXml::save(path, source.checkedMacros(), QDateTime::currentDateTime(), nullptr));
        }
        LuMacroWidget page;
        page.tabs()->setCurrentIndex(LuMacroWidget::TelnetTab);
        // Each case shows exactly one notice, and its second argument is the text.
        QSignalSpy notices(&page, &LuMacroWidget::noticeShown);
        QSignalSpy imported(page.listWidget(), &LuMacroListWidget::importsFinished);
        QMessageBox *question = nullptr;
        // The page hands out its question box through this signal, so the test can press a button
        // on it.
        connect(&page, &LuMacroWidget::importQuestionShown, this, [&](QMessageBox *box) { question = box; });
        page.downloadFinished(path, completed);
        QCOMPARE(notices.count(), 1);
        if (answer.isEmpty()) {
            QVERIFY(!question);
            QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("宏文件下载失败"));
        } else {
            QVERIFY(question);
            QCOMPARE(question->windowTitle(), QStringLiteral("询问"));
            QCOMPARE(question->text(), QStringLiteral("下载完成，是否导入宏文件？"));
            QAbstractButton *button = nullptr;
            // Buttons are found by their label text.
            for (QAbstractButton *b : question->buttons())
                if (b->text() == answer)
                    button = b;
            QVERIFY(button);
            button->click();
            // Only an accepted import is waited for, since a cancel starts nothing.
            if (macrosAfter > 0)
                QVERIFY(imported.wait(5000));
        }
        QTest::qWait(50); // a stray import would have delivered by now
        QCOMPARE(page.manager()->macros().size(), macrosAfter);
        QCOMPARE(page.tabs()->currentIndex(), tabAfter);
        if (macrosAfter > 0)
            QCOMPARE(page.manager()->macros().at(0)->name(), QStringLiteral("甲"));
    }
};

QTEST_MAIN(TstMacroUiPage)
#include "tst_macro_ui_page.moc"
