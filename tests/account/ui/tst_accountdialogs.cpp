/*
 * Tests the registration, password-recovery and password-change dialogs against a loopback
 * TestHttpServer. initTestCase creates the peer and loads the English translation once. init
 * points all three server URLs at the peer, clears its routes and recorded requests, and switches
 * to Chinese. Each test sets the routes it needs, builds a dialog, drives widgets found by object
 * name through child(), and lets a BoxAnswerer close every message box while keeping its text. It
 * then compares those texts, button states, visibility and the bodies the peer recorded. A
 * BoxAnswerer must exist before the click that opens a box; otherwise that box's exec() never
 * returns.
 */
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include "account/ui/lugetbackpassworddlg.h"
#include "account/ui/luregisterdlg.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/luresetpassworddlg.h"
#include "account/ui/lusmscode.h"
#include "account/ui/luverificationcodeframe.h"
#include "account/ui/showservererrorcode.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"
#include "tests/support/testhttpserver.h"

namespace {
// Paths the peer answers and records. In these tests both SMS paths reply with a "validate" field,
// which the dialogs keep as the received code.
const char kSmsRegister[] = "/user/messagRegister";
const char kSmsReset[] = "/user/change";
const char kRegisterPhone[] = "/user/userRegister";
const char kRegisterEmail[] = "/user/emailRegister";
const char kChangePassword[] = "/user/userChange";
const char kResetMail[] = "/user/emailApplyChangePassword";

// Closes every message box that comes up and remembers its text; also
// notes the longest pause of the event loop while it runs.
class BoxAnswerer : public QObject
{
public:
    // Polls every 30 ms. A message box run with exec() spins a nested event loop in which this
    // timer still fires, so the box can be closed from here.
    BoxAnswerer()
    {
        m_clock.start();
        connect(&m_timer, &QTimer::timeout, this, [this]() {
            // The time between ticks shows how long the loop was held. Ticks that arrive about
            // every 30 ms mean it was free.
            longestGap = qMax(longestGap, m_clock.restart());
            // Only the active modal widget is looked at. A modal window that is not a QMessageBox
            // is left open.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            texts << box->text();
            box->done(QMessageBox::Ok);
        });
        m_timer.start(30);
    }
    QStringList texts;
    // Milliseconds, counted from construction; hostilePeer compares it against 2000.
    qint64 longestGap = 0;

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Appends a fixed suffix to the UTF-8 password and takes the MD5 hex of the result. The expected
// request bodies carry this hex in "password" rather than the typed text. digest(QString()) hashes
// the suffix alone.
QString digest(const QString &password)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(password.toUtf8() + "quorbaxfemt", QCryptographicHash::Md5).toHex());
}

// qFatal ends the whole run when an object name is not found. A renamed widget therefore fails
// loudly here instead of crashing on a null pointer later.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no %s", name);
    return widget;
}
} // namespace

// The registration and password-recovery dialogs against the loopback peer:
// their checks and messages, the exact request bodies, the SMS countdown, the
// answers they act on, and hostile answers.
class TestAccountDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test function and every data row, so routes and recorded requests never
    // carry over from one row to the next.
    void init();
    void cleanup();

    void verificationCode();
    void serverCodes_data();
    void serverCodes();
    void registerChecks_data();
    void registerChecks();
    void registerByPhone();
    void registerByEmailInEnglish();
    void registerReply_data();
    void registerReply();
    void smsFailureEndsTheCountdown();
    void smsCodeIsBoundToItsAccount();
    void getbackByPhone();
    void getbackByEmail_data();
    void getbackByEmail();
    void getbackChecks();
    void resetPassword_data();
    void resetPassword();
    void answersToOthersAreIgnored();
    void hostilePeer_data();
    void hostilePeer();

private:
    // Fills every field validly. A row that then spoils one field tests exactly one check.
    void fillRegister(QWidget *dlg, const QString &account, const QString &sms);
    QString requestSms(QDialog *dlg, const char *numberField, const char *frameName, const char *button,
                       const QString &account, const char *path);
    // m_translated makes sure the translator is installed only once and removed only while it is
    // installed.
    void setEnglish(bool english);

    // Parented to the test object, it lives across all tests. Only its routes and recorded
    // requests are reset.
    TestHttpServer *m_server = nullptr;
    DecodeOperator *m_op = nullptr;
    QTranslator m_english;
    bool m_translated = false;
};

void TestAccountDialogs::initTestCase()
{
    lumaretInitResources();
    m_server = new TestHttpServer(this);
    QVERIFY(m_server->isListening());
    m_op = DecodeOperator::instance();
    QVERIFY(m_english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
}

void TestAccountDialogs::init()
{
    const QString base = m_server->baseUrl().toString();
    m_op->settings->setValue(QStringLiteral("accountServerUrl"), base);
    m_op->settings->setValue(QStringLiteral("pointsServerUrl"), base);
    m_op->settings->setValue(QStringLiteral("contentServerUrl"), base);
    m_server->clearRoutes();
    m_server->clearRequests();
    setEnglish(false);
}

void TestAccountDialogs::cleanup()
{
    setEnglish(false);
}

void TestAccountDialogs::setEnglish(bool english)
{
    // The dialogs take language 1 for English and 0 for Chinese. This is set alongside the
    // translator because the request bodies carry it (see "lang").
    m_op->setLanguage(english ? 1 : 0);
    if (english && !m_translated)
        QCoreApplication::installTranslator(&m_english);
    if (!english && m_translated)
        QCoreApplication::removeTranslator(&m_english);
    m_translated = english;
}

void TestAccountDialogs::fillRegister(QWidget *dlg, const QString &account, const QString &sms)
{
    child<QLineEdit>(dlg, "lineEdit_Number")->setText(account);
    child<QLineEdit>(dlg, "lineEditUserName")->setText("Ann");
    child<QLineEdit>(dlg, "lineEdit_comName")->setText("ACME");
    child<QLineEdit>(dlg, "lineEdit_Pass")->setText("pw-9");
    child<QLineEdit>(dlg, "lineEdit_AgainPass")->setText("pw-9");
    // The lowered image code is still accepted, so that check ignores letter case.
    child<QLineEdit>(dlg, "lineEdit_VerificationCode")
        ->setText(child<LuVerificationCodeFrame>(dlg, "frameVerificationCode")->text().toLower());
    child<QLineEdit>(dlg, "lineEdit_SMS")->setText(sms);
}

// Asks for an SMS code with the image code typed right; returns the body sent.
QString TestAccountDialogs::requestSms(QDialog *dlg, const char *numberField, const char *frameName,
                                       const char *button, const QString &account, const char *path)
{
    child<QLineEdit>(dlg, numberField)->setText(account);
    child<QLineEdit>(dlg, "lineEdit_VerificationCode")
        ->setText(" " + child<LuVerificationCodeFrame>(dlg, frameName)->text().toUpper() + " ");
    // Counting first means waiting for one more request works even when earlier requests hit the
    // same path.
    const int before = m_server->requestCount(path);
    child<QToolButton>(dlg, button)->click();
    if (!m_server->waitForRequests(path, before + 1, 5000))
        return QString();
    return QString::fromUtf8(m_server->requestsFor(path).last().body);
}

void TestAccountDialogs::verificationCode()
{
    LuVerificationCodeFrame frame;
    // The frame is 90 by 30 pixels.
    QCOMPARE(frame.size(), QSize(90, 30));
    const QRegularExpression letters(QStringLiteral("^[A-Za-z]{4}$"));
    QSet<QString> seen;
    // 300 draws of a four-letter code. More than 250 distinct codes are required afterwards, which
    // tolerates a few repeats.
    for (int i = 0; i < 300; ++i) {
        QVERIFY(letters.match(frame.text()).hasMatch());
        seen.insert(frame.text());
        for (int l = 0; l < 4; ++l) {
            // Each of the four letter positions has its own colour, a Qt::GlobalColor value.
            const int colour = LuVerificationCodeFrame::letterColour(l);
            // Never white or light gray on the white ground.
            QVERIFY2(colour != Qt::white && colour != Qt::lightGray && colour != Qt::yellow && colour >= 2
                         && colour <= 17,
                     qPrintable(QString::number(colour)));
            QVERIFY(LuVerificationCodeFrame::isLetterColour(colour));
        }
        frame.refresh();
    }
    QVERIFY(seen.size() > 250);
    // The letters drawn are those of text(), on white.
    frame.show();
    const QImage picture = frame.grab().toImage();
    QCOMPARE(picture.size(), QSize(90, 30));
    int white = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            white += picture.pixelColor(x, y) == QColor(Qt::white);
    // More than half of the 2700 pixels, so over 1350, must be pure white.
    QVERIFY(white > picture.width() * picture.height() / 2);
    // A double-click draws a new code.
    const QString before = frame.text();
    int changes = 0;
    // A new random code may repeat the old one, so at least four of five double-clicks must change
    // it.
    for (int i = 0; i < 5; ++i) {
        QTest::mouseDClick(&frame, Qt::LeftButton);
        changes += frame.text() != before;
    }
    QVERIFY(changes >= 4);
}

void TestAccountDialogs::serverCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("success");
    // Codes 0, 10 and 24 count as success and show nothing. Code 5 is a success that still shows a
    // box.
    QTest::newRow("0") << 0 << QString() << true;
    QTest::newRow("10") << 10 << QString() << true;
    QTest::newRow("24") << 24 << QString() << true;
    QTest::newRow("5") << 5 << "修改密码成功!" << true;
    QTest::newRow("-2") << -2 << "无法识别的错误信息!" << false;
    QTest::newRow("-1") << -1 << "网络超时,请检查网络!" << false;
    QTest::newRow("1") << 1 << "手机未注册!" << false;
    QTest::newRow("4") << 4 << "修改密码失败!" << false;
    QTest::newRow("6") << 6 << "短信服务故障!" << false;
    QTest::newRow("7") << 7 << "手机已被注册!" << false;
    QTest::newRow("8") << 8 << "登录失败!" << false;
    QTest::newRow("9") << 9 << "用户名或者密码错误!" << false;
    QTest::newRow("20") << 20 << "用户名或者密码错误!" << false;
    QTest::newRow("11") << 11 << "用户注册失败!" << false;
    QTest::newRow("12") << 12 << "服务器错误!" << false;
    QTest::newRow("14") << 14 << "邮箱已被注册!" << false;
    QTest::newRow("15") << 15 << "邮箱未注册!" << false;
    QTest::newRow("25") << 25 << "服务器错误,发送邮件失败!" << false;
    // Any code without a message of its own gets the same text as -2.
    for (int code : {-3, 2, 3, 13, 16, 19, 21, 23, 26, 1000})
        QTest::addRow("unknown %d", code) << code << "无法识别的错误信息!" << false;
}

void TestAccountDialogs::serverCodes()
{
    QFETCH(int, code);
    QFETCH(QString, message);
    QFETCH(bool, success);
    BoxAnswerer boxes;
    // The return value says success or failure, and each call shows at most one box.
    QCOMPARE(showServerErrorCode(code), success);
    QCOMPARE(boxes.texts, message.isEmpty() ? QStringList() : QStringList{message});
}

void TestAccountDialogs::registerChecks_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // Each row spoils one field of an otherwise valid form and expects exactly one box.
    QTest::newRow("no user name") << "lineEditUserName" << "" << "请输入完整信息！";
    QTest::newRow("no password") << "lineEdit_Pass" << "" << "请输入完整信息！";
    QTest::newRow("no repetition") << "lineEdit_AgainPass" << "" << "密码不匹配!";
    QTest::newRow("bad number") << "lineEdit_Number" << "2380000000" << "邮箱或者手机号码不符合规范!";
    // A trailing blank is rejected here, unlike the trimmed image code.
    QTest::newRow("number with blank") << "lineEdit_Number" << "13800000000 " << "邮箱或者手机号码不符合规范!";
    QTest::newRow("wrong image code") << "lineEdit_VerificationCode" << "1234" << "验证码错误!";
    QTest::newRow("no sms code") << "lineEdit_SMS" << "" << "手机验证码不能为空!";
    // A well-formed SMS code is refused while no code has been received.
    QTest::newRow("no code received") << "lineEdit_SMS" << "4321" << "手机验证码错误!";
}

void TestAccountDialogs::registerChecks()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    LuRegisterDlg dlg;
    // The dialog is never shown, but its boxes are modal and appear during click(). The texts are
    // therefore complete when click() returns.
    QCOMPARE(dlg.size(), QSize(450, 400));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("注册账号"));
    fillRegister(&dlg, "13800000000", "1111");
    dlg.findChild<QLineEdit *>(field)->setText(value);
    BoxAnswerer boxes;
    child<QToolButton>(&dlg, "toolButton_Register")->click();
    QCOMPARE(boxes.texts, QStringList{message});
    QVERIFY(child<QToolButton>(&dlg, "toolButton_Register")->isEnabled());
    // The checks run before any request: nothing reaches the peer, and the button stays usable.
    QVERIFY(m_server->requests().isEmpty());
}

void TestAccountDialogs::registerByPhone()
{
    // "validate" is a JSON number here, yet received() yields the text "4321".
    m_server->setRoute("POST", kSmsRegister, 200, R"({"errorcode":"0","validate":4321})");
    m_server->setRoute("POST", kRegisterPhone, 200, R"({"errorcode":"0"})");
    LuRegisterDlg dlg;
    dlg.show();
    // The profession combo box holds six items. The body below sends the first one as "industry".
    QCOMPARE(child<QComboBox>(&dlg, "comboBoxProfession")->count(), 6);
    auto *getSms = child<QToolButton>(&dlg, "toolButton_GetSMS");
    QCOMPARE(getSms->text(), QStringLiteral("获取验证码"));
    BoxAnswerer boxes;
    QCOMPARE(requestSms(&dlg, "lineEdit_Number", "frameVerificationCode", "toolButton_GetSMS", "13800000000",
                        kSmsRegister),
             QStringLiteral(R"({"telephone":"13800000000"})"));
    // The button is disabled as soon as the request goes out and shows a countdown in seconds.
    QVERIFY(!getSms->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(dlg.smsCode()->received(), QStringLiteral("4321"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(getSms->text(), QStringLiteral("58秒"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(getSms->text(), QStringLiteral("57秒"), 3000);
    // Finishing an edit of the number does not end the wait.
    emit child<QLineEdit>(&dlg, "lineEdit_Number")->editingFinished();
    QVERIFY(!getSms->isEnabled());

    // The form is filled again with the code that was actually received.
    fillRegister(&dlg, "13800000000", "4321");
    child<QToolButton>(&dlg, "toolButton_Register")->click();
    // On success the dialog closes as accepted after a single success box.
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 5000);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QCOMPARE(boxes.texts, QStringList{"注册成功!"});
    const auto sent = m_server->requestsFor(kRegisterPhone);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().headers.value("content-type"), QByteArray("application/json"));
    // The keys appear in alphabetical order, as a QJsonObject writes them. The password goes out
    // only as digest("pw-9").
    QCOMPARE(sent.first().body,
             QStringLiteral(R"({"action":"Encrypted","company":"ACME","industry":"播控师","password":"%1",)"
                            R"("telephone":"13800000000","userName":"Ann"})")
                 .arg(digest("pw-9"))
                 .toUtf8());
}

void TestAccountDialogs::registerByEmailInEnglish()
{
    // The labels, the profession names and the body's "lang" all follow the language switch.
    setEnglish(true);
    m_server->setRoute("POST", kRegisterEmail, 200, R"({"errorcode":"24"})");
    LuRegisterDlg dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Register account"));
    QCOMPARE(child<QLineEdit>(&dlg, "lineEdit_Number")->placeholderText(), QStringLiteral("Email"));
    QCOMPARE(child<QComboBox>(&dlg, "comboBoxProfession")->itemText(0), QStringLiteral("Video Master"));
    QCOMPARE(child<QToolButton>(&dlg, "toolButton_GetSMS")->text(), QStringLiteral("Get SMS code"));
    // An e-mail account needs no SMS code, so the SMS field stays empty.
    fillRegister(&dlg, "ann@example.cn", "");
    BoxAnswerer boxes;
    // Code 24 is a success. The dialog closes after a box saying that an activation e-mail was
    // sent.
    child<QToolButton>(&dlg, "toolButton_Register")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dlg.isVisible(), 5000);
    QCOMPARE(boxes.texts, QStringList{"Email has been sent, please check your email to activate!"});
    const auto sent = m_server->requestsFor(kRegisterEmail);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body,
             QStringLiteral(R"({"action":"Encrypted","company":"ACME","email":"ann@example.cn",)"
                            R"("industry":"Video Master","lang":"en","password":"%1","userName":"Ann"})")
                 .arg(digest("pw-9"))
                 .toUtf8());
}

void TestAccountDialogs::registerReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    // The error code is read both from a number and from a string with a leading blank. A code
    // that is not a number, a missing code, an empty body or binary data all end in the
    // unreadable-message text.
    QTest::newRow("failure code as number") << QByteArray(R"({"errorcode":11})") << "用户注册失败!";
    QTest::newRow("phone taken") << QByteArray(R"({"errorcode":" 7"})") << "手机已被注册!";
    QTest::newRow("code not a number") << QByteArray(R"({"errorcode":"done"})") << "无法识别的错误信息!";
    QTest::newRow("no errorcode") << QByteArray(R"({"validate":"1"})") << "无法识别的错误信息!";
    QTest::newRow("empty") << QByteArray() << "无法识别的错误信息!";
    QTest::newRow("garbage") << QByteArray("\x89PNG\r\n{{{") << "无法识别的错误信息!";
}

void TestAccountDialogs::registerReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    m_server->setRoute("POST", kRegisterEmail, 200, reply);
    LuRegisterDlg dlg;
    dlg.show();
    fillRegister(&dlg, "ann@example.cn", "");
    auto *button = child<QToolButton>(&dlg, "toolButton_Register");
    BoxAnswerer boxes;
    button->click();
    // The button stays disabled while the request is in flight and is enabled again once the reply
    // is handled.
    QVERIFY(!button->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{message}, 2000);
    // On failure the dialog stays open, after exactly one request.
    QVERIFY(dlg.isVisible());
    QCOMPARE(m_server->requestCount(kRegisterEmail), 1);
}

void TestAccountDialogs::smsFailureEndsTheCountdown()
{
    // Code 6 means the SMS service failed. The 1200 passed with it lets the countdown be seen
    // running before that reply is handled.
    m_server->setRoute("POST", kSmsRegister, 200, R"({"errorcode":"6"})", 1200);
    LuRegisterDlg dlg;
    dlg.show();
    BoxAnswerer boxes;
    requestSms(&dlg, "lineEdit_Number", "frameVerificationCode", "toolButton_GetSMS", "13800000000", kSmsRegister);
    auto *getSms = child<QToolButton>(&dlg, "toolButton_GetSMS");
    QTRY_COMPARE_WITH_TIMEOUT(getSms->text(), QStringLiteral("58秒"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{"短信服务故障!"}, 5000);
    // The failure stops the countdown, restores the button's text and keeps no code.
    QTRY_VERIFY_WITH_TIMEOUT(getSms->isEnabled(), 2000);
    QCOMPARE(getSms->text(), QStringLiteral("获取验证码"));
    QVERIFY(dlg.smsCode()->received().isEmpty());
}

void TestAccountDialogs::smsCodeIsBoundToItsAccount()
{
    // Each path returns a different code, so a code taken from the wrong request would be noticed.
    m_server->setRoute("POST", kSmsRegister, 200, R"({"errorcode":"0","validate":"2468"})");
    m_server->setRoute("POST", kSmsReset, 200, R"({"errorcode":"0","validate":"1357"})");
    BoxAnswerer boxes;
    {
        LuRegisterDlg dlg;
        dlg.show();
        requestSms(&dlg, "lineEdit_Number", "frameVerificationCode", "toolButton_GetSMS", "13800000000",
                   kSmsRegister);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.smsCode()->received(), QStringLiteral("2468"), 5000);
        // The correct code typed with a different number is refused locally, and no registration
        // request is sent.
        fillRegister(&dlg, "13900000000", "2468");
        child<QToolButton>(&dlg, "toolButton_Register")->click();
        QCOMPARE(boxes.texts, QStringList{"手机验证码错误!"});
        QCOMPARE(m_server->requestCount(kRegisterPhone), 0);
    }
    boxes.texts.clear();
    {
        LuGetbackPasswordDlg dlg;
        dlg.show();
        // The recovery dialog names its widgets differently from the registration dialog.
        requestSms(&dlg, "lineEditNumber", "frame", "toolButton_getSMS", "13800000000", kSmsReset);
        QTRY_COMPARE_WITH_TIMEOUT(dlg.smsCode()->received(), QStringLiteral("1357"), 5000);
        child<QLineEdit>(&dlg, "lineEditNumber")->setText("13900000000");
        child<QLineEdit>(&dlg, "lineEdit_SMS")->setText("1357");
        child<QToolButton>(&dlg, "toolButton_OK")->click();
        QCOMPARE(boxes.texts, QStringList{"短信验证码输入不正确!"});
        QVERIFY(dlg.isVisible());
        // Typing the number back does not bring the code back either.
        child<QLineEdit>(&dlg, "lineEditNumber")->setText("13800000000");
        child<QToolButton>(&dlg, "toolButton_OK")->click();
        // A second refusal: once the number changed, the received code stays unusable.
        QCOMPARE(boxes.texts.size(), 2);
        QVERIFY(dlg.isVisible());
    }
}

void TestAccountDialogs::getbackByPhone()
{
    // The leading zero of "0123" survives because the code is handled as text.
    m_server->setRoute("POST", kSmsReset, 200, R"({"errorcode":"0","validate":"0123"})");
    LuGetbackPasswordDlg dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("重置密码"));
    QCOMPARE(dlg.size(), QSize(450, 300));
    BoxAnswerer boxes;
    QCOMPARE(requestSms(&dlg, "lineEditNumber", "frame", "toolButton_getSMS", "13800000000", kSmsReset),
             QStringLiteral(R"({"telephone":"13800000000"})"));
    QTRY_COMPARE_WITH_TIMEOUT(dlg.smsCode()->received(), QStringLiteral("0123"), 5000);
    child<QLineEdit>(&dlg, "lineEdit_SMS")->setText("0123");
    child<QToolButton>(&dlg, "toolButton_OK")->click();
    // Recovery by phone completes locally once the typed code matches the received one. No further
    // request is sent and no box appears.
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isEmailAccount);
    QCOMPARE(dlg.account(), QStringLiteral("13800000000"));
    QVERIFY(boxes.texts.isEmpty());
}

void TestAccountDialogs::getbackByEmail_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("mail sent") << QByteArray(R"({"errorcode":"0"})")
                               << QStringList{"邮件已发送,请检查邮箱并修改密码!"} << true;
    QTest::newRow("not registered") << QByteArray(R"({"errorcode":"15"})") << QStringList{"邮箱未注册!"} << false;
    QTest::newRow("unreadable") << QByteArray("<html>") << QStringList{"无法识别的错误信息!"} << false;
    QTest::newRow("no errorcode") << QByteArray(R"({"a":1})") << QStringList{"无法识别的错误信息!"} << false;
}

void TestAccountDialogs::getbackByEmail()
{
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, messages);
    QFETCH(bool, accepted);
    // The 100 passed with the route makes the reply come late enough for the disabled button to be
    // seen.
    m_server->setRoute("POST", kResetMail, 200, reply, 100);
    LuGetbackPasswordDlg dlg;
    dlg.show();
    child<QLineEdit>(&dlg, "lineEditNumber")->setText("ann@example.cn");
    child<QLineEdit>(&dlg, "lineEdit_VerificationCode")->setText(child<LuVerificationCodeFrame>(&dlg, "frame")->text());
    auto *ok = child<QToolButton>(&dlg, "toolButton_OK");
    BoxAnswerer boxes;
    ok->click();
    QVERIFY(!ok->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, messages, 5000);
    // The dialog closes only when the mail was sent. Otherwise it stays open with OK enabled
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(dlg.isVisible(), !accepted, 2000);
    QVERIFY(dlg.isEmailAccount);
    if (!accepted)
        QVERIFY(ok->isEnabled());
    const auto sent = m_server->requestsFor(kResetMail);
    QCOMPARE(sent.size(), 1);
    // The body carries digest(QString()), the hash of an empty password.
    QCOMPARE(sent.first().body,
             QStringLiteral(R"({"action":"Encrypted","email":"ann@example.cn","password":"%1"})")
                 .arg(digest(QString()))
                 .toUtf8());
}

void TestAccountDialogs::getbackChecks()
{
    LuGetbackPasswordDlg dlg;
    dlg.show();
    BoxAnswerer boxes;
    // Six clicks with different inputs give six boxes in this order: no account for SMS, no
    // account for OK, e-mail asking for SMS, wrong image code, empty SMS code, and an SMS code
    // with none received. None of these sends a request.
    child<QToolButton>(&dlg, "toolButton_getSMS")->click();
    child<QToolButton>(&dlg, "toolButton_OK")->click();
    child<QLineEdit>(&dlg, "lineEditNumber")->setText("ann@example.cn");
    child<QToolButton>(&dlg, "toolButton_getSMS")->click();
    child<QLineEdit>(&dlg, "lineEdit_VerificationCode")->setText("zz");
    child<QToolButton>(&dlg, "toolButton_OK")->click();
    child<QLineEdit>(&dlg, "lineEditNumber")->setText("13800000000");
    child<QLineEdit>(&dlg, "lineEdit_VerificationCode")->setText(child<LuVerificationCodeFrame>(&dlg, "frame")->text());
    child<QToolButton>(&dlg, "toolButton_OK")->click();
    child<QLineEdit>(&dlg, "lineEdit_SMS")->setText("9999");
    child<QToolButton>(&dlg, "toolButton_OK")->click();
    QCOMPARE(boxes.texts, QStringList({"请输入邮箱或电话号码！", "请输入电话号码！", "邮箱无需获取验证码!",
                                       "验证码不匹配!", "短信验证码不能为空!", "短信验证码输入不正确!"}));
    QVERIFY(child<QToolButton>(&dlg, "toolButton_OK")->isEnabled());
    QVERIFY(m_server->requests().isEmpty());
}

void TestAccountDialogs::resetPassword_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    // Code 5 is the success code for a password change.
    QTest::newRow("changed") << QByteArray(R"({"errorcode":"5"})") << "修改密码成功!" << true;
    QTest::newRow("failed") << QByteArray(R"({"errorcode":"4"})") << "修改密码失败!" << false;
    QTest::newRow("unreadable") << QByteArray("nonsense") << "无法识别的错误信息!" << false;
}

void TestAccountDialogs::resetPassword()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    m_server->setRoute("POST", kChangePassword, 200, reply, 100);
    // The account given to the constructor becomes "telephone" in the body.
    LuResetPasswordDlg dlg(QStringLiteral("13800000000"));
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改密码"));
    auto *ok = child<QToolButton>(&dlg, "toolButtonOK");
    BoxAnswerer boxes;
    // With only the first field filled, the empty-password check fires. With the two fields
    // different, the mismatch check fires. Neither sends a request.
    child<QLineEdit>(&dlg, "lineEdit_pass")->setText("new-1");
    ok->click();
    child<QLineEdit>(&dlg, "lineEdit_NewPass")->setText("new-2");
    ok->click();
    QCOMPARE(boxes.texts, QStringList({"密码不能为空!", "密码不匹配!"}));
    QVERIFY(m_server->requests().isEmpty());
    boxes.texts.clear();
    child<QLineEdit>(&dlg, "lineEdit_NewPass")->setText("new-1");
    ok->click();
    QVERIFY(!ok->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{message}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(dlg.isVisible(), !accepted, 2000);
    // OK stays disabled after success, because the dialog is closing. It is enabled again only
    // after a failure.
    QCOMPARE(ok->isEnabled(), !accepted);
    const auto sent = m_server->requestsFor(kChangePassword);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body,
             QStringLiteral(R"({"action":"Encrypted","password":"%1","telephone":"13800000000"})")
                 .arg(digest("new-1"))
                 .toUtf8());
}

void TestAccountDialogs::answersToOthersAreIgnored()
{
    // Both recovery dialogs live together; an SMS code the manager was asked
    // for by someone else is no code of the registration dialog.
    m_server->setRoute("POST", kSmsReset, 200, R"({"errorcode":"0","validate":"1357"})");
    m_server->setRoute("POST", kSmsRegister, 200, R"({"errorcode":"0","validate":"8642"})");
    // The 300 passed with this route gives the other dialogs time to react wrongly before the
    // reply arrives.
    m_server->setRoute("POST", kChangePassword, 200, R"({"errorcode":"4"})", 300);
    LuGetbackPasswordDlg getback;
    LuResetPasswordDlg reset(QStringLiteral("13800000000"));
    LuRegisterDlg registration;
    getback.show();
    reset.show();
    registration.show();
    BoxAnswerer boxes;
    requestSms(&getback, "lineEditNumber", "frame", "toolButton_getSMS", "13800000000", kSmsReset);
    QTRY_COMPARE_WITH_TIMEOUT(getback.smsCode()->received(), QStringLiteral("1357"), 5000);
    // This registration SMS request goes through the manager singleton, not through the
    // registration dialog. Its answer must not be taken as that dialog's code.
    LuRegisterLoginManager::instance()->requestSmsCode(QStringLiteral("13800000000"), 0);
    QVERIFY(m_server->waitForRequests(kSmsRegister, 1, 5000));
    // The reset dialog's own request fails: only it shows a box.
    child<QLineEdit>(&reset, "lineEdit_pass")->setText("n");
    child<QLineEdit>(&reset, "lineEdit_NewPass")->setText("n");
    child<QToolButton>(&reset, "toolButtonOK")->click();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList{"修改密码失败!"}, 5000);
    // A further 200 ms gives any other dialog the chance to show a stray box before the texts are
    // checked again.
    QTest::qWait(200);
    QCOMPARE(boxes.texts, QStringList{"修改密码失败!"});
    QVERIFY(registration.smsCode()->received().isEmpty());
    QCOMPARE(getback.smsCode()->received(), QStringLiteral("1357"));
    QVERIFY(getback.isVisible() && reset.isVisible() && registration.isVisible());
    // The recovery dialog's OK is untouched by the reset dialog's failure.
    QVERIFY(child<QToolButton>(&getback, "toolButton_OK")->isEnabled());
}

void TestAccountDialogs::hostilePeer_data()
{
    QTest::addColumn<int>("behaviour");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QString>("message");
    // Behaviour values travel as int in this column and are converted back in the test.
    const int answer = int(TestHttpServer::Behaviour::Answer);
    QTest::newRow("garbage json") << answer << 200 << QByteArray("{\"errorcode\":[[[[") << QByteArray()
                                  << "无法识别的错误信息!";
    // 3 << 20 gives 3,145,728 filler bytes. A reply this large is expected to end as a network
    // error, not as success.
    QTest::newRow("body over the cap") << answer << 200
                                       << QByteArray("{\"errorcode\":\"0\",\"x\":\"") + QByteArray(3 << 20, 'a')
                                              + "\"}"
                                       << QByteArray() << "请检查网络!";
    // Redirects are not followed: a file URL and a different host both end as a network error.
    QTest::newRow("redirect to file") << answer << 302 << QByteArray(R"({"errorcode":"0"})")
                                      << QByteArray("file:///etc/passwd") << "请检查网络!";
    QTest::newRow("redirect to another host") << answer << 307 << QByteArray(R"({"errorcode":"0"})")
                                              << QByteArray("http://example.invalid/user/emailRegister")
                                              << "请检查网络!";
    QTest::newRow("closed") << int(TestHttpServer::Behaviour::Close) << 200 << QByteArray() << QByteArray()
                            << "请检查网络!";
    // A route that answers at a drip is expected to end as a network error within the deadline the
    // test waits for.
    QTest::newRow("dripping") << int(TestHttpServer::Behaviour::Drip) << 200 << QByteArray(R"({"errorcode":"0"})")
                              << QByteArray() << "请检查网络!";
}

// However the peer misbehaves, the dialog stays responsive, reports within
// the request's total deadline, is usable again, and the settings stay.
void TestAccountDialogs::hostilePeer()
{
    QFETCH(int, behaviour);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, location);
    QFETCH(QString, message);
    m_server->setRoute("POST", kRegisterEmail, status, body);
    // The chosen behaviour replaces the plain answer for this route, using the 1000 passed here.
    m_server->setRouteBehaviour("POST", kRegisterEmail, TestHttpServer::Behaviour(behaviour), 1000);
    if (!location.isEmpty())
        m_server->setRouteHeader("POST", kRegisterEmail, "Location", location);
    // All settings are synced and copied before the request, so the end of the test can show that
    // no reply changed any of them, the server URLs included.
    m_op->settings->sync();
    QMap<QString, QVariant> before;
    for (const QString &key : m_op->settings->allKeys())
        before.insert(key, m_op->settings->value(key));

    LuRegisterDlg dlg;
    dlg.show();
    fillRegister(&dlg, "ann@example.cn", "");
    auto *button = child<QToolButton>(&dlg, "toolButton_Register");
    BoxAnswerer boxes;
    button->click();
    // The request's total deadline is requestTimeoutMs (10 s); allow the
    // loaded machine room.
    QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.contains(message), 25000);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 2000);
    QVERIFY(dlg.isVisible());
    // The longest tick gap must stay under 2000 ms: a misbehaving peer must not hold the event
    // loop while it waits.
    QVERIFY2(boxes.longestGap < 2000, qPrintable(QString::number(boxes.longestGap)));
    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        QCOMPARE(m_op->settings->value(it.key()), it.value());
}

// Dialogs need a full QApplication, unlike the event-loop test.
QTEST_MAIN(TestAccountDialogs)
#include "tst_accountdialogs.moc"
