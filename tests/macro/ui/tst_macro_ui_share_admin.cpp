// The sharing tab for the administrator (root): the web engine refuses to run
// as root with its sandbox on and would end the process, so the tab shows a
// message instead and no web view is made. Under a virtual display with the
// sandbox left on; as root (CI) the real check is used and the process must
// live on.
#include "app/state/decodeoperator.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacrowidget.h"
#include "src/lumaretresources.h"
#include "tests/support/loadedlibraries.h"

#include <QApplication>
#include <QLabel>
#include <QTabWidget>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>

namespace {

class AdminPage : public LuMacroWidget
{
protected:
    bool runsAsAdministrator() const override { return true; }
};

void signIn()
{
    DecodeOperator *op = DecodeOperator::instance();
    op->setLoginState(true);
    op->setUserIdAndToken(QStringLiteral("u1"), QStringLiteral("t1"));
}

// The page on screen, then signed in with a token and on the sharing tab.
bool openSharingTab(LuMacroWidget &page)
{
    page.resize(900, 600);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return false;
    signIn();
    page.tabs()->setCurrentIndex(LuMacroWidget::ShareTab);
    return page.showsTabs();
}

} // namespace

class TstMacroUiShareAdmin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        lumaretInitResources();
        LuTelnetManager::instance()->init();
        // Nothing may be fetched: the address is a closed loopback port.
        DecodeOperator::instance()->settings->setValue(QStringLiteral("pointsServerUrl"),
                                                       QStringLiteral("https://127.0.0.1:9"));
    }

    void messageInsteadOfTheWebView_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QString>("text");
        QTest::newRow("Chinese") << false
                                 << QStringLiteral("宏共享页面不在管理员账户下显示，请以普通用户身份运行本程序后使用。");
        QTest::newRow("English") << true
                                 << QStringLiteral("The macro sharing page is not shown for the administrator account. "
                                                   "Run the program as an ordinary user to use it.");
    }
    void messageInsteadOfTheWebView()
    {
        QFETCH(bool, english);
        QFETCH(QString, text);
        QTranslator translator;
        if (english) {
            QVERIFY(translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
            QVERIFY(QCoreApplication::installTranslator(&translator));
        }
        DecodeOperator::instance()->setLoginState(false);
        AdminPage page;
        QVERIFY(openSharingTab(page));
        QVERIFY(page.shareNotice());
        QCOMPARE(page.shareNotice()->text(), text);
        QTRY_VERIFY(page.shareNotice()->isVisible());
        // Neither now nor on a later token or another visit of the tab.
        signIn();
        page.tabs()->setCurrentIndex(LuMacroWidget::EditorTab);
        page.tabs()->setCurrentIndex(LuMacroWidget::ShareTab);
        QVERIFY(!page.webView());
        QVERIFY(page.findChildren<QWidget *>(QStringLiteral("macroShareView")).isEmpty());
        QVERIFY(!isLibraryLoaded("libQt5WebEngine"));
        QCOMPARE(page.findChildren<QLabel *>(QStringLiteral("macroShareNotice")).size(), 1);
        QCoreApplication::removeTranslator(&translator);
    }

    // The page with its real check. As root the process must outlive the
    // tab's first showing (the web engine would end it with 1).
    void rootOpensTheTabAndLivesOn()
    {
        if (::geteuid() != 0)
            QSKIP("needs to run as root");
        DecodeOperator::instance()->setLoginState(false);
        LuMacroWidget page;
        QVERIFY(openSharingTab(page));
        QTest::qWait(500);
        QVERIFY(page.shareNotice());
        QTRY_VERIFY(page.shareNotice()->isVisible());
        QVERIFY(!page.webView());
        QVERIFY(!isLibraryLoaded("libQt5WebEngine"));
    }
};

int main(int argc, char **argv)
{
    // As the program starts, and with the web engine's sandbox left as it is.
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    QApplication app(argc, argv);
    TstMacroUiShareAdmin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_macro_ui_share_admin.moc"
