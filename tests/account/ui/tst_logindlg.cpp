/*
 * Runs the login dialog against a local HTTP test server. Each test builds a fresh LuLoginDlg,
 * fills its named widgets and clicks its buttons, then checks four things: the dialog's result,
 * the message boxes it raised, the requests the server saw, and what the shared DecodeOperator
 * stored. init points all three server URLs at the test server, clears stored account keys and
 * routes, and installs a login-token route, so every test and data row starts alike. Message boxes
 * are modal and would stall the test, so BoxAnswerer or an inline polling timer closes them and
 * records their texts. Several tests turn on the dialog's pending login serial: replies to logins
 * the dialog did not send must leave it untouched, even though they come through the same manager
 * singleton.
 */
#include <QApplication>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "account/ui/lulogindlg.h"
#include "account/ui/luverificationcodeframe.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "tests/support/testhttpserver.h"

namespace {
// The login endpoint; requestCount on this path tells whether the dialog sent a login at all.
const char kLoginPath[] = "/user/userLogin";

// Closes every message box that comes up and remembers its text.
class BoxAnswerer : public QObject
{
public:
    // The timer starts in the constructor, so an answerer must exist before the code that opens a
    // box runs. A box's exec blocks the test body, but this timer still fires inside the box's own
    // event loop.
    BoxAnswerer()
    {
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            // Only a QMessageBox that is the active modal widget is answered. While the dialog
            // under test is the only modal, the cast gives null and the tick does nothing.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            // Closing with Ok makes the box's exec return, so the code that opened it, often still
            // inside a click() call, carries on.
            box->done(QMessageBox::Ok);
        });
        // The timer ticks every 30 ms and stops when the answerer, and with it m_timer, is
        // destroyed at the end of the test's scope.
        m_timer.start(30);
    }
    // Texts are kept in the order the boxes appeared. Tests compare the whole list, so one extra
    // or missing box fails them.
    QStringList texts;

private:
    QTimer m_timer;
};
} // namespace

class TestLoginDlg : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void formHasTheNamedWidgets();
    void enterWithoutLogin();
    void ownLogin_data();
    void ownLogin();
    void ignoresForeignReply_data();
    void ignoresForeignReply();
    void foreignFailureWhileOwnRequestRuns();
    void checksBeforeSending_data();
    void checksBeforeSending();
    void accountRememberedOnce();
    void closingRejectsOnce();
    void registerOpensTheRegistration();
    void forgottenPasswordByPhone();

private:
    void setSavedLogin(const QString &account, const QString &password);
    void expectSavedLogin(const QString &account, const QString &password);

    // The server is owned by the test object. The operator and the manager are process-wide
    // instances shared by every test and by the dialogs, so anything they keep between tests must
    // be reset in init.
    TestHttpServer *m_server = nullptr;
    DecodeOperator *m_op = nullptr;
    LuRegisterLoginManager *m_manager = nullptr;
};

void TestLoginDlg::initTestCase()
{
    // Created once and parented to the test object, so it serves every test function.
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->isListening());
    m_op = DecodeOperator::instance();
    m_manager = LuRegisterLoginManager::instance();
}

void TestLoginDlg::init()
{
    // init runs before each test function and again before each data row, so rows cannot see each
    // other's settings or routes.
    const QString base = m_server->baseUrl().toString();
    m_op->settings->setValue(QStringLiteral("accountServerUrl"), base);
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), base);
    m_op->settings->setValue(QStringLiteral("contentServerUrl"), base);
    // Removes the stored account keys, so account data written by an earlier success cannot
    // satisfy later emptiness checks.
    m_op->settings->remove(QStringLiteral("Accounter"));
    m_op->settings->remove(QStringLiteral("AccInfos"));
    m_server->clearRoutes();
    m_server->clearRequests();
    // clearRoutes also drops this route, so it is added back after clearing; each test adds its
    // own routes on top of it.
    m_server->setRoute("POST", "/api/broad/get_login_token", 200, R"({"uid":"u","login_token":"t"})");
}

void TestLoginDlg::setSavedLogin(const QString &account, const QString &password)
{
    QVERIFY(m_op->saveLoginAccount(account, password));
}

void TestLoginDlg::expectSavedLogin(const QString &account, const QString &password)
{
    // Both outputs are compared, so an empty pair shows that the saved login was cleared rather
    // than kept.
    QString a, p;
    QVERIFY(m_op->loadLoginAccount(a, p));
    QCOMPARE(a, account);
    QCOMPARE(p, password);
}

void TestLoginDlg::formHasTheNamedWidgets()
{
    LuLoginDlg dlg;
    // The other tests find widgets by these object names, so renaming one in the form breaks them
    // all.
    QCOMPARE(dlg.size(), QSize(450, 300));
    auto *straight = dlg.findChild<QToolButton *>("toolButton_straight");
    QVERIFY(straight);
    QCOMPARE(straight->text(), QStringLiteral("直接使用Lumadesk"));
    QVERIFY(dlg.findChild<QToolButton *>("toolButton_register"));
    QVERIFY(dlg.findChild<QToolButton *>("toolButton_forgetPass"));
    auto *login = dlg.findChild<QPushButton *>("pushButton_Login");
    // As the default button, the login button also answers Enter pressed in the form.
    QVERIFY(login && login->isDefault());
    auto *password = dlg.findChild<QLineEdit *>("lineEdit_Password");
    QVERIFY(password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(password->text().isEmpty());
    auto *combo = dlg.findChild<QComboBox *>("comboBox");
    // The combo must be editable so that a new account can be typed beside the remembered ones.
    QVERIFY(combo && combo->isEditable());
}

void TestLoginDlg::enterWithoutLogin()
{
    m_op->setLoginState(true);
    QVERIFY(m_op->isLogin());
    LuLoginDlg dlg;
    // exec blocks, so the click is queued on a single-shot timer owned by the dialog; it fires 50
    // ms later inside exec's event loop.
    QTimer::singleShot(50, &dlg, [&dlg]() { dlg.findChild<QToolButton *>("toolButton_straight")->click(); });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    // Entering without login clears the login flag in memory and in the Loginstate setting, and
    // sends no login request.
    QVERIFY(!m_op->isLogin());
    QVERIFY(!m_op->loginState());
    QCOMPARE(m_op->settings->value(QStringLiteral("Loginstate")).toBool(), false);
    QCOMPARE(m_server->requestCount(kLoginPath), 0);
}

void TestLoginDlg::ownLogin_data()
{
    // Each row gives the server's reply, whether the dialog should accept, and the single box text
    // expected otherwise (empty for success).
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("box");
    QTest::newRow("success") << QByteArray(R"({"errorcode":"10","userName":"Wang","company":"Stage Co"})") << true
                             << QString();
    QTest::newRow("wrong password") << QByteArray(R"({"errorcode":"9"})") << false
                                    << QStringLiteral("用户名或者密码错误!");
    // An empty body is handled like a network timeout, with its own message.
    QTest::newRow("empty reply") << QByteArray() << false << QStringLiteral("网络超时,请检查网络!");
    QTest::newRow("no errorcode") << QByteArray(R"({"userName":"Wang"})") << false
                                  << QStringLiteral("无法识别的错误信息!");
    // errorcode must read as a number. "10" as a string and 10 as a number both mean success,
    // while "yes" gets the same unrecognised-reply message as a missing code.
    QTest::newRow("code not a number") << QByteArray(R"({"errorcode":"yes","userName":"Wang"})") << false
                                       << QStringLiteral("无法识别的错误信息!");
    QTest::newRow("success as number") << QByteArray(R"({"errorcode":10,"userName":"Wang","company":"Stage Co"})")
                                       << true << QString();
}

void TestLoginDlg::ownLogin()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, accepted);
    QFETCH(QString, box);

    // A different account is saved first, so the checks can tell whether the outcome replaces the
    // saved login, clears it or leaves it alone.
    setSavedLogin(QStringLiteral("13700000000"), QStringLiteral("old"));
    // The 50 ms delay keeps the request outstanding long enough to check the disabled button and
    // the serial right after the click.
    m_server->setRoute("POST", kLoginPath, 200, reply, 50);
    BoxAnswerer boxes;
    LuLoginDlg dlg;
    dlg.show();
    dlg.findChild<QComboBox *>("comboBox")->setEditText(QStringLiteral("13912345678"));
    dlg.findChild<QLineEdit *>("lineEdit_Password")->setText(QStringLiteral("typed-pw"));
    auto *login = dlg.findChild<QPushButton *>("pushButton_Login");
    // The spy is set up before the click. errorCode on the manager marks that the reply arrived,
    // after which the dialog's handling is checked.
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    login->click();
    // While its own request is outstanding, the dialog keeps the button disabled and holds a
    // non-zero serial for that request.
    QVERIFY(!login->isEnabled());
    QVERIFY(dlg.pendingLoginSerial() != 0);
    QVERIFY(codes.wait(5000));
    // QTRY lets the button be re-enabled by handling that runs after errorCode was emitted.
    QTRY_VERIFY(login->isEnabled());

    if (accepted) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(!dlg.isVisible());
        QCOMPARE(m_op->accounter().value("userName").toString(), QStringLiteral("Wang"));
        QCOMPARE(m_op->accounter().value("company").toString(), QStringLiteral("Stage Co"));
        // On success there is exactly one remembered account entry, for the typed number, and the
        // saved login becomes the typed pair, replacing the old one.
        QCOMPARE(m_op->accountInfos().size(), 1);
        QCOMPARE(m_op->accountInfos().first().toObject().value("number").toString(), QStringLiteral("13912345678"));
        expectSavedLogin(QStringLiteral("13912345678"), QStringLiteral("typed-pw"));
        QVERIFY(m_op->isLogin());
        QVERIFY(boxes.texts.isEmpty());
    } else {
        // On failure exactly one box with the row's text appears, and the dialog stays open with
        // no result.
        QTRY_COMPARE(boxes.texts, QStringList({box}));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QVERIFY(m_op->accounter().isEmpty());
        // On any failure the saved login is emptied, not restored to the old pair.
        expectSavedLogin(QString(), QString());
    }
}

void TestLoginDlg::ignoresForeignReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("late success") << QByteArray(R"({"errorcode":"10","userName":"Late","company":"X"})");
    QTest::newRow("late failure") << QByteArray(R"({"errorcode":"9"})");
    QTest::newRow("late empty") << QByteArray();
}

void TestLoginDlg::ignoresForeignReply()
{
    QFETCH(QByteArray, reply);
    setSavedLogin(QStringLiteral("13800000001"), QStringLiteral("saved-pw"));
    // The 300 ms delay lets the dialog be built and shown before this reply lands.
    m_server->setRoute("POST", kLoginPath, 200, reply, 300);

    // The silent start-up login, sent before the dialog exists.
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    // Sent straight through the manager, so the dialog holds no serial for it and must treat its
    // reply as someone else's.
    m_manager->login(QStringLiteral("13800000001"), QStringLiteral("saved-pw"));

    BoxAnswerer boxes;
    LuLoginDlg dlg;
    dlg.show();
    QSignalSpy finished(&dlg, &QDialog::finished);
    QVERIFY(codes.wait(5000));
    // The extra 200 ms gives any delayed handling of the reply time to run before the checks.
    QTest::qWait(200);

    // Even a late success leaves no trace: no box, the dialog is not closed, the button stays
    // enabled, nothing is stored and the saved login is untouched.
    QVERIFY(boxes.texts.isEmpty());
    QVERIFY(dlg.isVisible());
    QCOMPARE(finished.count(), 0);
    QVERIFY(dlg.findChild<QPushButton *>("pushButton_Login")->isEnabled());
    QVERIFY(m_op->accounter().isEmpty());
    QVERIFY(m_op->accountInfos().isEmpty());
    expectSavedLogin(QStringLiteral("13800000001"), QStringLiteral("saved-pw"));
}

void TestLoginDlg::foreignFailureWhileOwnRequestRuns()
{
    setSavedLogin(QStringLiteral("13800000002"), QStringLiteral("kept"));
    // The 1200 ms delay keeps the dialog's own request outstanding while the other login fails.
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"9"})", 1200);

    BoxAnswerer boxes;
    LuLoginDlg dlg;
    dlg.show();
    dlg.findChild<QComboBox *>("comboBox")->setEditText(QStringLiteral("13912345670"));
    dlg.findChild<QLineEdit *>("lineEdit_Password")->setText(QStringLiteral("mine"));
    auto *login = dlg.findChild<QPushButton *>("pushButton_Login");
    login->click();
    // The serial is kept so the test can show that handling the foreign reply does not change it.
    const quint64 own = dlg.pendingLoginSerial();
    QVERIFY(own != 0);

    // Another login, sent by someone else, fails at once (nobody listens).
    m_op->settings->setValue(QStringLiteral("accountServerUrl"),
                             QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    // The spies start after the click, so their first emission belongs to the foreign login sent
    // next.
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    QSignalSpy errors(m_manager, &LuRegisterLoginManager::requestError);
    // Now aimed at the closed port, so this request fails at connect, long before the dialog's own
    // delayed reply.
    m_manager->login(QStringLiteral("13800000002"), QStringLiteral("kept"));
    QVERIFY(codes.wait(3000));
    // The connection failure reports code -1 through errorCode and also raises requestError once.
    QCOMPARE(codes.first().at(1).toInt(), -1);
    QCOMPARE(errors.count(), 1);
    QTest::qWait(150);
    QVERIFY(boxes.texts.isEmpty());
    // The foreign failure neither re-enables the button nor clears the pending serial or the saved
    // login.
    QVERIFY(!login->isEnabled());
    QCOMPARE(dlg.pendingLoginSerial(), own);
    expectSavedLogin(QStringLiteral("13800000002"), QStringLiteral("kept"));

    // Then the dialog's own answer comes and is acted on.
    QVERIFY(codes.wait(5000));
    QTRY_COMPARE(boxes.texts, QStringList({QStringLiteral("用户名或者密码错误!")}));
    QVERIFY(login->isEnabled());
    // Once its own reply is handled, the serial returns to 0 and the failure clears the saved
    // login.
    QCOMPARE(dlg.pendingLoginSerial(), quint64(0));
    expectSavedLogin(QString(), QString());
    QVERIFY(dlg.isVisible());
}

void TestLoginDlg::checksBeforeSending_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("box");
    // Empty account or empty password gives one message. A number that is too short, an 11-digit
    // number not starting with 1, or an email whose domain ends in one letter gives another.
    QTest::newRow("no account") << "" << "pw" << "账号密码不能为空!";
    QTest::newRow("no password") << "13800000000" << "" << "账号密码不能为空!";
    QTest::newRow("short number") << "12345" << "x" << "邮箱或手机号码不符合规范!";
    QTest::newRow("number not starting with 1") << "23800000000" << "x" << "邮箱或手机号码不符合规范!";
    QTest::newRow("one-letter domain end") << "ann@example.c" << "x" << "邮箱或手机号码不符合规范!";
}

void TestLoginDlg::checksBeforeSending()
{
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, box);
    BoxAnswerer boxes;
    LuLoginDlg dlg;
    dlg.show();
    dlg.findChild<QComboBox *>("comboBox")->setEditText(account);
    dlg.findChild<QLineEdit *>("lineEdit_Password")->setText(password);
    dlg.findChild<QPushButton *>("pushButton_Login")->click();
    // No QTRY is needed: the box opens inside click() and the answerer closes it from within the
    // box's loop, so the text is recorded by the time click returns.
    QCOMPARE(boxes.texts, QStringList{box});
    QVERIFY(dlg.findChild<QPushButton *>("pushButton_Login")->isEnabled());
    // A rejected form never starts a request: the serial stays 0, and 100 ms later the server
    // still has no login.
    QCOMPARE(dlg.pendingLoginSerial(), quint64(0));
    QTest::qWait(100);
    QCOMPARE(m_server->requestCount(kLoginPath), 0);
}

void TestLoginDlg::accountRememberedOnce()
{
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"10","userName":"Wang","company":"Stage Co"})");
    // Two rounds log in with the same email account.
    for (int i = 0; i < 2; ++i) {
        LuLoginDlg dlg;
        dlg.show();
        if (i == 1)
            QCOMPARE(dlg.findChild<QComboBox *>("comboBox")->currentText(), QStringLiteral("ann@example.cn"));
        dlg.findChild<QComboBox *>("comboBox")->setEditText(QStringLiteral("ann@example.cn"));
        dlg.findChild<QLineEdit *>("lineEdit_Password")->setText(QStringLiteral("pw"));
        dlg.findChild<QPushButton *>("pushButton_Login")->click();
        // Success hides the dialog; the test waits up to 5 s for it.
        QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 5000);
    }
    // Logging in twice with the same account leaves a single remembered entry.
    QCOMPARE(m_op->accountInfos().size(), 1);
    const QJsonObject entry = m_op->accountInfos().first().toObject();
    QCOMPARE(entry.value("number").toString(), QStringLiteral("ann@example.cn"));
    QCOMPARE(m_server->requestCount(kLoginPath), 2);
    const QJsonObject body = QJsonDocument::fromJson(m_server->requestsFor(kLoginPath).last().body).object();
    // keys() comes back sorted, so this checks the exact set: an email account is sent under
    // email, with no telephone key.
    QCOMPARE(body.keys(), QStringList({"action", "email", "machineCode", "password"}));
}

void TestLoginDlg::closingRejectsOnce()
{
    LuLoginDlg dlg;
    dlg.show();
    QSignalSpy rejected(&dlg, &QDialog::rejected);
    // Closing a shown dialog emits rejected exactly once and sets the result to Rejected.
    QVERIFY(dlg.close());
    QCOMPARE(rejected.count(), 1);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    QVERIFY(!dlg.isVisible());
}

void TestLoginDlg::registerOpensTheRegistration()
{
    LuLoginDlg dlg;
    dlg.show();
    QString opened;
    // The click is queued so that the registration dialog, opened modally by it, runs inside the
    // event loop while this test body keeps control.
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.findChild<QToolButton *>("toolButton_register")->click(); });
    QTimer poll;
    // Any modal other than the login dialog is recorded by class name and rejected, so its exec
    // returns and the login dialog goes on.
    connect(&poll, &QTimer::timeout, this, [&]() {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            if (modal != &dlg) {
                opened = QString::fromLatin1(modal->metaObject()->className());
                qobject_cast<QDialog *>(modal)->reject();
            }
        }
    });
    poll.start(30);
    QTRY_COMPARE_WITH_TIMEOUT(opened, QStringLiteral("LuRegisterDlg"), 5000);
    // Closing the registration dialog leaves the login dialog open.
    QVERIFY(dlg.isVisible());
}

// Forgotten password of a phone account: SMS code, new password, and the
// login dialog's password field is emptied.
void TestLoginDlg::forgottenPasswordByPhone()
{
    // The validate value returned here is the one the poll later types as the SMS code.
    m_server->setRoute("POST", "/user/change", 200, R"({"errorcode":"0","validate":"2580"})");
    // The userChange reply carries errorcode 5; after it the test expects exactly one message box
    // and an emptied password field.
    m_server->setRoute("POST", "/user/userChange", 200, R"({"errorcode":"5"})");
    LuLoginDlg dlg;
    dlg.show();
    auto *password = dlg.findChild<QLineEdit *>("lineEdit_Password");
    password->setText(QStringLiteral("forgotten"));
    QStringList seen;
    QStringList boxes;
    QTimer poll;
    // Each tick closes and records any box, records each dialog class the first time it is seen,
    // and moves the open dialog one step further.
    connect(&poll, &QTimer::timeout, this, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == &dlg)
            return;
        const QString cls = QString::fromLatin1(modal->metaObject()->className());
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            boxes << box->text();
            box->done(QMessageBox::Ok);
            return;
        }
        if (!seen.contains(cls))
            seen << cls;
        if (cls == QLatin1String("LuGetbackPasswordDlg")) {
            auto *number = modal->findChild<QLineEdit *>("lineEditNumber");
            auto *sms = modal->findChild<QLineEdit *>("lineEdit_SMS");
            // First stage, taken while the number is empty: fill the phone number, copy the
            // picture verification code into its field and ask for the SMS.
            if (number->text().isEmpty()) {
                number->setText(QStringLiteral("13800000000"));
                auto *frame = modal->findChild<QFrame *>("frame");
                modal->findChild<QLineEdit *>("lineEdit_VerificationCode")
                    ->setText(static_cast<LuVerificationCodeFrame *>(frame)->text());
                modal->findChild<QToolButton *>("toolButton_getSMS")->click();
            } else if (sms->text().isEmpty() && m_server->requestCount("/user/change") == 1) {
                QTest::qWait(300);
                sms->setText(QStringLiteral("2580"));
                modal->findChild<QToolButton *>("toolButton_OK")->click();
            }
        } else if (cls == QLatin1String("LuResetPasswordDlg")) {
            auto *first = modal->findChild<QLineEdit *>("lineEdit_pass");
            // The same dialog is seen on several ticks, so it is filled and confirmed only while
            // its first field is still empty.
            if (first->text().isEmpty()) {
                first->setText(QStringLiteral("new-pw"));
                modal->findChild<QLineEdit *>("lineEdit_NewPass")->setText(QStringLiteral("new-pw"));
                modal->findChild<QToolButton *>("toolButtonOK")->click();
            }
        }
    });
    poll.start(30);
    // Queued so the chain of modal dialogs runs inside nested exec loops, with the poll timer
    // driving each one.
    QTimer::singleShot(0, &dlg, [&dlg]() { dlg.findChild<QToolButton *>("toolButton_forgetPass")->click(); });
    // The flow counts as finished when the login dialog's password field has been emptied, within
    // 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(password->text().isEmpty(), 10000);
    QCOMPARE(seen, QStringList({"LuGetbackPasswordDlg", "LuResetPasswordDlg"}));
    QCOMPARE(boxes, QStringList{"修改密码成功!"});
    const auto changes = m_server->requestsFor("/user/userChange");
    QCOMPARE(changes.size(), 1);
    // The single change request names the phone account under telephone.
    QCOMPARE(QJsonDocument::fromJson(changes.first().body).object().value("telephone").toString(),
             QStringLiteral("13800000000"));
    QVERIFY(dlg.isVisible());
}

QTEST_MAIN(TestLoginDlg)
#include "tst_logindlg.moc"
