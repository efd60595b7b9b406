// The sharing tab with its real web view (under a virtual display: the web
// engine cannot run offscreen): made when first shown, loading the sharing
// page from a loopback peer with the user id and token encoded, and a macro
// file downloaded from it and imported.
#include "app/state/decodeoperator.h"
#include "macro/core/lumacro.h"
#include "macro/core/lumacromanager.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/lumacrolistwidget.h"
#include "macro/ui/lumacrowidget.h"
#include "src/lumaretresources.h"
#include "tests/support/loadedlibraries.h"
#include "tests/support/testhttpserver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QMessageBox>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char kMacroFile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<MA major_vers="3" minor_vers="2" stream_vers="2">
    <Macro index="1" name="共享宏">
        <Macroline index="0" delay="2">
            <text>Go Executor 1</text>
            <info>开始</info>
        </Macroline>
    </Macro>
</MA>
)";

// Downloads go where the test says instead of asking.
class ScriptedPage : public LuMacroWidget
{
public:
    QString target;
    QString suggestedSuffix;

protected:
    QString chooseDownloadPath(QWidget *, const QString &, const QString &suffix) override
    {
        suggestedSuffix = suffix;
        return target;
    }
    // The page as an ordinary user sees it, also where the test runs as root.
    bool runsAsAdministrator() const override { return false; }
};

} // namespace

class TstMacroUiShare : public QObject
{
    Q_OBJECT
private slots:
    void sharingPageAndDownload()
    {
        lumaretInitResources();
        registerMacroMetaTypes();
        LuTelnetManager::instance()->init();
        TestHttpServer peer;
        QVERIFY(peer.isListening());
        peer.setRoute("GET", QStringLiteral("/api/broad/broad"), 200,
                      "<html><body><a id=\"m\" href=\"/files/show.xml\">show</a>"
                      "<script>document.getElementById('m').click();</script></body></html>",
                      0, "text/html; charset=utf-8");
        peer.setRoute("GET", QStringLiteral("/files/show.xml"), 200, kMacroFile, 0, "application/xml");
        peer.setRouteHeader("GET", QStringLiteral("/files/show.xml"), "Content-Disposition",
                            "attachment; filename=\"show.xml\"");

        DecodeOperator *op = DecodeOperator::instance();
        op->settings->setValue(QStringLiteral("pointsServerUrl"), peer.baseUrl().toString());
        op->setLoginState(false);
        QTemporaryDir dir;
        ScriptedPage page;
        page.target = dir.filePath(QStringLiteral("downloaded.xml"));
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Signed in with a token: tabs, but no web view before its tab shows.
        op->setLoginState(true);
        op->setUserIdAndToken(QStringLiteral("u 1"), QStringLiteral("a+b"));
        QVERIFY(page.showsTabs());
        QVERIFY(!page.webView());
        QVERIFY(peer.requests().isEmpty());
        // Nothing of the web engine is loaded, nor its shared GL context made,
        // before the view is.
        QVERIFY(!isLibraryLoaded("libQt5WebEngine"));
        QVERIFY(!QOpenGLContext::globalShareContext());

        QMessageBox *question = nullptr;
        connect(&page, &LuMacroWidget::importQuestionShown, this, [&](QMessageBox *box) { question = box; });
        page.tabs()->setCurrentIndex(LuMacroWidget::ShareTab);
        QVERIFY(page.webView());
        QVERIFY(isLibraryLoaded("libQt5WebEngineCore"));
        QVERIFY(QOpenGLContext::globalShareContext());
        // The sanitizer run draws without OpenGL: the context is made but not valid there.
        if (qEnvironmentVariable("QT_XCB_GL_INTEGRATION") != QLatin1String("none"))
            QVERIFY(QOpenGLContext::globalShareContext()->isValid());
        QCOMPARE(page.webView()->parentWidget()->layout()->indexOf(page.webView()), 0);
        QVERIFY(peer.waitForRequests(QStringLiteral("/api/broad/broad"), 1, 30000));
        QCOMPARE(peer.requestsFor(QStringLiteral("/api/broad/broad")).at(0).target,
                 QStringLiteral("/api/broad/broad?uid=u%201&login_token=a%2Bb"));

        // The page's link starts a download; it is saved where chosen and offered.
        QVERIFY(QTest::qWaitFor([&] { return question != nullptr; }, 30000));
        QCOMPARE(page.suggestedSuffix, QStringLiteral("xml"));
        QVERIFY(QFile::exists(page.target));
        QSignalSpy imported(page.listWidget(), &LuMacroListWidget::importsFinished);
        for (QAbstractButton *button : question->buttons())
            if (button->text() == QStringLiteral("确定"))
                button->click();
        QVERIFY(imported.wait(5000));
        QCOMPARE(page.tabs()->currentIndex(), int(LuMacroWidget::EditorTab));
        QCOMPARE(page.manager()->macros().size(), 1);
        QCOMPARE(page.manager()->macros().at(0)->name(), QStringLiteral("共享宏"));
        QCOMPARE(page.manager()->macros().at(0)->lineAt(0)->delay(), 2.0);

        // Signing out forgets the identity in the view.
        op->setLoginState(false);
        QVERIFY(!page.showsTabs());
        QTRY_COMPARE_WITH_TIMEOUT(page.webView()->property("url").toUrl(), QUrl(QStringLiteral("about:blank")), 10000);
    }
};

int main(int argc, char **argv)
{
    // As the program starts: nothing set up for the web engine beforehand.
    // This test process, run as root in CI, turns the engine's sandbox off
    // for itself so that the page's ordinary-user path can run there; the
    // program never does (tst_macro_ui_share_admin covers root with the
    // sandbox on).
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    TstMacroUiShare test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_macro_ui_share.moc"
