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
    void replyCode_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("code");
        QTest::newRow("text") << QByteArray(R"({"errorcode":"10"})") << 10;
        QTest::newRow("text with blanks") << QByteArray(R"({"errorcode":" 2 4 "})") << 24;
        QTest::newRow("negative text") << QByteArray(R"({"errorcode":"-3"})") << -3;
        QTest::newRow("number") << QByteArray(R"({"errorcode":11})") << 11;
        QTest::newRow("number zero") << QByteArray(R"({"errorcode":0})") << 0;
        QTest::newRow("not a number") << QByteArray(R"({"errorcode":"ok"})") << kNoCode;
        QTest::newRow("empty text") << QByteArray(R"({"errorcode":""})") << kNoCode;
        QTest::newRow("fraction") << QByteArray(R"({"errorcode":1.5})") << kNoCode;
        QTest::newRow("huge number") << QByteArray(R"({"errorcode":1e30})") << kNoCode;
        QTest::newRow("bool") << QByteArray(R"({"errorcode":true})") << kNoCode;
        QTest::newRow("object") << QByteArray(R"({"errorcode":{"a":0}})") << kNoCode;
        QTest::newRow("missing") << QByteArray(R"({"validate":"1234"})") << kNoCode;
        QTest::newRow("empty object") << QByteArray("{}") << kNoReply;
        QTest::newRow("empty body") << QByteArray() << kNoReply;
        QTest::newRow("garbage") << QByteArray("\x01\xff{errorcode") << kNoReply;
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
        QTest::newRow("number") << QByteArray(R"({"validate":4321})") << "4321";
        QTest::newRow("missing") << QByteArray(R"({})") << QString();
        QTest::newRow("bool") << QByteArray(R"({"validate":true})") << QString();
    }
    void validateText()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QCOMPARE(AccountProtocol::validateText(QJsonDocument::fromJson(body).object().value("validate")), text);
    }

    void account_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<bool>("wellFormed");
        QTest::newRow("mobile") << "13800000000" << true << true;
        QTest::newRow("nine digits after 1") << "1380000000" << false << false;
        QTest::newRow("starts with 2") << "23800000000" << false << false;
        QTest::newRow("country code") << "+8613800000000" << false << false;
        QTest::newRow("trailing blank") << "13800000000 " << false << false;
        QTest::newRow("twelve digits") << "138000000000" << false << false;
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
        QCOMPARE(isEmailAccount(account), account.contains('@'));
    }

    void imageCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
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
        QVERIFY(!imageCodeMatches(QString(), QString()));
    }

    void passwordDigest()
    {
        // md5("pw" + "quorbaxfemt"), the service's own salt, lower-case hex.
        const QString expected = QString::fromLatin1(
            QCryptographicHash::hash("pwquorbaxfemt", QCryptographicHash::Md5).toHex());
        QCOMPARE(LuRequestWorker::hashPassword(QStringLiteral("pw")), expected);
        QCOMPARE(LuRequestWorker::hashPassword(QStringLiteral("pw"), QStringLiteral("quorbaxfemt")), expected);
        QVERIFY(LuRequestWorker::hashPassword(QStringLiteral("pw"), QStringLiteral("other")) != expected);
        QCOMPARE(LuRequestWorker::hashPassword(QString()),
                 QString::fromLatin1(QCryptographicHash::hash("quorbaxfemt", QCryptographicHash::Md5).toHex()));
    }
};

QTEST_GUILESS_MAIN(TestAccountProtocol)
#include "tst_accountprotocol.moc"
