// Credentials: requests that carry a password or its digest go only to https
// or to this computer; the saved login's password goes to the keyring when
// one answers and stays scrambled in the settings only where none does; the
// built-in server addresses are https.

#include "account/core/lurequestworker.h"
#include "account/core/replyguard.h"
#include "account/core/secretstore.h"
#include "app/state/decodeoperator.h"
#include "tests/support/testhttpserver.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>


namespace {

// A keyring that answers (or not) as the test says, and remembers.
class FakeKeyring : public SecretStore
{
public:
    // When false, every method below reports failure without touching secrets, standing in for a
    // keyring that does not answer.
    bool answers = true;
    QHash<QString, QString> secrets;
    // Counts every call, answered or not, so a test can prove the keyring was tried
    // (noKeyringKeepsTheScrambledForm) or left alone (the second start in the migration test).
    int calls = 0;

    // The call is counted before the answers check, so a refused write still shows as an attempt;
    // an answered write replaces any secret already under the key.
    bool writeSecret(const QString &key, const QString &secret) override
    {
        ++calls;
        if (!answers)
            return false;
        secrets.insert(key, secret);
        return true;
    }
    // Fails both when the keyring does not answer and when the key is absent, leaving *secret
    // untouched in either case.
    bool readSecret(const QString &key, QString *secret) override
    {
        ++calls;
        if (!answers || !secrets.contains(key))
            return false;
        *secret = secrets.value(key);
        return true;
    }
    // Succeeds only when the keyring answers and something was actually stored under the key;
    // removing an absent key reports false.
    bool removeSecret(const QString &key) override
    {
        ++calls;
        return answers && secrets.remove(key) > 0;
    }
};

} // namespace

// The DecodeOperator instance is fetched in each test, but nothing here resets its settings
// between tests, so each test writes the settings it later reads.
class TestCredentials : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void transportPolicy_data();
    void transportPolicy();
    void credentialsRefusedOverPlainHttp_data();
    void credentialsRefusedOverPlainHttp();
    void loopbackHttpIsAllowed();
    void defaultsAreHttps();
    void savedPasswordGoesToTheKeyring();
    void noKeyringKeepsTheScrambledForm();
    void silentKeyringGivesNoPassword();
    void noDesktopKeyringFallsBack();
    void scrambledPasswordMovesToTheKeyringAtStart_data();
    void scrambledPasswordMovesToTheKeyringAtStart();
};

// Registers the network error type so QSignalSpy can record requestError's second argument, and
// creates the DecodeOperator instance before any test uses it.
void TestCredentials::initTestCase()
{
    qRegisterMetaType<QNetworkReply::NetworkError>();
    DecodeOperator::instance();
}

// Clears the current store after every test, so a FakeKeyring living on a finished test's stack is
// not left as the current store.
void TestCredentials::cleanup()
{
    SecretStore::setCurrent(nullptr);
}

// Rows cover scheme case, loopback in both IP families and by name, a private LAN address, a host
// that only starts with a loopback address, a non-web scheme, a missing host and an empty string;
// only https and loopback over http pass.
void TestCredentials::transportPolicy_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("https") << "https://account.example.com/user/userLogin" << true;
    QTest::newRow("https upper case") << "HTTPS://account.example.com/" << true;
    QTest::newRow("http") << "http://account.example.com/user/userLogin" << false;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/user/userLogin" << true;
    QTest::newRow("http loopback v4 other") << "http://127.4.5.6/" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/" << true;
    QTest::newRow("http localhost") << "http://localhost:8080/" << true;
    QTest::newRow("http private address") << "http://192.168.1.10/" << false;
    // The host is a name that begins with loopback digits, so it must be judged as a whole name
    // and refused.
    QTest::newRow("http host that looks local") << "http://127.0.0.1.example.com/" << false;
    QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    // https alone is not enough: a URL with an empty host is refused.
    QTest::newRow("no host") << "https:///path" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCredentials::transportPolicy()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(ReplyGuard::allowsCredentials(QUrl(url)), allowed);
}

void TestCredentials::credentialsRefusedOverPlainHttp_data()
{
    // The request column picks a branch of the switch below; oper is the RequestOperator that both
    // the error and the finished signal must name for that request.
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("oper");
    QTest::newRow("login") << 0 << int(RequestOperator::Login);
    QTest::newRow("points token with the plain password") << 1 << int(RequestOperator::LoginToken);
    QTest::newRow("register") << 2 << int(RequestOperator::Register);
    QTest::newRow("change password") << 3 << int(RequestOperator::ChangePassword);
    // Row 4 reaches the switch's default branch, which asks for a password change with an e-mail
    // address and an empty password.
    QTest::newRow("password reset e-mail") << 4 << int(RequestOperator::EmailPasswordReset);
}

void TestCredentials::credentialsRefusedOverPlainHttp()
{
    QFETCH(int, request);
    QFETCH(int, oper);
    // Nothing may be contacted: the refusal comes before any connection, so
    // the address need not exist.
    LuRequestWorker worker;
    // Both addresses are plain http on a non-loopback host, so every row meets the refusal
    // whichever server its request uses.
    worker.setAccountServerUrl(QStringLiteral("http://example.invalid"));
    worker.setPointsServerUrl(QStringLiteral("http://example.invalid"));
    QSignalSpy errors(&worker, &LuRequestWorker::requestError);
    QSignalSpy finished(&worker, &LuRequestWorker::requestFinished);
    switch (request) {
    case 0: worker.requestLogin(QStringLiteral("13800000000"), QStringLiteral("pw")); break;
    case 1: worker.requestLoginToken(QStringLiteral("13800000000"), QStringLiteral("pw")); break;
    case 2: worker.requestRegister(QJsonObject{{QStringLiteral("telephone"), QStringLiteral("1")}}); break;
    case 3: worker.requestChangePassword(QStringLiteral("13800000000"), QStringLiteral("new")); break;
    default: worker.requestChangePassword(QStringLiteral("a@b.example"), QString()); break;
    }
    // finished must still arrive after a refusal, with an empty body, so a caller waiting on it is
    // not left waiting.
    QVERIFY(finished.wait(5000));
    QCOMPARE(errors.count(), 1);
    // requestError carries the operation first and the network error code second.
    QCOMPARE(errors.first().at(0).value<RequestOperator>(), RequestOperator(oper));
    // A refusal of our own, not a result of the network (which would be
    // "host not found" for this address).
    QCOMPARE(errors.first().at(1).value<QNetworkReply::NetworkError>(), QNetworkReply::ConnectionRefusedError);
    QCOMPARE(finished.first().at(0).value<RequestOperator>(), RequestOperator(oper));
    QVERIFY(finished.first().at(1).toByteArray().isEmpty());
}

// Plain http to the local test server must go through, showing that the refusal turns on the host
// and not only on the scheme.
void TestCredentials::loopbackHttpIsAllowed()
{
    TestHttpServer server;
    server.setRoute("POST", QStringLiteral("/user/userLogin"), 200, R"({"errorcode":"10"})");
    server.setRoute("POST", QStringLiteral("/api/broad/get_login_token"), 200, R"({"uid":"u","login_token":"t"})");
    LuRequestWorker worker;
    worker.setAccountServerUrl(server.baseUrl().toString());
    worker.setPointsServerUrl(server.baseUrl().toString());
    QSignalSpy errors(&worker, &LuRequestWorker::requestError);
    QSignalSpy finished(&worker, &LuRequestWorker::requestFinished);
    worker.requestLogin(QStringLiteral("13800000000"), QStringLiteral("pw"));
    worker.requestLoginToken(QStringLiteral("13800000000"), QStringLiteral("pw"));
    // Waits up to five seconds for both replies in either order; each path must then have been hit
    // exactly once, with no error.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 5000);
    QCOMPARE(errors.count(), 0);
    QCOMPARE(server.requestCount(QStringLiteral("/user/userLogin")), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/api/broad/get_login_token")), 1);
}

// Removes any stored address so the getters fall back to their built-in values, which must be
// https and pass the same credential policy.
void TestCredentials::defaultsAreHttps()
{
    DecodeOperator *op = DecodeOperator::instance();
    for (const char *key : {"accountServerUrl", "pointsServerUrl", "contentServerUrl"})
        op->settings->remove(QLatin1String(key));
    for (const QString &url : {op->accountServerUrl(), op->pointsServerUrl(), op->contentServerUrl()}) {
        QVERIFY2(url.startsWith(QLatin1String("https://")), qPrintable(url));
        QVERIFY(ReplyGuard::allowsCredentials(QUrl(url)));
    }
}

void TestCredentials::savedPasswordGoesToTheKeyring()
{
    FakeKeyring keyring;
    SecretStore::setCurrent(&keyring);
    DecodeOperator *op = DecodeOperator::instance();
    // The password itself contains ||, the separator seen in the stored settings value, and must
    // come back whole from the keyring.
    QVERIFY(op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("s3cret||x")));
    // The keyring entry uses LoginAccount, the same key as the settings entry.
    QCOMPARE(keyring.secrets.value(QStringLiteral("LoginAccount")), QStringLiteral("s3cret||x"));
    // The settings keep the account only: no form of the password.
    const QString stored = op->settings->value(QStringLiteral("LoginAccount")).toString();
    // Account, separator, then an empty password part.
    QCOMPARE(stored, QStringLiteral("13800000000||"));
    QString account, password;
    QVERIFY(op->loadLoginAccount(account, password));
    QCOMPARE(account, QStringLiteral("13800000000"));
    QCOMPARE(password, QStringLiteral("s3cret||x"));
}

void TestCredentials::noKeyringKeepsTheScrambledForm()
{
    FakeKeyring keyring;
    // With every keyring call refused, the settings must hold the account, the separator and
    // scrambleText of the password under the login key.
    keyring.answers = false;
    SecretStore::setCurrent(&keyring);
    DecodeOperator *op = DecodeOperator::instance();
    QVERIFY(op->saveLoginAccount(QStringLiteral("a@b.example"), QStringLiteral("pw-2")));
    // The fallback must come from trying the keyring, not from skipping it.
    QVERIFY(keyring.calls > 0);
    QCOMPARE(op->settings->value(QStringLiteral("LoginAccount")).toString(),
             QStringLiteral("a@b.example||") + DecodeOperator::scrambleText(QStringLiteral("pw-2"), op->loginKey()));
    QString account, password;
    QVERIFY(op->loadLoginAccount(account, password));
    QCOMPARE(password, QStringLiteral("pw-2"));
}

void TestCredentials::silentKeyringGivesNoPassword()
{
    FakeKeyring keyring;
    SecretStore::setCurrent(&keyring);
    DecodeOperator *op = DecodeOperator::instance();
    QVERIFY(op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw-3")));
    // The keyring holds the password but does not answer now: there is no
    // password, rather than a wrong one from the settings.
    keyring.answers = false;
    QString account, password;
    // loadLoginAccount returns false here; the settings hold only the account, so there is nothing
    // to fall back to.
    QVERIFY(!op->loadLoginAccount(account, password));
    keyring.answers = true;
    // Once the keyring answers again the same password comes back, so the failed read lost
    // nothing.
    QVERIFY(op->loadLoginAccount(account, password));
    QCOMPARE(password, QStringLiteral("pw-3"));
}

void TestCredentials::noDesktopKeyringFallsBack()
{
    // The real keyring: without a session bus none answers, and the
    // scrambled form is kept, within the keyring's time limit.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // Clears any fake, so the store tried is the platform keyring the comment above describes.
    SecretStore::setCurrent(nullptr);
    DecodeOperator *op = DecodeOperator::instance();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(op->saveLoginAccount(QStringLiteral("13800000000"), QStringLiteral("pw-4")));
    // The whole save must finish within three of the keyring's time-outs, so a save that waits on
    // the keyring without limit fails here.
    QVERIFY(clock.elapsed() < 3 * SecretStore::timeoutMs());
    QCOMPARE(op->settings->value(QStringLiteral("LoginAccount")).toString(),
             QStringLiteral("13800000000||") + DecodeOperator::scrambleText(QStringLiteral("pw-4"), op->loginKey()));
    QString account, password;
    QVERIFY(op->loadLoginAccount(account, password));
    QCOMPARE(password, QStringLiteral("pw-4"));
}

void TestCredentials::scrambledPasswordMovesToTheKeyringAtStart_data()
{
    // A keyring that answers, with the gated login failing or succeeding, and one that does not;
    // the move must not depend on whether the login succeeds.
    QTest::addColumn<bool>("keyringAnswers");
    QTest::addColumn<bool>("loginSucceeds");
    QTest::newRow("keyring, login fails") << true << false;
    QTest::newRow("keyring, login succeeds") << true << true;
    QTest::newRow("no keyring") << false << false;
}

void TestCredentials::scrambledPasswordMovesToTheKeyringAtStart()
{
    QFETCH(bool, keyringAnswers);
    QFETCH(bool, loginSucceeds);
    FakeKeyring keyring;
    keyring.answers = keyringAnswers;
    SecretStore::setCurrent(&keyring);
    DecodeOperator *op = DecodeOperator::instance();
    // The saved login of an older version: account and scrambled password in
    // the settings, nothing in the keyring.
    const QString scrambled = DecodeOperator::scrambleText(QStringLiteral("old-pw"), op->loginKey());
    // Writes the older form directly and clears LoginAccountInKeyring, the flag that marks a
    // finished move, so the gate sees a login still to move.
    op->settings->setValue(QStringLiteral("LoginAccount"), QStringLiteral("13800000000||") + scrambled);
    op->settings->remove(QStringLiteral("LoginAccountInKeyring"));
    op->setLoginState(true);

    // The gate as a failed login leaves it: the dialog closed, nothing saved.
    QString seenAccount, seenPassword;
    // The hook stands in for the login dialog: it reads the saved login as the dialog would and
    // returns the row's result, which loginGate must pass through unchanged.
    DecodeOperator::setLoginGateHook([&]() {
        op->loadLoginAccount(seenAccount, seenPassword);
        return loginSucceeds;
    });
    QCOMPARE(op->loginGate(), loginSucceeds);
    // Reset right away, since the hook captures this test's locals by reference.
    DecodeOperator::setLoginGateHook(nullptr);

    // The gate still signs in with the same login.
    QCOMPARE(seenAccount, QStringLiteral("13800000000"));
    QCOMPARE(seenPassword, QStringLiteral("old-pw"));
    const QString stored = op->settings->value(QStringLiteral("LoginAccount")).toString();
    // With an answering keyring the move happens whether the login failed or succeeded: password
    // to the keyring, settings cut back to the account, flag set.
    if (keyringAnswers) {
        QCOMPARE(stored, QStringLiteral("13800000000||"));
        QCOMPARE(keyring.secrets.value(QStringLiteral("LoginAccount")), QStringLiteral("old-pw"));
        QVERIFY(op->settings->value(QStringLiteral("LoginAccountInKeyring")).toBool());
    } else {
        // Without a keyring the scrambled form is all there is.
        QCOMPARE(stored, QStringLiteral("13800000000||") + scrambled);
        QVERIFY(!op->settings->contains(QStringLiteral("LoginAccountInKeyring")));
    }
    QString account, password;
    QVERIFY(op->loadLoginAccount(account, password));
    QCOMPARE(password, QStringLiteral("old-pw"));

    // Nothing is moved twice: a later start leaves the keyring alone.
    const int calls = keyring.calls;
    if (keyringAnswers) {
        // With the flag set, moveSavedPasswordToKeyring returns false and makes no keyring call at
        // all.
        QVERIFY(!op->moveSavedPasswordToKeyring());
        QCOMPARE(keyring.calls, calls);
    }
}

QTEST_MAIN(TestCredentials)
#include "tst_credentials.moc"
