/*
 * Drives the account manager singleton against a local HTTP test server, checking update checks,
 * login replies and request bodies, password-change routing, folder removal and the
 * usage-statistics file. initTestCase starts the server and writes its address into the shared
 * settings. init runs before each test: it resets routes and recorded requests and installs a
 * default points-token route, so any successful login has a token reply. Tests then set routes and
 * call the manager. They either wait on QSignalSpy for asynchronous signals such as errorCode, or
 * time blocking calls like checkForUpdate against the transfer timeout. Settings a test changes
 * are removed again so later tests see the defaults.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <algorithm>
#include <limits>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "account/core/accountprotocol.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/core/lurequestworker.h"
#include "app/state/decodeoperator.h"
#include "tests/support/testhttpserver.h"

namespace {
// Routes served by the test server: the login call, the points-token call made after a successful
// login, and the version file read by the update check.
const char kLoginPath[] = "/user/userLogin";
const char kTokenPath[] = "/api/broad/get_login_token";
const char kVersionPath[] = "/LuAssistUpdate/Version.txt";

// Lower-case hex MD5 of the bytes, the form the tests expect in password fields. For example,
// md5Hex("Geheim 1" + salt text) must equal the login body's password.
QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}
} // namespace

// The server, operator and manager are set once in initTestCase and shared by every test. Login
// state, the saved account and settings left by one test reach the next unless init or the test
// resets them.
class TestAccountManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void versionToNumber_data();
    void versionToNumber();
    void checkForUpdate_data();
    void checkForUpdate();
    void checkForUpdateRefused();
    void checkForUpdateGivesUpAfterTransferTimeout();
    void pendingUpdateDownload_data();
    void pendingUpdateDownload();

    void loginResult_data();
    void loginResult();
    void loginRequestBody();
    void loginUnreachableServer();
    void loginSuccessFetchesPointsToken();
    void replySerialNamesTheAnsweredRequest();
    void removeFolder();
    void settingsShapeTheLogin();
    void transferTimeoutBoundsADrippingReply();
    void onlyTheNewestLoginSetsTheState_data();
    void onlyTheNewestLoginSetsTheState();
    void changePasswordChoosesEndpoint_data();
    void changePasswordChoosesEndpoint();

    void usageStatisticsRoundTrip();
    void usageTimeStamp_data();
    void usageTimeStamp();
    void transferTimeoutIsASetting();

private:
    // Only the account server follows the argument; the points and content servers always stay on
    // the test server. This lets a test make login alone unreachable.
    void pointServersAt(const QString &accountUrl);
    TestHttpServer *m_server = nullptr;
    DecodeOperator *m_op = nullptr;
    LuRegisterLoginManager *m_manager = nullptr;
};

void TestAccountManager::initTestCase()
{
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->isListening());
    m_op = DecodeOperator::instance();
    // The server URLs are written before the manager is first obtained. The second instance() call
    // then checks that the singleton hands back the same object.
    pointServersAt(m_server->baseUrl().toString());
    m_manager = LuRegisterLoginManager::instance();
    QCOMPARE(LuRegisterLoginManager::instance(), m_manager);
}

void TestAccountManager::pointServersAt(const QString &accountUrl)
{
    const QString base = m_server->baseUrl().toString();
    m_op->settings->setValue(QStringLiteral("accountServerUrl"), accountUrl);
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), base);
    m_op->settings->setValue(QStringLiteral("contentServerUrl"), base);
}

void TestAccountManager::init()
{
    // Undoes pointServersAt calls from a previous test that aimed the account server at a closed
    // port.
    pointServersAt(m_server->baseUrl().toString());
    m_server->clearRoutes();
    m_server->clearRequests();
    // Default token reply. Without it, a login that succeeds would post to a path with no route.
    m_server->setRoute("POST", kTokenPath, 200, R"({"uid":"u-1","login_token":"tok-1"})");
}

// ------------------------------------------------------------ update check

void TestAccountManager::versionToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    QTest::newRow("own version") << "4.3.0" << 430;
    QTest::newRow("patch") << "4.3.1" << 431;
    QTest::newRow("wide middle group") << "4.2.20" << 440;
    QTest::newRow("wide last group") << "4.3.10" << 440;
    QTest::newRow("bare number") << "5" << 5;
    QTest::newRow("four groups") << "4.3.0.1" << 4301;
    QTest::newRow("not a number counts 0") << "4.x.1" << 401;
    QTest::newRow("empty") << "" << 0;
    QTest::newRow("empty groups kept") << "4..1" << 401;
    QTest::newRow("very long saturates") << "9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9.9" << std::numeric_limits<int>::max();
}

void TestAccountManager::versionToNumber()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(LuRegisterLoginManager::versionToNumber(text), number);
}

void TestAccountManager::checkForUpdate_data()
{
    // The rows compare against the manager's own version, 4.3.0, as the "equal" row shows. Groups
    // are compared from the left, and "4.3" equals it because missing groups count as 0. Only a
    // 200 reply whose JSON object has a string Version can give true.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("expected");
    QTest::newRow("newer patch") << 200 << QByteArray(R"({"Version":"4.3.1"})") << true;
    // Groups compare from the left: 4.2.20 is older, whatever its weight.
    QTest::newRow("wide middle group is older") << 200 << QByteArray(R"({"Version":"4.2.20"})") << false;
    QTest::newRow("wide last group is newer") << 200 << QByteArray(R"({"Version":"4.3.10"})") << true;
    QTest::newRow("four groups") << 200 << QByteArray(R"({"Version":"4.3.0.1"})") << true;
    QTest::newRow("equal") << 200 << QByteArray(R"({"Version":"4.3.0"})") << false;
    QTest::newRow("older") << 200 << QByteArray(R"({"Version":"4.2.9"})") << false;
    QTest::newRow("bare 5 is newer") << 200 << QByteArray(R"({"Version":"5"})") << true;
    QTest::newRow("missing groups are 0") << 200 << QByteArray(R"({"Version":"4.3"})") << false;
    QTest::newRow("version not a string") << 200 << QByteArray(R"({"Version":999})") << false;
    QTest::newRow("no version member") << 200 << QByteArray(R"({"Other":"9.9.9"})") << false;
    QTest::newRow("invalid json") << 200 << QByteArray("Version=9.9.9") << false;
    QTest::newRow("redirect carrying a newer version") << 302 << QByteArray(R"({"Version":"9.9.9"})") << false;
    QTest::newRow("json array") << 200 << QByteArray(R"([{"Version":"9.9.9"}])") << false;
    QTest::newRow("empty body") << 200 << QByteArray() << false;
    QTest::newRow("not found") << 404 << QByteArray(R"({"Version":"9.9.9"})") << false;
    QTest::newRow("server error") << 500 << QByteArray(R"({"Version":"9.9.9"})") << false;
}

void TestAccountManager::checkForUpdate()
{
    // checkForUpdate blocks and returns its answer directly, so no signal spy is needed.
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, expected);
    // Zero delay and a text/plain content type: the body is read as JSON whatever the header says.
    m_server->setRoute("GET", kVersionPath, status, body, 0, "text/plain");
    QCOMPARE(m_manager->checkForUpdate(), expected);
    // Exactly one GET per call, for every row, including the failing statuses.
    QCOMPARE(m_server->requestCount(kVersionPath), 1);
    QCOMPARE(m_server->requestsFor(kVersionPath).first().method, QByteArray("GET"));
}

void TestAccountManager::checkForUpdateRefused()
{
    // A port with nothing listening, so the connection is refused at once.
    const QString closed = QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort());
    m_op->settings->setValue(QStringLiteral("contentServerUrl"), closed);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->checkForUpdate());
    // A refused connection must end the call well before the transfer timeout, not wait it out.
    QVERIFY(clock.elapsed() < LuRegisterLoginManager::transferTimeoutMs());
}

void TestAccountManager::checkForUpdateGivesUpAfterTransferTimeout()
{
    const int timeout = LuRegisterLoginManager::transferTimeoutMs();
    // The timeout must be positive and small enough that the delayed route below stays within the
    // test's time.
    QVERIFY(timeout > 0 && timeout <= 5000);
    // The reply is held back 3 s longer than the timeout, so only giving up can end the call in
    // time.
    m_server->setRoute("GET", kVersionPath, 200, R"({"Version":"9.9.9"})", timeout + 3000);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->checkForUpdate());
    const qint64 elapsed = clock.elapsed();
    // Qt's coarse timers may fire up to 5 % early.
    QVERIFY2(elapsed >= timeout * 9 / 10 && elapsed < timeout + 1500, qPrintable(QString::number(elapsed)));
    // One request only: after the timeout the call returns false rather than retrying.
    QCOMPARE(m_server->requestCount(kVersionPath), 1);
}

void TestAccountManager::pendingUpdateDownload_data()
{
    // Layouts of the updater's download folder. A visible file or a visible sub-folder, even an
    // empty one, counts as a pending download; a folder holding only a hidden file does not.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<bool>("expected");
    QTest::newRow("absent") << "absent" << false;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("file") << "file" << true;
    QTest::newRow("empty sub-folder") << "subfolder" << true;
    QTest::newRow("hidden file only") << "hidden" << false;
}

void TestAccountManager::pendingUpdateDownload()
{
    QFETCH(QString, layout);
    QFETCH(bool, expected);

    const QString folder = LuRegisterLoginManager::updaterDownloadFolder();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QVERIFY(config.endsWith(QLatin1String("Velmora/LumaretAssist")));
    // The download folder sits beside the app's config folder. The config path's last two
    // components are replaced by another fixed two-level folder followed by download.
    QCOMPARE(folder, config.left(config.size() - int(qstrlen("Velmora/LumaretAssist")))
                         + QStringLiteral("DizuzeRediz/RivezAzoz/download"));

    // Cleared before the row so it starts from exactly its layout, and again at the end so no
    // pending update leaks into later rows.
    QDir(folder).removeRecursively();
    if (layout != QLatin1String("absent"))
        QVERIFY(QDir().mkpath(folder));
    if (layout == QLatin1String("file")) {
        QFile file(folder + QStringLiteral("/setup.bin"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    } else if (layout == QLatin1String("subfolder")) {
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/4.3.1")));
    } else if (layout == QLatin1String("hidden")) {
        QFile file(folder + QStringLiteral("/.partial"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QCOMPARE(m_manager->hasPendingUpdateDownload(), expected);
    QDir(folder).removeRecursively();
}

// ------------------------------------------------------------------ login

void TestAccountManager::loginResult_data()
{
    // expectedCode is -1 when the reply is unreadable or the request failed. It is -2 when the
    // reply is a JSON object whose errorcode is missing or not an integer.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("expectedCode");
    QTest::addColumn<bool>("initialState");
    QTest::addColumn<bool>("expectedState");
    // carriesObject: errorCode's third argument is the parsed reply and sigIsLogin fires once.
    // Otherwise the argument is invalid and no state signal fires. clearsSavedLogin: the stored
    // account and password are emptied.
    QTest::addColumn<bool>("carriesObject");
    QTest::addColumn<bool>("clearsSavedLogin");

    // Code 10 is success and signs in; any other integer code signs out.
    QTest::newRow("success") << QByteArray(R"({"errorcode":"10","userName":"Li","company":"Co"})") << 200 << 10
                             << false << true << true << false;
    QTest::newRow("wrong password signs out") << QByteArray(R"({"errorcode":"9"})") << 200 << 9 << true << false
                                              << true << false;
    // Spaces inside the code text are dropped, so " 1 0 " reads as 10.
    QTest::newRow("spaces in code") << QByteArray(R"({"errorcode":" 1 0 "})") << 200 << 10 << false << true
                                    << true << false;
    QTest::newRow("code as number") << QByteArray(R"({"errorcode":10})") << 200 << 10 << false << true << true
                                    << false;
    QTest::newRow("failure code as number") << QByteArray(R"({"errorcode":11})") << 200 << 11 << true << false
                                            << true << false;
    // Text that is no number is never success (0).
    QTest::newRow("code not a number") << QByteArray(R"({"errorcode":"ten"})") << 200 << -2 << true << false
                                       << true << false;
    // 0.5 is not cut down to 0; any non-integer gives -2 and signs out.
    QTest::newRow("code a fraction") << QByteArray(R"({"errorcode":0.5})") << 200 << -2 << true << false << true
                                     << false;
    QTest::newRow("code null") << QByteArray(R"({"errorcode":null})") << 200 << -2 << true << false << true
                               << false;
    // A reply without errorcode keeps the state as it was but erases the saved login.
    QTest::newRow("no errorcode") << QByteArray(R"({"userName":"Li"})") << 200 << -2 << true << true << false
                                  << true;
    // An empty object counts as unreadable (-1), not as a missing code, and leaves state and saved
    // login alone.
    QTest::newRow("empty object") << QByteArray("{}") << 200 << -1 << true << true << false << false;
    // Initial and expected states are both false here, so these rows show that nothing was changed
    // rather than that a sign-out happened.
    QTest::newRow("empty body") << QByteArray() << 200 << -1 << false << false << false << false;
    QTest::newRow("not json") << QByteArray("<html>busy</html>") << 200 << -1 << true << true << false << false;
    QTest::newRow("json array") << QByteArray(R"([{"errorcode":"10"}])") << 200 << -1 << false << false
                                << false << false;
    // A redirect is a failed request, whatever its body says.
    for (int status : {301, 302, 303, 307, 308})
        QTest::addRow("redirect %d carrying code 10", status)
            << QByteArray(R"({"errorcode":"10","userName":"Li","company":"Co"})") << status << -1 << false << false
            << false << false;
}

void TestAccountManager::loginResult()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(int, expectedCode);
    QFETCH(bool, initialState);
    QFETCH(bool, expectedState);
    QFETCH(bool, carriesObject);
    QFETCH(bool, clearsSavedLogin);

    // The 50 ms delay keeps the reply from arriving before login() returns, which the count check
    // below relies on.
    m_server->setRoute("POST", kLoginPath, status, reply, 50);
    m_op->setLoginState(initialState);
    // The account is saved first so each row can see whether the reply erased it.
    QVERIFY(m_op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw-saved")));

    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    QSignalSpy states(m_op, &DecodeOperator::sigIsLogin);
    // login() returns true once the request is on its way; the result only arrives through
    // errorCode.
    QVERIFY(m_manager->login(QStringLiteral("13800000000"), QStringLiteral("pw-saved")));
    // The answer never comes before login() has returned.
    QCOMPARE(codes.count(), 0);
    QVERIFY(codes.wait(5000));
    QCOMPARE(codes.count(), 1);

    const QList<QVariant> args = codes.takeFirst();
    QCOMPARE(args.at(0).value<RequestOperator>(), RequestOperator::Login);
    QCOMPARE(args.at(1).toInt(), expectedCode);
    const QVariant value = args.at(2);
    if (carriesObject) {
        QCOMPARE(value.toJsonObject(), QJsonDocument::fromJson(reply).object());
        QCOMPARE(states.count(), 1);
        QCOMPARE(states.first().at(0).toBool(), expectedState);
    } else {
        QVERIFY(!value.isValid());
        QCOMPARE(states.count(), 0);
    }
    // The three views of the login state must agree: the flag, the getter and the stored
    // Loginstate setting.
    QCOMPARE(m_op->isLogin(), expectedState);
    QCOMPARE(m_op->loginState(), expectedState);
    QCOMPARE(m_op->settings->value(QStringLiteral("Loginstate")).toBool(), expectedState);

    // Sentinel values show that loadLoginAccount overwrote them, even with empty strings.
    QString account = QStringLiteral("unset");
    QString password = QStringLiteral("unset");
    QVERIFY(m_op->loadLoginAccount(account, password));
    if (clearsSavedLogin) {
        QCOMPARE(account, QString());
        QCOMPARE(password, QString());
    } else {
        QCOMPARE(account, QStringLiteral("13800000000"));
        QCOMPARE(password, QStringLiteral("pw-saved"));
    }
}

void TestAccountManager::loginRequestBody()
{
    // A refusal code keeps this test from signing in and starting a token request.
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"9"})");
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    m_manager->login(QStringLiteral("a.b@example.org"), QStringLiteral("Geheim 1"));
    QVERIFY(codes.wait(5000));

    QCOMPARE(m_server->requestCount(kLoginPath), 1);
    const TestHttpServer::Request request = m_server->requestsFor(kLoginPath).first();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.headers.value("content-type"), QByteArray("application/json"));
    // Compact JSON, members in key order.
    QVERIFY(!request.body.contains(' '));
    QVERIFY(!request.body.contains('\n'));
    const QJsonObject body = QJsonDocument::fromJson(request.body).object();
    // The four members expected in the body; the password is sent only as a digest.
    QCOMPARE(body.keys(), QStringList({"action", "email", "machineCode", "password"}));
    QCOMPARE(body.value("email").toString(), QStringLiteral("a.b@example.org"));
    QCOMPARE(body.value("action").toString(), QStringLiteral("Encrypted"));
    // The digest is MD5 of the plain password followed by the default salt text. The raw password,
    // with its space, never reaches the body.
    QCOMPARE(body.value("password").toString(), md5Hex("Geheim 1quorbaxfemt"));
    // A machine code is sent, but its value is not checked here.
    QVERIFY(!body.value("machineCode").toString().isEmpty());
    QVERIFY(!request.body.contains("Geheim"));
}

void TestAccountManager::loginUnreachableServer()
{
    // Only the account server is unreachable; the points and content servers stay on the test
    // server.
    pointServersAt(QStringLiteral("http://127.0.0.1:%1").arg(TestHttpServer::closedPort()));
    m_op->setLoginState(true);

    QList<int> order; // 1 = requestError, 2 = errorCode
    // Only Login errors are recorded, so a late error from another request type cannot change the
    // order list.
    auto c1 = connect(m_manager, &LuRegisterLoginManager::requestError, this,
                      [&order](RequestOperator oper, QNetworkReply::NetworkError) {
                          if (oper == RequestOperator::Login)
                              order << 1;
                      });
    auto c2 = connect(m_manager, &LuRegisterLoginManager::errorCode, this,
                      [&order](RequestOperator, int, QVariant) { order << 2; });
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    QVERIFY(m_manager->login(QStringLiteral("13800000000"), QStringLiteral("pw")));
    QCOMPARE(codes.count(), 0);
    QVERIFY(codes.wait(5000));
    // Both lambdas hold a reference to the local list, so they must be disconnected before it goes
    // out of scope.
    disconnect(c1);
    disconnect(c2);

    QCOMPARE(codes.first().at(1).toInt(), -1);
    // requestError is emitted before errorCode, which then reports -1.
    QCOMPARE(order, QList<int>({1, 2}));
    QVERIFY(m_op->loginState()); // an unreadable answer leaves the state alone
}

void TestAccountManager::loginSuccessFetchesPointsToken()
{
    // Signing out first clears any token left over, so the empty-token check holds.
    m_op->setLoginState(false);
    QCOMPARE(m_op->token(), QString());
    QVERIFY(m_op->saveLoginAccount(QStringLiteral("13900000000"), QStringLiteral("plain-pw")));
    m_server->setRoute("POST", kTokenPath, 200, R"({"uid":"u-9","login_token":"tok-9"})");
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"10","userName":"Li","company":"Co"})");

    // Earlier sign-ins may still have token requests on the way: look at the
    // ones with this account.
    auto tokenBodies = [this]() {
        QList<QJsonObject> bodies;
        for (const TestHttpServer::Request &r : m_server->requestsFor(kTokenPath)) {
            const QJsonObject b = QJsonDocument::fromJson(r.body).object();
            if (b.value("telephone").toString() == QLatin1String("13900000000"))
                bodies << b;
        }
        return bodies;
    };
    m_manager->login(QStringLiteral("13900000000"), QStringLiteral("plain-pw"));
    // QTRY retries until the single token request has arrived or 5 s pass.
    QTRY_COMPARE_WITH_TIMEOUT(tokenBodies().size(), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(m_op->token(), QStringLiteral("tok-9"), 5000);
    QCOMPARE(m_op->userId(), QStringLiteral("u-9"));
    const QList<QJsonObject> bodies = tokenBodies();
    // Read again after the token is stored, to show no second token request followed.
    QCOMPARE(bodies.size(), 1);
    const QJsonObject body = bodies.first();
    QCOMPARE(body.keys(), QStringList({"password", "telephone"}));
    // Unlike the login body, the token request carries the password as given, not a digest.
    QCOMPARE(body.value("password").toString(), QStringLiteral("plain-pw"));

    // Signing out clears the credentials again.
    m_op->setLoginState(false);
    QCOMPARE(m_op->token(), QString());
    QCOMPARE(m_op->userId(), QString());
}

void TestAccountManager::onlyTheNewestLoginSetsTheState_data()
{
    // The earlier reply is delayed 700 ms and the newest 20 ms, so the stale reply lands last. The
    // state starts opposite to the expected one, so an applied stale reply would show.
    QTest::addColumn<QByteArray>("earlier");
    QTest::addColumn<QByteArray>("newest");
    QTest::addColumn<bool>("signedIn");
    QTest::newRow("late refusal after a success") << QByteArray(R"({"errorcode":"9"})")
                                                  << QByteArray(R"({"errorcode":"10","userName":"Li"})") << true;
    QTest::newRow("late success after a refusal") << QByteArray(R"({"errorcode":"10","userName":"Li"})")
                                                  << QByteArray(R"({"errorcode":"9"})") << false;
    QTest::newRow("late reply without code") << QByteArray(R"({"userName":"Li"})")
                                             << QByteArray(R"({"errorcode":"10","userName":"Li"})") << true;
}

void TestAccountManager::onlyTheNewestLoginSetsTheState()
{
    QFETCH(QByteArray, earlier);
    QFETCH(QByteArray, newest);
    QFETCH(bool, signedIn);
    QVERIFY(m_op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw-saved")));
    m_op->setLoginState(!signedIn);
    // Queued replies are handed out in request order: the first login gets the slow, earlier
    // reply.
    m_server->queueReply("POST", kLoginPath, 200, earlier, 700);
    m_server->queueReply("POST", kLoginPath, 200, newest, 20);
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    m_manager->login(QStringLiteral("13800000000"), QStringLiteral("a"));
    // Waiting until the first request has reached the server keeps the two requests, and so the
    // queued replies, in order.
    QVERIFY(m_server->waitForRequests(kLoginPath, 1, 3000));
    m_manager->login(QStringLiteral("13800000000"), QStringLiteral("b"));
    QTRY_COMPARE_WITH_TIMEOUT(codes.count(), 2, 5000);
    // Both answers are reported, the newest first; only it counts.
    QCOMPARE(codes.at(0).at(1).toInt(), AccountProtocol::replyCode(newest));
    QCOMPARE(m_op->isLogin(), signedIn);
    QCOMPARE(m_op->loginState(), signedIn);
    QString account, password;
    QVERIFY(m_op->loadLoginAccount(account, password));
    // Even the stale reply without a code, which erases the saved login in loginResult, leaves it
    // intact here.
    QCOMPARE(account, QStringLiteral("13800000000"));
}

void TestAccountManager::settingsShapeTheLogin()
{
    // The digest's salt is a setting, read with the service's own as default.
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"9"})");
    // With salt "pepper", the digest of "pw" is MD5("pwpepper").
    m_op->settings->setValue(QStringLiteral("passwordSalt"), QStringLiteral("pepper"));
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    m_manager->login(QStringLiteral("ann@example.cn"), QStringLiteral("pw"));
    QVERIFY(codes.wait(5000));
    // Removed right after the wait, before any check can fail, so later tests hash with the
    // default salt.
    m_op->settings->remove(QStringLiteral("passwordSalt"));
    const QJsonObject body = QJsonDocument::fromJson(m_server->requestsFor(kLoginPath).last().body).object();
    QCOMPARE(body.value("password").toString(),
             QString::fromLatin1(QCryptographicHash::hash("pwpepper", QCryptographicHash::Md5).toHex()));
    QCOMPARE(body.value("email").toString(), QStringLiteral("ann@example.cn"));
    // The manager's member and the worker's static give the same digest for the same input.
    QCOMPARE(m_manager->hashPassword(QStringLiteral("pw")), LuRequestWorker::hashPassword(QStringLiteral("pw")));
    QVERIFY(!m_op->settings->contains(QStringLiteral("requestTimeoutMs")));
    // With no requestTimeoutMs setting, the request timeout reads as 10000 ms.
    QCOMPARE(LuRegisterLoginManager::requestTimeoutMs(), 10000);
}

void TestAccountManager::transferTimeoutBoundsADrippingReply()
{
    // One byte a second would take a minute; the setting ends it at 6 s,
    // sooner than three time-outs (15 s).
    m_server->setRoute("POST", kLoginPath, 200, QByteArray(R"({"errorcode":"10"})") + QByteArray(60, ' '));
    m_server->setRouteBehaviour("POST", kLoginPath, TestHttpServer::Behaviour::Drip, 1000);
    // 6000 ms bounds the whole transfer, not just the wait between bytes.
    m_op->settings->setValue(QStringLiteral("requestTimeoutMs"), 6000);
    QSignalSpy errors(m_manager, &LuRegisterLoginManager::requestError);
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    QElapsedTimer clock;
    clock.start();
    m_manager->login(QStringLiteral("13800000000"), QStringLiteral("pw"));
    // 14 s is the upper limit; a reply that drips to its end would take far longer.
    QTRY_COMPARE_WITH_TIMEOUT(codes.count(), 1, 14000);
    const qint64 elapsed = clock.elapsed();
    // Removed before the checks so a failing check cannot leave the setting behind.
    m_op->settings->remove(QStringLiteral("requestTimeoutMs"));
    QCOMPARE(errors.count(), 1);
    QCOMPARE(codes.first().at(1).toInt(), -1);
    // 5700 ms is 95 % of 6000, allowing for coarse timers.
    QVERIFY2(elapsed >= 5700 && elapsed < 14000, qPrintable(QString::number(elapsed)));
}

void TestAccountManager::removeFolder()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString base = root.path();
    // An empty path is refused; a missing folder counts as already removed.
    QVERIFY(!LuRegisterLoginManager::removeFolder(QString()));
    QVERIFY(LuRegisterLoginManager::removeFolder(base + "/missing"));

    // A tree with a link to a folder outside it: the outside survives.
    QVERIFY(QDir().mkpath(base + "/outside"));
    QFile canary(base + "/outside/canary.txt");
    QVERIFY(canary.open(QIODevice::WriteOnly));
    canary.close();
    QVERIFY(QDir().mkpath(base + "/parent/tree/sub"));
    for (const QString &file : {QStringLiteral("/parent/tree/a.png"), QStringLiteral("/parent/tree/sub/b.png")}) {
        QFile f(base + file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // A link inside the tree pointing at the outside folder. Removal must delete the link itself,
    // not what it points to.
    QVERIFY(QFile::link(base + "/outside", base + "/parent/tree/link"));
    QVERIFY(LuRegisterLoginManager::removeFolder(base + "/parent/tree"));
    QVERIFY(!QFileInfo::exists(base + "/parent/tree"));
    QVERIFY(QFileInfo::exists(base + "/outside/canary.txt"));
    // The parent that became empty stays.
    QVERIFY(QFileInfo(base + "/parent").isDir());

    // A hidden file keeps the folder.
    QVERIFY(QDir().mkpath(base + "/hidden"));
    QFile hidden(base + "/hidden/.keep");
    QVERIFY(hidden.open(QIODevice::WriteOnly));
    hidden.close();
    // The hidden file is not removed, so removal fails and the folder stays.
    QVERIFY(!LuRegisterLoginManager::removeFolder(base + "/hidden"));
    QVERIFY(QFileInfo::exists(base + "/hidden/.keep"));
}

void TestAccountManager::replySerialNamesTheAnsweredRequest()
{
    // Both logins get the same 20 ms delay, so their answers may come in either order; the list is
    // sorted before comparing.
    m_server->setRoute("POST", kLoginPath, 200, R"({"errorcode":"9"})", 20);
    QList<quint64> seen;
    auto c = connect(m_manager, &LuRegisterLoginManager::errorCode, this,
                     [this, &seen](RequestOperator, int, QVariant) { seen << m_manager->replySerial(); });
    QSignalSpy codes(m_manager, &LuRegisterLoginManager::errorCode);
    m_manager->login(QStringLiteral("13800000000"), QStringLiteral("a"));
    // lastLoginSerial is read right after each call, before any reply, to get that call's serial.
    const quint64 first = m_manager->lastLoginSerial();
    m_manager->login(QStringLiteral("13800000001"), QStringLiteral("b"));
    const quint64 second = m_manager->lastLoginSerial();
    QVERIFY(first != 0 && second != 0 && first != second);
    QTRY_COMPARE_WITH_TIMEOUT(codes.count(), 2, 5000);
    disconnect(c);

    std::sort(seen.begin(), seen.end());
    QCOMPARE(seen, QList<quint64>({qMin(first, second), qMax(first, second)}));
    // Outside a handler, replySerial is back to 0.
    QCOMPARE(m_manager->replySerial(), quint64(0));
}

void TestAccountManager::changePasswordChoosesEndpoint_data()
{
    // In these rows, the phone account goes to /user/userChange with tag 3 and key telephone. The
    // email account with an empty new password goes to /user/emailApplyChangePassword with tag 8
    // and key email.
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("newPassword");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("key");
    QTest::newRow("phone") << "13800000000" << "neu" << "/user/userChange" << 3 << "telephone";
    QTest::newRow("email reset") << "x@y.cn" << "" << "/user/emailApplyChangePassword" << 8 << "email";
}

void TestAccountManager::changePasswordChoosesEndpoint()
{
    QFETCH(QString, account);
    QFETCH(QString, newPassword);
    QFETCH(QString, path);
    QFETCH(int, tag);
    QFETCH(QString, key);

    m_server->setRoute("POST", path, 200, R"({"errorcode":"5"})");
    // requestFinished carries the operator and the raw reply bytes, compared as-is below.
    QSignalSpy finished(m_manager, &LuRegisterLoginManager::requestFinished);
    m_manager->changePassword(account, newPassword);
    QVERIFY(finished.wait(5000));
    // The row's tag is compared as a RequestOperator value.
    QCOMPARE(finished.first().at(0).value<RequestOperator>(), static_cast<RequestOperator>(tag));
    QCOMPARE(finished.first().at(1).toByteArray(), QByteArray(R"({"errorcode":"5"})"));

    const QJsonObject body = QJsonDocument::fromJson(m_server->requestsFor(path).first().body).object();
    QCOMPARE(body.value(key).toString(), account);
    // An empty new password is still hashed, giving MD5 of the salt text alone.
    QCOMPARE(body.value("password").toString(), md5Hex(newPassword.toUtf8() + "quorbaxfemt"));
    QVERIFY(!body.contains("lang")); // Chinese interface
}

// ----------------------------------------------------------- usage counters

void TestAccountManager::usageStatisticsRoundTrip()
{
    // The file is removed first, so loading starts from no file: empty counters and a timestamp of
    // about now.
    const QString path = LuRegisterLoginManager::usageStatisticsPath();
    QFile::remove(path);
    m_manager->loadUsageStatistics();
    QVERIFY(m_manager->transCodeStatistics().isEmpty());
    QVERIFY(qAbs(m_manager->usageTimeStamp().secsTo(QDateTime::currentDateTime())) < 5);

    QJsonObject counters = m_manager->transCodeStatistics();
    counters.insert("TransFileNum", 3);
    counters.insert("COPY", 2);
    // Setting the counters writes the file at once, as the exists check shows.
    m_manager->setTransCodeStatistics(counters);
    QVERIFY(QFile::exists(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonObject stored = QJsonDocument::fromJson(file.readAll()).object();
    QCOMPARE(stored.value("TransCode").toObject(), counters);
    QVERIFY(stored.value("LedCal").isObject());
    // The stamp is stored as a string of whole seconds since the epoch.
    QCOMPARE(stored.value("TimeStamp").toString(),
             QString::number(m_manager->usageTimeStamp().toSecsSinceEpoch()));

    // A profile without its configuration folder gets it at the first save.
    QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
    m_manager->setLedCalStatistics(QJsonObject{{"P2.84", 1}});
    QVERIFY(QFile::exists(path));
    // The LedCal counters are emptied again so the file keeps no value from this test.
    m_manager->setLedCalStatistics(QJsonObject());

    // Saving empty counters and reloading gives empty counters. Saving the originals and reloading
    // restores them, so each set writes through.
    m_manager->setTransCodeStatistics(QJsonObject());
    m_manager->loadUsageStatistics();
    QVERIFY(m_manager->transCodeStatistics().isEmpty());
    m_manager->setTransCodeStatistics(counters);
    m_manager->loadUsageStatistics();
    QCOMPARE(m_manager->transCodeStatistics().value("TransFileNum").toInt(), 3);
}

void TestAccountManager::usageTimeStamp_data()
{
    // Rows are built relative to the current time, so "ahead" and "now" hold whenever the test
    // runs.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("expected"); // -1: about now
    // A stamp three days ahead is replaced by now, while one day ahead is kept.
    QTest::newRow("three days ahead is replaced")
        << QByteArray(R"({"TimeStamp":")" + QByteArray::number(now + 3 * 86400) + R"("})") << qint64(-1);
    QTest::newRow("one day ahead stays")
        << QByteArray(R"({"TimeStamp":")" + QByteArray::number(now + 86400) + R"("})") << now + 86400;
    QTest::newRow("past stays") << QByteArray(R"({"TimeStamp":"1600000000"})") << qint64(1600000000);
    // A stamp that is not a number reads as epoch 0; a missing stamp or an unreadable file gives
    // now.
    QTest::newRow("not a number is 1970") << QByteArray(R"({"TimeStamp":"abc"})") << qint64(0);
    QTest::newRow("missing is now") << QByteArray(R"({"TransCode":{"AAC":1}})") << qint64(-1);
    QTest::newRow("damaged file") << QByteArray("{{{") << qint64(-1);
    // Past 2038 the seconds no longer fit 32 bits; read short they would
    // give 1970 instead of a stamp far ahead.
    QTest::newRow("after 2038 far ahead is replaced")
        << QByteArray(R"({"TimeStamp":"4102444800"})") << qint64(-1);
}

void TestAccountManager::usageTimeStamp()
{
    QFETCH(QByteArray, content);
    QFETCH(qint64, expected);
    const QString path = LuRegisterLoginManager::usageStatisticsPath();
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    // Truncate removes the previous row's content, so only this row's bytes are loaded.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(content);
    file.close();

    m_manager->loadUsageStatistics();
    const qint64 stamp = m_manager->usageTimeStamp().toSecsSinceEpoch();
    // -1 means any stamp within 5 s of now.
    if (expected < 0)
        QVERIFY(qAbs(stamp - QDateTime::currentSecsSinceEpoch()) < 5);
    else
        QCOMPARE(stamp, expected);
}

void TestAccountManager::transferTimeoutIsASetting()
{
    // Unset, the transfer timeout reads as 4000 ms.
    QVERIFY(!m_op->settings->contains(QStringLiteral("transferTimeoutMs")));
    QCOMPARE(LuRegisterLoginManager::transferTimeoutMs(), 4000);
    m_op->settings->setValue(QStringLiteral("transferTimeoutMs"), 1500);
    QCOMPARE(LuRegisterLoginManager::transferTimeoutMs(), 1500);
    // A version file that never comes is given up after the set time.
    m_server->setRoute("GET", kVersionPath, 200, R"({"Version":"9.9.9"})");
    // The server takes the request but never answers, so only the timeout can end the check.
    m_server->setRouteBehaviour("GET", kVersionPath, TestHttpServer::Behaviour::NeverAnswer);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!m_manager->checkForUpdate());
    const qint64 elapsed = clock.elapsed();
    // Removed before the check so a failure cannot leave the setting for later tests.
    m_op->settings->remove(QStringLiteral("transferTimeoutMs"));
    // The window 1400 to 3900 ms lies below the 4000 ms default, so it shows the set 1500 ms was
    // used.
    QVERIFY2(elapsed >= 1400 && elapsed < 3900, qPrintable(QString::number(elapsed)));
}

// Creates the application object and runs every private slot. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAccountManager)
#include "tst_accountmanager.moc"
