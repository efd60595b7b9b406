// Start-up does not wait for the update server: with an update server that
// trickles its answer and an account server that never answers, the login
// dialog still comes within the login gate's own time; a late but complete
// answer still starts the updater.

#include "app/shell/appmain.h"
#include "app/state/decodeoperator.h"
#include "account/ui/luregisterloginmanager.h"
#include "tests/support/modalanswerer.h"
#include "platform/shellexecute/shellexecute.h"
#include "src/lumaretresources.h"
#include "tests/support/streampeer.h"
#include "tests/support/testhttpserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

class TestStartupNetwork : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void slowUpdateServerDoesNotHoldTheStart_data();
    void slowUpdateServerDoesNotHoldTheStart();
};

void TestStartupNetwork::initTestCase()
{
    lumaretInitResources();
    DecodeOperator::instance();
}

void TestStartupNetwork::slowUpdateServerDoesNotHoldTheStart_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::addColumn<bool>("launch");
    // One byte every 500 ms: a time-out that counts only silence never ends
    // it; the peer gives up after 40 s.
    QTest::newRow("trickling update server") << true << false;
    // A newer version, announced after a second: the updater starts while
    // the dialog is open.
    QTest::newRow("slow, complete answer") << false << true;
}

void TestStartupNetwork::slowUpdateServerDoesNotHoldTheStart()
{
    QFETCH(bool, trickle);
    QFETCH(bool, launch);

    StreamPeer trickling(StreamPeer::head(200, "application/json", 100000), QByteArray(1, ' '), 500, 40000);
    TestHttpServer content;
    content.setRoute("GET", QStringLiteral("/LuAssistUpdate/Version.txt"), 200, R"({"Version":"4.3.1"})", 1000);
    // Accepts the login and never answers it.
    TestHttpServer account;
    account.setRoute("POST", QStringLiteral("/user/userLogin"), 200, R"({"errorcode":"10"})", 60000);

    DecodeOperator *state = DecodeOperator::instance();
    QSettings *settings = state->settings;
    settings->setValue("contentServerUrl", (trickle ? trickling.baseUrl() : content.baseUrl()).toString());
    settings->setValue("accountServerUrl", account.baseUrl().toString());
    settings->setValue("pointsServerUrl", account.baseUrl().toString());
    QVERIFY(state->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw")));
    state->setLoginState(true);

    QList<ShellExecuteRequest> launches;
    setShellExecuteHook([&launches](const ShellExecuteRequest &request) {
        launches << request;
        return qintptr(42);
    });
    QElapsedTimer clock;
    qint64 dialogAt = -1;
    ModalAnswerer answerer(
        [&dialogAt, &clock](QWidget *modal) {
            dialogAt = clock.elapsed();
            modal->close();
        },
        60000);
    clock.start();
    QCOMPARE(runStartup(), 0);

    QVERIFY(answerer.answered());
    QCOMPARE(answerer.modalClass(), QStringLiteral("LuLoginDlg"));
    // The gate waits 3 s for the silent login; waiting for the update check
    // as well (4 s) would put the dialog past 7 s, and a trickle past 40 s.
    QVERIFY2(dialogAt >= 0 && dialogAt < 6000, qPrintable(QString::number(dialogAt)));
    QVERIFY(account.waitForRequests(QStringLiteral("/user/userLogin"), 1, 5000));
    if (trickle) {
        // The check gives up by itself: the client closes the trickle.
        QCOMPARE(trickling.requests(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(trickling.closedByClient(), 3 * LuRegisterLoginManager::transferTimeoutMs());
    } else {
        QCOMPARE(content.requestCount(QStringLiteral("/LuAssistUpdate/Version.txt")), 1);
        // The answer may come after the dialog was closed; it still counts.
        QTRY_COMPARE_WITH_TIMEOUT(launches.size(), 1, 3 * LuRegisterLoginManager::transferTimeoutMs());
    }
    setShellExecuteHook(ShellExecuteHook());
    QCOMPARE(launches.size(), launch ? 1 : 0);
}

QTEST_MAIN(TestStartupNetwork)
#include "tst_startupnetwork.moc"
