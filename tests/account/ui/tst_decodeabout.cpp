/*
 * Drives the page against a local test HTTP server that stands in for the account, points and
 * content servers. It checks which panel shows for signed-in and signed-out users, which rows each
 * language hides, and how the bean balance is fetched and shown. The page reads the shared
 * DecodeOperator, so init resets language, login state, server routes and the saved login before
 * every test. cleanup waits for outstanding token replies and then clears the user id and token.
 * Modal dialogs are answered by a timer or ModalAnswerer, and file opening is recorded instead of
 * performed.
 */
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QtTest>

#include "account/ui/decodeabout.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/modalanswerer.h"
#include "tests/support/testhttpserver.h"

namespace {
// Server paths for the balance query, the sign-in and the platform token.
const char kBeanPath[] = "/api/broad/get_bean_info";
const char kLoginPath[] = "/user/userLogin";
const char kTokenPath[] = "/api/broad/get_login_token";

// findChild gives null when no child has the name; the tests use the result unchecked, so they
// depend on these object names existing in the page.
QFrame *frameOf(QWidget &page, const char *name)
{
    return page.findChild<QFrame *>(QLatin1String(name));
}

QLabel *labelOf(QWidget &page, const char *name)
{
    return page.findChild<QLabel *>(QLatin1String(name));
}
} // namespace

// Records the documents the page asks the desktop to open; opens nothing.
class DocumentRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Registered as the handler for file URLs in manualLinkSaysWhatFails; it only appends, so a
    // test can compare exactly which URLs would have been opened.
    void openUrl(const QUrl &url) { urls << url; }
};

class TestDecodeAbout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void panelsFollowOnlyThePageButtons_data();
    void panelsFollowOnlyThePageButtons();
    void languageHidesRows_data();
    void languageHidesRows();
    void picturesAreShown();
    void balanceFromReply_data();
    void balanceFromReply();
    void initAsksWhenAUserIdIsKnown();
    void logoutSendsNoPassword();
    void refusesPlainHttpToAnotherHost();
    void balanceOnlyOverATrustedCertificate_data();
    void balanceOnlyOverATrustedCertificate();
    void loginDialogSwitchesPanels_data();
    void loginDialogSwitchesPanels();
    void welcomeLineIsPlainText();
    void manualLinkSaysWhatFails_data();
    void manualLinkSaysWhatFails();

private:
    // Created once in initTestCase and shared by every test; init clears its routes and its
    // request log.
    TestHttpServer *m_server = nullptr;
    DecodeOperator *m_op = nullptr;
    // Counts sigTokenChanged signals with a non-empty user id since init; cleanup compares it with
    // the token requests the server received.
    int m_tokensSet = 0;
};

void TestDecodeAbout::initTestCase()
{
    lumaretInitResources();
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->isListening());
    m_op = DecodeOperator::instance();
    const QString base = m_server->baseUrl().toString();
    // All three addresses go to the local server, so no test reaches another host unless it sets
    // an address itself.
    for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
        m_op->settings->setValue(QLatin1String(key), base);
    LuRegisterLoginManager::instance();
    // Only tokens that set a user are counted; a clear with an empty id, as cleanup makes, does
    // not count.
    connect(m_op, &DecodeOperator::sigTokenChanged, this, [this](const QString &uid) {
        if (!uid.isEmpty())
            ++m_tokensSet;
    });
}

// A sign-in fetches a platform token; its answer must not reach the next test.
void TestDecodeAbout::cleanup()
{
    // Compares against the server's own count rather than a fixed number, since a test may sign in
    // zero, one or more times; waits up to five seconds.
    QTRY_VERIFY_WITH_TIMEOUT(m_tokensSet >= m_server->requestCount(kTokenPath), 5000);
    m_op->setLoginState(false);
    m_op->setUserIdAndToken(QString(), QString());
}

void TestDecodeAbout::init()
{
    // Restores the points address, which refusesPlainHttpToAnotherHost and
    // balanceOnlyOverATrustedCertificate point elsewhere.
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), m_server->baseUrl().toString());
    m_op->setLanguage(0);
    m_op->setLoginState(false);
    // Clearing the routes drops every earlier answer, so the token route is added back and each
    // test starts with only that answer plus its own.
    m_server->clearRoutes();
    m_server->clearRequests();
    m_tokensSet = 0;
    m_server->setRoute("POST", kTokenPath, 200, R"({"uid":"7","login_token":"t-7"})");
    // Every test starts with a saved login; its password is the one the balance request must
    // carry.
    QVERIFY(m_op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("plain-pw")));
}

void TestDecodeAbout::panelsFollowOnlyThePageButtons_data()
{
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("signed in") << true;
    QTest::newRow("signed out") << false;
}

void TestDecodeAbout::panelsFollowOnlyThePageButtons()
{
    QFETCH(bool, signedIn);
    m_op->setAccounter(QJsonObject{{"userName", "Ann"}, {"company", "Acme"}});
    m_op->setLoginState(signedIn);
    DecodeAbout page;
    // The panels are chosen when the page is built: frame_2 when signed in, frame_3 when signed
    // out.
    QCOMPARE(frameOf(page, "frame_2")->isHidden(), !signedIn);
    QCOMPARE(frameOf(page, "frame_3")->isHidden(), signedIn);
    if (signedIn)
        QCOMPARE(labelOf(page, "label_11")->text(), QStringLiteral("欢迎用户:Ann"));

    // A sign-in or sign-out made elsewhere does not switch the panels.
    m_op->setLoginState(!signedIn);
    QCOMPARE(frameOf(page, "frame_2")->isHidden(), !signedIn);

    if (signedIn) {
        // Signs in again first so the quit button has a session to end; the click must hide
        // frame_2, show frame_3 and clear the login state.
        m_op->setLoginState(true);
        page.findChild<QToolButton *>(QStringLiteral("toolButtonQuit"))->click();
        QVERIFY(frameOf(page, "frame_2")->isHidden());
        QVERIFY(!frameOf(page, "frame_3")->isHidden());
        QVERIFY(!m_op->isLogin());
        // The saved login stays.
        QString account, password;
        QVERIFY(m_op->loadLoginAccount(account, password));
        QCOMPARE(account, QStringLiteral("13800000000"));
    }
}

void TestDecodeAbout::languageHidesRows_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("chinese") << 0;
    QTest::newRow("english") << 1;
}

void TestDecodeAbout::languageHidesRows()
{
    QFETCH(int, language);
    m_op->setLanguage(language);
    DecodeAbout page;
    const bool chinese = language == 0;
    // Language 0 hides labels 14 and 25 and shows the code picture and labels 3, 6 and 4; language
    // 1 does the opposite.
    for (const char *name : {"label_14", "label_25"})
        QCOMPARE(labelOf(page, name)->isHidden(), chinese);
    for (const char *name : {"label_qrCode", "label_3", "label_6", "label_4"})
        QCOMPARE(labelOf(page, name)->isHidden(), !chinese);
    m_op->setLanguage(0);
}

void TestDecodeAbout::picturesAreShown()
{
    DecodeAbout page;
    QLabel *qr = labelOf(page, "label_qrCode");
    QVERIFY(!qr->pixmap(Qt::ReturnByValue).isNull());
    // The main picture is 160 by 160; the five small ones, and the label_qrCode_2 widget itself,
    // are 80 by 80.
    QCOMPARE(qr->pixmap(Qt::ReturnByValue).size(), QSize(160, 160));
    for (const char *name : {"label_qrCode_2", "label_qrCode_5", "label_qrCode_6", "label_qrCode_7", "label_qrCode_8"}) {
        QLabel *label = labelOf(page, name);
        QVERIFY2(!label->pixmap(Qt::ReturnByValue).isNull(), name);
        QCOMPARE(label->pixmap(Qt::ReturnByValue).size(), QSize(80, 80));
    }
    QCOMPARE(labelOf(page, "label_qrCode_2")->size(), QSize(80, 80));
    QVERIFY(labelOf(page, "label_7")->text().contains(QStringLiteral("LumaretLumadesk说明书(PDF)")));
}

void TestDecodeAbout::balanceFromReply_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    // Only a bean given as a JSON string of digits is shown as sent; a JSON number, non-digit
    // text, an empty body or non-JSON all show 0.
    QTest::newRow("bean as text") << "13800000000" << QByteArray(R"({"uid":"7","bean":"120"})") << "120";
    QTest::newRow("bean as number") << "13800000000" << QByteArray(R"({"bean":120})") << "0";
    QTest::newRow("bean not a number") << "ann@example.invalid" << QByteArray(R"({"bean":"many"})") << "0";
    QTest::newRow("empty body") << "13800000000" << QByteArray() << "0";
    QTest::newRow("not json") << "13800000000" << QByteArray("<html>") << "0";
}

void TestDecodeAbout::balanceFromReply()
{
    QFETCH(QString, account);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);
    // The account decides the request's key: an address with @ is sent as email, anything else as
    // telephone.
    QVERIFY(m_op->saveLoginAccount(account, QStringLiteral("plain-pw")));
    m_server->setRoute("POST", kBeanPath, 200, reply);
    DecodeAbout page;
    QLabel *count = labelOf(page, "label_beanCount");
    // The stale text makes sure the check sees the reply's value being written, not a leftover.
    count->setText(QStringLiteral("stale"));
    // Setting a user id and token is what starts the balance request.
    m_op->setUserIdAndToken(QStringLiteral("7"), QStringLiteral("t"));
    QTRY_COMPARE_WITH_TIMEOUT(count->text(), shown, 5000);

    QCOMPARE(m_server->requestCount(kBeanPath), 1);
    const TestHttpServer::Request request = m_server->requestsFor(kBeanPath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // The body is sent as indented JSON, which contains newlines.
    QVERIFY(request.body.contains('\n')); // indented
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    const QString key = account.contains('@') ? QStringLiteral("email") : QStringLiteral("telephone");
    // Exactly four keys are sent; they are sorted because QJsonObject::keys returns its keys in
    // sorted order.
    QStringList keys{key, "login_token", "password", "uid"};
    keys.sort();
    QCOMPARE(body.keys(), keys);
    QCOMPARE(body.value(key).toString(), account);
    QCOMPARE(body.value("password").toString(), QStringLiteral("plain-pw"));
    QCOMPARE(body.value("uid").toString(), QStringLiteral("7"));
    QCOMPARE(body.value("login_token").toString(), QStringLiteral("t"));
    m_op->setUserIdAndToken(QString(), QString());
}

void TestDecodeAbout::initAsksWhenAUserIdIsKnown()
{
    m_server->setRoute("POST", kBeanPath, 200, R"({"bean":"5"})");
    {
        // Built with no user id, the page sends nothing; built after an id is known, it asks once
        // at construction.
        DecodeAbout page;
        QCOMPARE(page.pointsRequestCount(), 0);
    }
    m_op->setUserIdAndToken(QStringLiteral("7"), QStringLiteral("t"));
    DecodeAbout page;
    QCOMPARE(page.pointsRequestCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(labelOf(page, "label_beanCount")->text(), QStringLiteral("5"), 5000);
    m_op->setUserIdAndToken(QString(), QString());
}

void TestDecodeAbout::logoutSendsNoPassword()
{
    // The extra route argument slows the balance answer so the sign-out below comes before it.
    m_server->setRoute("POST", kBeanPath, 200, R"({"bean":"9"})", 300);
    m_op->setLoginState(true);
    // Signing in fetches the platform token; waiting for t-7 means the page is built with a user
    // id and asks at once.
    QTRY_COMPARE_WITH_TIMEOUT(m_op->token(), QStringLiteral("t-7"), 5000);
    DecodeAbout page;
    QCOMPARE(page.pointsRequestCount(), 1);
    QVERIFY(m_server->waitForRequests(kBeanPath, 1, 5000));
    // Signing out before the answer: no request with empty credentials goes
    // out, and the late answer for the old token is not shown.
    page.findChild<QToolButton *>(QStringLiteral("toolButtonQuit"))->click();
    QCOMPARE(page.pointsRequestCount(), 1);
    QCOMPARE(labelOf(page, "label_beanCount")->text(), QString());
    // Waits past the slowed answer, so a late reply would already have been applied and would show
    // here.
    QTest::qWait(800);
    QCOMPARE(m_server->requestCount(kBeanPath), 1);
    QCOMPARE(labelOf(page, "label_beanCount")->text(), QString());
}

void TestDecodeAbout::refusesPlainHttpToAnotherHost()
{
    // A plain-http address on a host other than this computer: the page must send nothing even
    // once a user id is set.
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), QStringLiteral("http://points.example.invalid"));
    DecodeAbout page;
    m_op->setUserIdAndToken(QStringLiteral("7"), QStringLiteral("t"));
    QCOMPARE(page.pointsRequestCount(), 0);
    m_op->setUserIdAndToken(QString(), QString());
}

void TestDecodeAbout::balanceOnlyOverATrustedCertificate_data()
{
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<QString>("shown");
    QTest::newRow("self-signed, not trusted") << false << QStringLiteral("0");
    // The same peer once its certificate is trusted: the refusal above is
    // the certificate's, not the peer's.
    QTest::newRow("same certificate, trusted") << true << QStringLiteral("120");
}

void TestDecodeAbout::balanceOnlyOverATrustedCertificate()
{
    QFETCH(bool, trusted);
    QFETCH(QString, shown);
    // A TLS test server on loopback uses a fixture certificate; the default SSL configuration
    // trusts it only in the trusted row and is restored after the page is gone.
    const QString fixtures = QStringLiteral(LUMARET_TLS_FIXTURES);
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(fixtures + QStringLiteral("/loopback-cert.pem"), QSsl::Pem);
    QCOMPARE(certificates.size(), 1);
    QFile keyFile(fixtures + QStringLiteral("/loopback-key.pem"));
    QVERIFY(keyFile.open(QIODevice::ReadOnly));
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    TestHttpServer peer;
    QVERIFY(peer.useTls(certificates.first(), key));
    peer.setRoute("POST", kBeanPath, 200, R"({"uid":"7","bean":"120"})");
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), peer.baseUrl().toString());
    QVERIFY(peer.baseUrl().toString().startsWith(QLatin1String("https://127.0.0.1:")));

    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration withPeer = original;
        withPeer.addCaCertificate(certificates.first());
        QSslConfiguration::setDefaultConfiguration(withPeer);
    }
    {
        DecodeAbout page;
        QLabel *count = labelOf(page, "label_beanCount");
        m_op->setUserIdAndToken(QStringLiteral("7"), QStringLiteral("t"));
        // The page starts one request in both rows; the rows differ only in what reaches the peer.
        QCOMPARE(page.pointsRequestCount(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(count->text(), shown, 10000);
    }
    QSslConfiguration::setDefaultConfiguration(original);
    m_op->setUserIdAndToken(QString(), QString());

    // The program reached the peer; only over a trusted certificate did the
    // handshake end and the body, with the password, go out.
    QVERIFY(peer.connectionCount() >= 1);
    QCOMPARE(peer.encryptedCount() > 0, trusted);
    QCOMPARE(peer.requestCount(kBeanPath), trusted ? 1 : 0);
}

void TestDecodeAbout::loginDialogSwitchesPanels_data()
{
    QTest::addColumn<bool>("viaLogin");
    QTest::newRow("signed in through the dialog") << true;
    QTest::newRow("entered without an account") << false;
}

void TestDecodeAbout::loginDialogSwitchesPanels()
{
    QFETCH(bool, viaLogin);
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"10","userName":"Bo","company":"Acme"})");
    m_server->setRoute("POST", kBeanPath, 200, R"({"bean":"42"})");
    DecodeAbout page;
    QVERIFY(!frameOf(page, "frame_3")->isHidden());
    // Polls every 30 ms for the active modal: message boxes are closed with OK, and the login
    // dialog is driven only once, either by signing in or by entering without an account.
    QTimer driver;
    bool driven = false;
    connect(&driver, &QTimer::timeout, this, [&]() {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            box->done(QMessageBox::Ok);
            return;
        }
        if (!modal || driven || !modal->inherits("LuLoginDlg"))
            return;
        driven = true;
        if (viaLogin) {
            modal->findChild<QComboBox *>(QStringLiteral("comboBox"))->setEditText(QStringLiteral("13912345678"));
            modal->findChild<QLineEdit *>(QStringLiteral("lineEdit_Password"))->setText(QStringLiteral("pw"));
            modal->findChild<QPushButton *>(QStringLiteral("pushButton_Login"))->click();
        } else {
            modal->findChild<QToolButton *>(QStringLiteral("toolButton_straight"))->click();
        }
    });
    driver.start(30);
    // The click opens the login dialog, and the checks below run only after the timer's lambda has
    // dealt with it; the timer is stopped before them.
    page.findChild<QToolButton *>(QStringLiteral("toolButtonLogin"))->click();
    driver.stop();
    QVERIFY(driven);
    QCOMPARE(frameOf(page, "frame_2")->isHidden(), !viaLogin);
    QCOMPARE(frameOf(page, "frame_3")->isHidden(), viaLogin);
    if (viaLogin) {
        QCOMPARE(labelOf(page, "label_11")->text(), QStringLiteral("欢迎用户:Bo"));
        // The balance follows the token the sign-in fetched.
        QTRY_COMPARE_WITH_TIMEOUT(labelOf(page, "label_beanCount")->text(), QStringLiteral("42"), 5000);
    }
    m_op->setLoginState(false);
}

void TestDecodeAbout::welcomeLineIsPlainText()
{
    // A user name with markup must be shown as literal text: the label's format is plain and its
    // text keeps the tags.
    m_op->setAccounter(QJsonObject{{"userName", "<b>x</b>"}});
    m_op->setLoginState(true);
    DecodeAbout page;
    QCOMPARE(labelOf(page, "label_11")->textFormat(), Qt::PlainText);
    QCOMPARE(labelOf(page, "label_11")->text(), QStringLiteral("欢迎用户:<b>x</b>"));
    m_op->setLoginState(false);
}

void TestDecodeAbout::manualLinkSaysWhatFails_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("text"); // %1: the manual's path; empty: opened, no box
    QTest::newRow("zh present") << 0 << true << QString();
    QTest::newRow("zh missing") << 0 << false << QStringLiteral("未找到用户手册：%1");
    QTest::newRow("en present") << 1 << true << QString();
    QTest::newRow("en missing") << 1 << false << QStringLiteral("User manual not found: %1");
}

void TestDecodeAbout::manualLinkSaysWhatFails()
{
    QFETCH(int, language);
    QFETCH(bool, present);
    QFETCH(QString, text);
    m_op->setLanguage(language);
    QTranslator translator;
    // Language 1 loads the English translation so the missing-file box is checked in English; the
    // manual's file name also depends on the language.
    if (language == 1) {
        QVERIFY(translator.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QCoreApplication::installTranslator(&translator);
    }
    const QString manual = QCoreApplication::applicationDirPath()
                           + (language == 1 ? QStringLiteral("/lumaretassist_EN.pdf") : QStringLiteral("/lumaretassist.pdf"));
    // Removed first so a file left by an earlier run cannot make a missing row find the manual.
    QFile::remove(manual);
    if (present) {
        QFile file(manual);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    DocumentRecorder desktop;
    // File URLs go to the recorder, so a present manual is recorded, not opened.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "openUrl");

    DecodeAbout page;
    // Presses OK on any box that appears and keeps its text and title for the checks below.
    ModalAnswerer answer(ModalAnswerer::clickButton(QMessageBox::Ok));
    // Emitting linkActivated on the label runs the page's handler directly, without a mouse click.
    emit labelOf(page, "label_7")->linkActivated(QStringLiteral("#"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QFile::remove(manual);
    m_op->setLanguage(0);

    if (text.isEmpty()) {
        QVERIFY(!answer.answered());
        QCOMPARE(desktop.urls, QList<QUrl>{QUrl::fromLocalFile(manual)});
    } else {
        QVERIFY(answer.answered());
        // The path in the message uses the platform's native separators.
        QCOMPARE(answer.modalText(), text.arg(QDir::toNativeSeparators(manual)));
        QCOMPARE(answer.modalTitle(), language == 1 ? QStringLiteral("Hint") : QStringLiteral("提示"));
        QVERIFY(desktop.urls.isEmpty());
    }
}

QTEST_MAIN(TestDecodeAbout)
#include "tst_decodeabout.moc"
