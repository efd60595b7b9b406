#include "app/shell/appmain.h"
#include "app/shell/decodetool.h"
#include "app/shell/logingate.h"
#include "app/state/decodeoperator.h"
#include "account/ui/lulogindlg.h"
#include "account/ui/luregisterloginmanager.h"
#include "tests/support/modalanswerer.h"
#include "platform/shellexecute/shellexecute.h"
#include "src/lumaretresources.h"
#include "tests/support/testhttpserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>
#include <QToolButton>
#include <QtTest>

// Start-up road: update check, login gate and the main window, driven in
// process against loopback peers.
class TestStartup : public QObject
{
    Q_OBJECT

private:
    TestHttpServer *m_account = nullptr;
    QString m_closedUrl;

    static QByteArray loginReply(int code)
    {
        return QStringLiteral("{\"errorcode\":\"%1\",\"userName\":\"abc\",\"company\":\"ACME\"}").arg(code).toUtf8();
    }

    // Waits until the monotonic clock, which Qt's timers use, is at the given
    // millisecond within its second.
    static void waitForMonotonicFraction(int wanted)
    {
        for (;;) {
            QElapsedTimer now;
            now.start();
            const qint64 at = now.msecsSinceReference() % 1000;
            if (at >= wanted && at < wanted + 20)
                return;
            // Sleep to just before the wanted millisecond, then look again.
            const qint64 ahead = (wanted - 5 - at + 1000) % 1000;
            if (ahead > 0 && ahead < 995)
                QThread::msleep(static_cast<unsigned long>(ahead));
        }
    }

    static bool anyMainWindow()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<DecodeTool *>(w))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        lumaretInitResources();
        installStartupLoginGate();
        m_closedUrl = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
        QSettings *settings = DecodeOperator::instance()->settings;
        m_account = new TestHttpServer(this);
        QVERIFY(m_account->isListening());
        settings->setValue("accountServerUrl", m_account->baseUrl().toString());
        settings->setValue("pointsServerUrl", m_closedUrl);
        settings->setValue("contentServerUrl", m_closedUrl);
        // Load the network stack once (libraries, proxy and TLS set-up), so the
        // gate's 3000 ms budget measures the gate, not a cold process.
        QVERIFY(!LuRegisterLoginManager::instance()->checkForUpdate());
    }

    void init()
    {
        m_account->clearRoutes();
        m_account->clearRequests();
    }

    void silentLoginWithCodeTenSkipsTheDialog()
    {
        DecodeOperator *state = DecodeOperator::instance();
        QVERIFY(state->saveLoginAccount("13800000000", "pw-1"));
        state->setLoginState(true);
        m_account->setRoute("POST", "/user/userLogin", 200, loginReply(10));

        ModalAnswerer unexpected(ModalAnswerer::reject(), 4000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(state->loginGate());
        QVERIFY(clock.elapsed() < 3000);
        QVERIFY(!unexpected.answered());
        QVERIFY(state->isLogin());
        QCOMPARE(m_account->requestCount("/user/userLogin"), 1);
        QString account, password;
        QVERIFY(state->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("13800000000"));
        QCOMPARE(password, QStringLiteral("pw-1"));
    }

    void slowSilentLoginFallsBackToTheDialog()
    {
        DecodeOperator *state = DecodeOperator::instance();
        QVERIFY(state->saveLoginAccount("13900000000", "pw-2"));
        state->setLoginState(true);
        m_account->setRoute("POST", "/user/userLogin", 200, loginReply(10), 5000);

        // Start where a coarse 3000 ms timer would be moved to the half second
        // before its deadline (150 ms early): the gate's wait must not end
        // before its 3000 ms.
        registerRequestOperatorMetaType();
        QSignalSpy answers(LuRegisterLoginManager::instance(), &LuRegisterLoginManager::errorCode);
        waitForMonotonicFraction(690);
        QElapsedTimer clock;
        clock.start();
        qint64 shownAfter = -1;
        ModalAnswerer closeDialog([&](QWidget *modal) {
            shownAfter = clock.elapsed();
            qobject_cast<QDialog *>(modal)->reject();
        });
        QVERIFY(!state->loginGate());
        QVERIFY(closeDialog.answered());
        QCOMPARE(closeDialog.modalClass(), QStringLiteral("LuLoginDlg"));
        // A precise timer fires at its millisecond, never before; the upper
        // bound leaves the loaded machine room.
        QVERIFY2(shownAfter >= 2995 && shownAfter < 6000, qPrintable(QString::number(shownAfter)));

        // The late answer of the silent login changes nothing of the saved login.
        QVERIFY(m_account->waitForRequests("/user/userLogin", 1, 1000));
        QTRY_VERIFY_WITH_TIMEOUT(!answers.isEmpty(), 15000);
        QCOMPARE(answers.first().at(0).value<RequestOperator>(), RequestOperator::Login);
        QCOMPARE(answers.first().at(1).toInt(), 10);
        QString account, password;
        QVERIFY(state->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("13900000000"));
        QCOMPARE(password, QStringLiteral("pw-2"));
    }

    // A refused silent login (wrong password) opens the dialog at once and
    // signs out; the saved login stays for the dialog's user to replace.
    void refusedSilentLoginOpensTheDialog()
    {
        DecodeOperator *state = DecodeOperator::instance();
        QVERIFY(state->saveLoginAccount("13600000000", "pw-4"));
        state->setLoginState(true);
        m_account->setRoute("POST", "/user/userLogin", 200, loginReply(9), 100);
        registerRequestOperatorMetaType();
        QSignalSpy answers(LuRegisterLoginManager::instance(), &LuRegisterLoginManager::errorCode);
        int answersWhenShown = -1;
        ModalAnswerer closeDialog([&](QWidget *modal) {
            answersWhenShown = answers.count();
            qobject_cast<QDialog *>(modal)->reject();
        });
        QVERIFY(!state->loginGate());
        QCOMPARE(closeDialog.modalClass(), QStringLiteral("LuLoginDlg"));
        // The refusal ended the wait, not the gate's timer.
        QCOMPARE(answersWhenShown, 1);
        QCOMPARE(answers.first().at(1).toInt(), 9);
        QVERIFY(!state->loginState());
        QCOMPARE(state->settings->value("Loginstate").toBool(), false);
        QCOMPARE(m_account->requestCount("/user/userLogin"), 1);
    }

    // A late answer to an earlier login arrives while the gate waits for its
    // own: the gate keeps waiting its 3000 ms, and the late answer changes
    // neither the login state nor the saved login.
    void lateAnswerToAnEarlierLoginDoesNotEndTheGate()
    {
        DecodeOperator *state = DecodeOperator::instance();
        LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
        QVERIFY(state->saveLoginAccount("13700000000", "pw-3"));
        state->setLoginState(true);
        m_account->queueReply("POST", "/user/userLogin", 200, loginReply(9), 800);
        m_account->queueReply("POST", "/user/userLogin", 200, loginReply(10), 4500);

        registerRequestOperatorMetaType();
        QSignalSpy answers(manager, &LuRegisterLoginManager::errorCode);
        manager->login("13700000000", "earlier");
        QVERIFY(m_account->waitForRequests("/user/userLogin", 1, 2000));

        QElapsedTimer clock;
        clock.start();
        qint64 shownAfter = -1;
        ModalAnswerer closeDialog([&](QWidget *modal) {
            shownAfter = clock.elapsed();
            qobject_cast<QDialog *>(modal)->reject();
        });
        QVERIFY(!state->loginGate());
        QVERIFY(closeDialog.answered());
        QVERIFY2(shownAfter >= 2995, qPrintable(QString::number(shownAfter)));
        QVERIFY(!answers.isEmpty());
        QCOMPARE(answers.first().at(1).toInt(), 9);
        // The earlier login's refusal did not sign out: it was not the newest.
        QVERIFY(state->loginState());

        // The gate's own login answers late; being the newest, it signs in.
        QTRY_COMPARE_WITH_TIMEOUT(answers.count(), 2, 15000);
        QCOMPARE(answers.at(1).at(1).toInt(), 10);
        QVERIFY(state->isLogin());
        QString account, password;
        QVERIFY(state->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("13700000000"));
        QCOMPARE(password, QStringLiteral("pw-3"));
    }

    void closingTheLoginDialogEndsWithoutWindow()
    {
        DecodeOperator::instance()->setLoginState(false);
        ModalAnswerer closeDialog(ModalAnswerer::reject());
        QCOMPARE(runStartup(), 0);
        QVERIFY(closeDialog.answered());
        QCOMPARE(closeDialog.modalClass(), QStringLiteral("LuLoginDlg"));
        QVERIFY(!anyMainWindow());
    }

    void enterWithoutLoginOpensTheMainWindow()
    {
        DecodeOperator *state = DecodeOperator::instance();
        state->setLoginState(false);
        QString windowTitle;
        QSize windowSize;
        QSize screenSize;
        QSize leastSize;
        ModalAnswerer enter([](QWidget *modal) {
            auto *button = modal->findChild<QAbstractButton *>("toolButton_straight");
            QVERIFY(button);
            QCOMPARE(button->text(), QStringLiteral("直接使用Lumadesk"));
            button->click();
        });
        // Once the main window is up: read it, then close it confirming the box.
        QTimer closer;
        closer.setInterval(50);
        connect(&closer, &QTimer::timeout, this, [&]() {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *window = qobject_cast<DecodeTool *>(w);
                if (!window || !window->isVisible())
                    continue;
                closer.stop();
                windowTitle = window->windowTitle();
                windowSize = window->size();
                screenSize = window->screen()->availableGeometry().size();
                leastSize = window->minimumSizeHint();
                auto *ok = new ModalAnswerer(ModalAnswerer::clickButton(QMessageBox::Ok), 10000, this);
                Q_UNUSED(ok);
                QTimer::singleShot(0, window, &QWidget::close);
                return;
            }
        });
        closer.start();
        QCOMPARE(runStartup(), 0);
        QVERIFY(enter.answered());
        QCOMPARE(windowTitle, QStringLiteral("LumaretLumadesk 4.3.0 (未登录)"));
        // 1280 x 768 where the screen allows; never below the least size
        // (read while the window was still settling, a few pixels apart).
        const QSize expected = QSize(1280, 768).boundedTo(screenSize).expandedTo(leastSize);
        QCOMPARE(windowSize.width(), expected.width());
        QVERIFY(qAbs(windowSize.height() - expected.height()) <= 4);
        QVERIFY(!state->loginState());
        QVERIFY(QFileInfo(QDir::homePath() + "/LumaretAssist").isDir());
    }

    void updateCheck_data()
    {
        QTest::addColumn<QByteArray>("versionReply");
        QTest::addColumn<bool>("pendingDownload");
        QTest::addColumn<bool>("launch");
        QTest::newRow("newer on the server") << QByteArray("{\"Version\":\"4.3.1\"}") << false << true;
        QTest::newRow("same version") << QByteArray("{\"Version\":\"4.3.0\"}") << false << false;
        QTest::newRow("no server, download waiting") << QByteArray() << true << true;
        QTest::newRow("no server, nothing waiting") << QByteArray() << false << false;
    }

    void updateCheck()
    {
        QFETCH(QByteArray, versionReply);
        QFETCH(bool, pendingDownload);
        QFETCH(bool, launch);

        TestHttpServer content;
        if (!versionReply.isEmpty())
            content.setRoute("GET", "/LuAssistUpdate/Version.txt", 200, versionReply);
        QSettings *settings = DecodeOperator::instance()->settings;
        settings->setValue("contentServerUrl", versionReply.isEmpty() ? m_closedUrl : content.baseUrl().toString());

        QString downloads = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
        downloads.replace("Velmora/LumaretAssist", "DizuzeRediz/RivezAzoz");
        downloads += "/download";
        QDir(downloads).removeRecursively();
        if (pendingDownload) {
            QVERIFY(QDir().mkpath(downloads));
            QFile marker(downloads + "/update.bin");
            QVERIFY(marker.open(QIODevice::WriteOnly));
        }

        QList<ShellExecuteRequest> launches;
        setShellExecuteHook([&](const ShellExecuteRequest &request) {
            launches << request;
            return qintptr(42);
        });
        QCOMPARE(startPendingUpdate(), launch);
        setShellExecuteHook(ShellExecuteHook());
        settings->setValue("contentServerUrl", m_closedUrl);
        QDir(downloads).removeRecursively();

        QCOMPARE(launches.size(), launch ? 1 : 0);
        if (launch) {
            const QString appDir = QCoreApplication::applicationDirPath();
            QCOMPARE(launches.at(0).operation, QStringLiteral("runas"));
            QCOMPARE(launches.at(0).file, appDir + "/LuUpdaterPro.exe");
            QCOMPARE(launches.at(0).directory, appDir);
            QCOMPARE(launches.at(0).showCommand, 1);
        }
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
