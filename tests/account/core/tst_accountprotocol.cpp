/*
 * Data-driven Qt tests of the account protocol helpers. They cover reading the result code and
 * image-code text from JSON replies, telling phone numbers from mail addresses, matching a typed
 * image code, the salted password digest, version ordering and which cache file names may be
 * written. Each name_data slot fills a table, and QTest feeds its rows one by one to the slot of
 * the same name. That slot reads the row with QFETCH and compares it with the helper's result. The
 * rows pin the edge cases callers depend on: text codes, blanks, fractions, empty input and
 * reserved names.
 */
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "account/core/accountprotocol.h"
#include "account/core/lurequestworker.h"

using namespace AccountProtocol;

// The reading of result codes, the account patterns, the image-code check
// and the password digest that every account dialog relies on.
class TestAccountProtocol : public QObject
{
    Q_OBJECT
private slots:
    // A body counts as a reply only if it is a non-empty JSON object. The rows separate kNoReply,
    // for bodies that are not, from kNoCode, for objects whose errorcode is missing or not a whole
    // number.
    void replyCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::newRow("text") << QByteArray(R"({"errorcode":"10"})") << 10;
        // Blanks inside the text are dropped as well as those around it, so this row reads as 24.
        QTest::newRow("text with blanks") << QByteArray(R"({"errorcode":" 2 4 "})") << 24;
        QTest::newRow("negative text") << QByteArray(R"({"errorcode":"-3"})") << -3;
        QTest::newRow("number") << QByteArray(R"({"errorcode":11})") << 11;
        QTest::newRow("number zero") << QByteArray(R"({"errorcode":0})") << 0;
        QTest::newRow("not a number") << QByteArray(R"({"errorcode":"ok"})") << kNoCode;
        QTest::newRow("empty text") << QByteArray(R"({"errorcode":""})") << kNoCode;
        // A number counts only when it is whole and within int range, so 1.5 and 1e30 both give
        // kNoCode.
        QTest::newRow("fraction") << QByteArray(R"({"errorcode":1.5})") << kNoCode;
        QTest::newRow("huge number") << QByteArray(R"({"errorcode":1e30})") << kNoCode;
        QTest::newRow("bool") << QByteArray(R"({"errorcode":true})") << kNoCode;
        QTest::newRow("object") << QByteArray(R"({"errorcode":{"a":0}})") << kNoCode;
        QTest::newRow("missing") << QByteArray(R"({"validate":"1234"})") << kNoCode;
        // An empty object counts as no reply at all, unlike an object that merely lacks errorcode.
        QTest::newRow("empty object") << QByteArray("{}") << kNoReply;
        QTest::newRow("empty body") << QByteArray() << kNoReply;
        QTest::newRow("garbage") << QByteArray("\x01\xff{errorcode") << kNoReply;
        // A top-level array is not a reply, even when its element holds a code.
        QTest::newRow("array") << QByteArray(R"([{"errorcode":"0"}])") << kNoReply;
    }
    void replyCode()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, code);
        QCOMPARE(AccountProtocol::replyCode(body), code);
    }

    void validateText_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text");
        QTest::newRow("text") << QByteArray(R"({"validate":"0123"})") << "0123";
        // A numeric validate value becomes its decimal text; other types such as bool give an
        // empty string.
        QTest::newRow("number") << QByteArray(R"({"validate":4321})") << "4321";
        QTest::newRow("missing") << QByteArray(R"({})") << QString();
        QTest::newRow("bool") << QByteArray(R"({"validate":true})") << QString();
    }
    void validateText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        // Only the validate value is handed over, so parsing the body is the test's job, not the
        // helper's.
        QCOMPARE(AccountProtocol::validateText(QJsonDocument::fromJson(body).object().value("validate")), text);
    }

    void account_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("wellFormed");
        // A phone number is exactly 11 digits beginning with 1; a plus sign, a trailing blank or a
        // twelfth digit rejects it.
        QTest::newRow("mobile") << "13800000000" << true << true;
        QTest::newRow("nine digits after 1") << "1380000000" << false << false;
        QTest::newRow("starts with 2") << "23800000000" << false << false;
        QTest::newRow("country code") << "+8613800000000" << false << false;
        QTest::newRow("trailing blank") << "13800000000 " << false << false;
        QTest::newRow("twelve digits") << "138000000000" << false << false;
        // A mail address needs text before the '@' and enough after it: four characters with no
        // dot pass, three fail, and a single letter after the last dot fails.
        QTest::newRow("address") << "ann@example.cn" << false << true;
        QTest::newRow("capital address") << "ANN@EXAMPLE.COM" << false << true;
        QTest::newRow("one-letter domain end") << "ann@example.c" << false << false;
        QTest::newRow("no dot, four after the at") << "ann@abcd" << false << true;
        QTest::newRow("no dot, three after the at") << "ann@abc" << false << false;
        QTest::newRow("nothing before the at") << "@example.com" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }
    void account()
    {
        QFETCH(QString, account);
        QFETCH(bool, phone);
        QFETCH(bool, wellFormed);
        QCOMPARE(isPhoneNumber(account), phone);
        QCOMPARE(isWellFormedAccount(account), wellFormed);
        // isEmailAccount is checked on every row against the mere presence of '@', so it does not
        // depend on the address being well formed.
        QCOMPARE(isEmailAccount(account), account.contains('@'));
    }

    void imageCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The comparison ignores case and drops spaces, but a tab is kept and so breaks the match.
        QTest::newRow("as shown") << "AbCd" << true;
        QTest::newRow("capitals") << "ABCD" << true;
        QTest::newRow("small") << "abcd" << true;
        QTest::newRow("blanks") << " a b c d " << true;
        QTest::newRow("wrong letter") << "abce" << false;
        QTest::newRow("short") << "abc" << false;
        QTest::newRow("tab is not a blank") << "ab\tcd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void imageCode()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        QCOMPARE(imageCodeMatches(typed, QStringLiteral("AbCd")), matches);
        // An empty expected code never matches, not even an empty typed one.
        QVERIFY(!imageCodeMatches(QString(), QString()));
    }

    void passwordDigest()
    {
        // md5("pw" + "quorbaxfemt"), the service's own salt, lower-case hex.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash("pwquorbaxfemt", QCryptographicHash::Md5).toHex());
        // With no salt given, the default salt is appended after the password before hashing to
        // lower-case hex MD5.
        QCOMPARE(LuRequestWorker::hashPassword(QStringLiteral("pw")), expected);
        QCOMPARE(LuRequestWorker::hashPassword(QStringLiteral("pw"), QStringLiteral("quorbaxfemt")), expected);
        // A different salt must give a different digest, so the salt argument really replaces the
        // default.
        QVERIFY(LuRequestWorker::hashPassword(QStringLiteral("pw"), QStringLiteral("other")) != expected);
        // An empty password still yields a digest: that of the salt alone.
        QCOMPARE(LuRequestWorker::hashPassword(QString()),
                 QString::fromLatin1(QCryptographicHash::hash("quorbaxfemt", QCryptographicHash::Md5).toHex()));
    }
    void compareVersions_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        // Groups split at dots compare as numbers from the left. A missing or non-numeric group
        // counts as 0, so 4.3 equals 4.3.0, and 4.x.9 reads as 4.0.9, which is older than 4.3.0.
        QTest::newRow("equal") << "4.3.0" << "4.3.0" << 0;
        QTest::newRow("patch newer") << "4.3.0" << "4.3.1" << -1;
        // Weighted from the right 4.2.20 would outrank 4.3.0.
        QTest::newRow("wide middle group is older") << "4.3.0" << "4.2.20" << 1;
        QTest::newRow("wide last group is newer") << "4.3.0" << "4.3.10" << -1;
        QTest::newRow("4.3.10 before 4.4.0") << "4.3.10" << "4.4.0" << -1;
        QTest::newRow("bare major is newer") << "4.3.0" << "5" << -1;
        QTest::newRow("missing groups count 0") << "4.3.0" << "4.3" << 0;
        QTest::newRow("fourth group") << "4.3.0" << "4.3.0.1" << -1;
        QTest::newRow("not a number counts 0") << "4.3.0" << "4.x.9" << 1;
        // An empty string reads as all zeros, so it is older than any real version.
        QTest::newRow("empty") << "4.3.0" << "" << 1;
        QTest::newRow("double digits") << "4.3.0" << "10.0.0" << -1;
    }

    void compareVersions()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int result = AccountProtocol::compareVersions(a, b);
        // Only the sign of the result is part of the contract, so it is reduced to -1, 0 or 1
        // before comparing.
        QCOMPARE(result < 0 ? -1 : (result > 0 ? 1 : 0), order);
        // Swapping the arguments must flip the sign, which checks every row both ways.
        const int reverse = AccountProtocol::compareVersions(b, a);
        QCOMPARE(reverse < 0 ? -1 : (reverse > 0 ? 1 : 0), -order);
    }

    void safeCacheName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "ann.png" << true;
        // Blanks, signs such as # and %, and non-Latin letters are allowed; only path-like and
        // reserved names are refused.
        QTest::newRow("blanks and signs") << "a b#c%.jpg" << true;
        QTest::newRow("chinese") << QStringLiteral("客服1.png") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        // Any slash, backslash or drive colon is refused, whether or not it would lead out of the
        // cache folder.
        QTest::newRow("parent traversal") << "../../canary" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("sub-folder") << "a/b.png" << false;
        QTest::newRow("backslash") << "..\\x.png" << false;
        QTest::newRow("drive") << "C:x.png" << false;
        // The explicit length keeps the embedded NUL, where reading the literal as a C string
        // would stop.
        QTest::newRow("nul") << QString::fromLatin1("a\0b.png", 7) << false;
        // 255 characters is the longest name accepted; one more is refused.
        QTest::newRow("too long") << QString(256, QLatin1Char('a')) << false;
        QTest::newRow("longest") << QString(255, QLatin1Char('a')) << true;
        // The names of the application's own cache files are reserved, matched regardless of
        // letter case.
        QTest::newRow("featured list") << "Stars.txt" << false;
        QTest::newRow("featured list other case") << "stars.TXT" << false;
        QTest::newRow("counters") << "info.assist" << false;
        QTest::newRow("contact folder") << "CustomerService" << false;
        QTest::newRow("contact list") << "CustomerService.txt" << false;
        QTest::newRow("advertisement configuration") << "advertisingConfigure.xml" << false;
    }

    void safeCacheName()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(AccountProtocol::isSafeCacheName(name), safe);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAccountProtocol)
#include "tst_accountprotocol.moc"
