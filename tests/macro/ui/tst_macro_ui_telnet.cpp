// The console panel of the macro page against the fake console on loopback:
// the login conversation with its markers split across reads, retries and
// refusals, refused inputs, connection errors and disconnecting; and the two
// small connect and login dialogs.
#include "app/state/decodeoperator.h"
#include "macro/core/luconsolesession.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luconsolepane.h"
#include "macro/ui/lutelnetdialogs.h"
#include "macro/ui/lutelnetwidget.h"
#include "tests/macro/fakeconsole.h"
#include "tests/support/testhttpserver.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

// Every test shares this one manager instance, so state such as the logged-in flag carries from
// one test function to the next unless it is cleared.
LuTelnetManager *telnet()
{
    return LuTelnetManager::instance();
}

// Runs after each test function through cleanup(). It waits up to 5 s for the connection to drop
// and only warns on timeout, so a stuck close does not fail the current test. The flag is cleared
// last because loginFailures sets it directly.
void disconnectTelnet()
{
    telnet()->disconnectFromHost();
    if (!QTest::qWaitFor([] { return !telnet()->isConnected(); }, 5000))
        qWarning("the console connection did not close");
    telnet()->setLoggedIn(false);
}

// Flattens each noticeShown emission into its first two arguments joined by a slash, so a whole
// run of notices compares as one string list; a text that holds a slash itself keeps it.
QStringList noticeTexts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString() + QLatin1Char('/') + args.at(1).toString();
    return out;
}

// Counts the lines the console received that begin with "Login ", which are the login commands the
// panel sent, whatever their arguments.
int loginLines(const FakeConsole &console)
{
    int count = 0;
    for (const QByteArray &line : console.lineTexts())
        count += line.startsWith("Login ") ? 1 : 0;
    return count;
}

// The host is always loopback. The user goes into the editable combo's text instead of choosing an
// entry, so it need not be a saved user.
void fill(LuTelnetWidget &panel, quint16 port, const QString &user, const QString &password)
{
    panel.hostEdit()->setText(QStringLiteral("127.0.0.1"));
    panel.portBox()->setValue(port);
    panel.userBox()->setEditText(user);
    panel.passwordEdit()->setText(password);
}

} // namespace

class TstMacroUiTelnet : public QObject
{
    Q_OBJECT
private slots:
    // The manager is initialised once for the whole run, before any panel is built.
    void initTestCase() { telnet()->init(); }
    void cleanup() { disconnectTelnet(); }

    void form()
    {
        // The user is stored with a password before the panel exists, so the combo must pick it up
        // when the panel is built.
        DecodeOperator::instance()->addMaUser(QStringLiteral("saved"), QStringLiteral("secret"));
        LuTelnetWidget panel;
        QCOMPARE(panel.objectName(), QStringLiteral("LuTelnetWidget"));
        QCOMPARE(panel.portBox()->value(), 30000);
        QCOMPARE(panel.portBox()->minimum(), 1);
        QCOMPARE(panel.portBox()->maximum(), 65535);
        QCOMPARE(panel.passwordEdit()->echoMode(), QLineEdit::Password);
        QCOMPARE(panel.linkButton()->text(), QStringLiteral("连接"));
        QCOMPARE(panel.loginRetries(), 2);
        QVERIFY(panel.outputPane()->isHidden());
        QVERIFY(panel.userBox()->isEditable());
        QCOMPARE(panel.userBox()->findText(QStringLiteral("saved")) >= 0, true);
        // Choosing a saved user does not fill the password.
        panel.userBox()->setCurrentIndex(panel.userBox()->findText(QStringLiteral("saved")));
        QVERIFY(panel.passwordEdit()->text().isEmpty());
        // The hidden pane keeps the newest 5000 paragraphs of console text.
        for (int i = 0; i < 5100; ++i)
            panel.onTelnetMessage(QString::number(i));
        // 5100 messages against a 5000-paragraph limit: the oldest 100 ("0" to "99") are dropped,
        // and the last block is the newest, "5099".
        QCOMPARE(panel.outputPane()->document()->blockCount(), 5000);
        QCOMPARE(panel.outputPane()->document()->lastBlock().text(), QStringLiteral("5099"));
    }

    // Negotiation, greeting with "Please login", the login line, and the
    // success marker split inside "Logged"; then disconnecting.
    void loginAndLogout()
    {
        FakeConsole console;
        // The password holds a space, so the login line must quote each argument for the console
        // to read it as one; the first received line is checked in that exact quoted form.
        console.setAccount("op", "p w");
        console.setReplySplit(7);
        QVERIFY(console.listen());
        LuTelnetWidget panel;
        QSignalSpy notices(&panel, &LuTelnetWidget::noticeShown);
        fill(panel, console.port(), QStringLiteral("op"), QStringLiteral("p w"));
        QTest::mouseClick(panel.linkButton(), Qt::LeftButton);
        // Logging in runs over the socket after the click returns, so the test waits on the
        // manager's flag.
        QVERIFY(QTest::qWaitFor([] { return telnet()->isLoggedIn(); }, 5000));
        QCOMPARE(console.lineTexts().value(0), QByteArray("Login \"op\" \"p w\""));
        QCOMPARE(panel.linkButton()->text(), QStringLiteral("已连接"));
        // Exactly one notice after a successful login; connecting itself produces none.
        QCOMPARE(noticeTexts(notices), QStringList({"提示/登录成功"}));
        // The user is kept, the password is not.
        bool found = false;
        // Saved users are a JSON array of objects with maUser and maPass keys. The entry for op
        // must exist but carry an empty password.
        for (const QJsonValue &value : DecodeOperator::instance()->maUsers()) {
            const QJsonObject user = value.toObject();
            if (user.value(QStringLiteral("maUser")).toString() == QLatin1String("op")) {
                found = true;
                QVERIFY(user.value(QStringLiteral("maPass")).toString().isEmpty());
            }
        }
        QVERIFY(found);
        // The pane holds the console's text, one paragraph per read, without
        // CR and escape sequences.
        const QString pane = panel.outputPane()->toPlainText().remove(QLatin1Char('\n'));
        QVERIFY(pane.contains(QStringLiteral("Logged in as User op")));
        QVERIFY(!pane.contains(QLatin1Char('\r')) && !pane.contains(QChar(27)));

        // Later on the same connection the console asks again: answered.
        console.send({QByteArray("\x1b[31mLOGIN NEEDED\x1b[0m\r\n")});
        QVERIFY(console.waitForLines(2));
        QVERIFY(QTest::qWaitFor([] { return telnet()->isLoggedIn(); }, 5000));

        // Clicking while logged in disconnects. The flag drops at once, before the socket has
        // closed, which is why the close is awaited only afterwards.
        QTest::mouseClick(panel.linkButton(), Qt::LeftButton);
        QVERIFY(!telnet()->isLoggedIn());
        QCOMPARE(panel.linkButton()->text(), QStringLiteral("连接"));
        QCOMPARE(noticeTexts(notices).last(), QStringLiteral("提示/已登出"));
        QVERIFY(QTest::qWaitFor([] { return !telnet()->isConnected(); }, 5000));
    }

    // A console flooding the line without line breaks: the hidden pane keeps
    // a bounded number of characters in bounded paragraphs, the newest.
    void floodWithoutLineBreaks()
    {
        FakeConsole console;
        console.setAccount("op", "pw");
        QVERIFY(console.listen());
        LuTelnetWidget panel;
        fill(panel, console.port(), QStringLiteral("op"), QStringLiteral("pw"));
        QTest::mouseClick(panel.linkButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([] { return telnet()->isLoggedIn(); }, 5000));
        // 3 MiB without a single line break, then a tail. The wait lasts until the tail is
        // displayed, so every read has been added before the limits are checked.
        console.send({QByteArray(3 * 1024 * 1024, 'z') + "END"});
        QTextDocument *document = panel.outputPane()->document();
        QVERIFY(QTest::qWaitFor([&] { return document->lastBlock().text().endsWith(QStringLiteral("zEND")); }, 20000));
        // characterCount counts one paragraph separator beyond the text, hence the +1; each
        // block's length likewise includes its own separator.
        QVERIFY2(document->characterCount() <= LuConsolePane::kMaxCharacters + 1,
                 qPrintable(QString::number(document->characterCount())));
        for (QTextBlock b = document->firstBlock(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= LuConsolePane::kMaxLineCharacters + 1);
    }

    void loginFailures_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("loginLinesSent");
        // A console that asks again after every login receives the first Login line plus
        // loginRetries() more: 1 + 2 = 3. A refusal ends after the first line.
        QTest::newRow("console keeps asking") << int(FakeConsole::AlwaysNeeded) << 3;
        QTest::newRow("console refuses") << int(FakeConsole::Refuse) << 1;
    }

    void loginFailures()
    {
        QFETCH(int, mode);
        QFETCH(int, loginLinesSent);
        FakeConsole console;
        console.setLoginMode(FakeConsole::LoginMode(mode));
        QVERIFY(console.listen());
        LuTelnetWidget panel;
        QSignalSpy notices(&panel, &LuTelnetWidget::noticeShown);
        fill(panel, console.port(), QStringLiteral("op"), QString());
        // The flag is set before connecting, so the test shows that a failed login also clears a
        // flag left over from another console.
        telnet()->setLoggedIn(true); // a stale flag from an earlier console
        QTest::mouseClick(panel.linkButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return notices.count() > 0; }, 5000));
        // Waits until the console has been quiet for 200 ms, so no late retry goes uncounted.
        QVERIFY(console.waitForIdle(200));
        QCOMPARE(loginLines(console), loginLinesSent);
        QCOMPARE(noticeTexts(notices), QStringList({"提示/登录失败"}));
        QCOMPARE(panel.linkButton()->text(), QStringLiteral("连接"));
        QVERIFY(!telnet()->isLoggedIn());
        // Once the retries are used up, a later request on the same connection clears the flag
        // again but draws no further Login line.
        if (mode == FakeConsole::AlwaysNeeded) {
            // Further requests are not answered any more; the flag stays down.
            telnet()->setLoggedIn(true);
            console.send({QByteArray("LOGIN NEEDED\r\n")});
            QVERIFY(QTest::qWaitFor([] { return !telnet()->isLoggedIn(); }, 5000));
            QVERIFY(console.waitForIdle(100));
            QCOMPARE(loginLines(console), loginLinesSent);
        } else {
            // A refusal leaves the retry setting at its default of 2.
            QCOMPARE(panel.loginRetries(), 2);
        }
    }

    void refusedInputs_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("notice");
        // Each row is refused before any socket opens. The last three rows concern the quoted
        // login line: a double quote could end an argument early, and CR LF followed by text would
        // send a second line.
        QTest::newRow("empty host") << "" << "op" << "" << "提示/名称/ip不能为空";
        QTest::newRow("quote in user") << "127.0.0.1" << "o\"p" << "" << "提示/账号和密码不能包含双引号或控制字符";
        QTest::newRow("line break in password")
            << "127.0.0.1" << "op" << "x\r\nLogout" << "提示/账号和密码不能包含双引号或控制字符";
        QTest::newRow("control character") << "127.0.0.1" << "op" << QString(QChar(27)) << "提示/账号和密码不能包含双引号或控制字符";
    }

    void refusedInputs()
    {
        QFETCH(QString, host);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, notice);
        FakeConsole console;
        QVERIFY(console.listen());
        LuTelnetWidget panel;
        QSignalSpy notices(&panel, &LuTelnetWidget::noticeShown);
        fill(panel, console.port(), user, password);
        panel.hostEdit()->setText(host);
        // Called directly instead of through a click. The refusal notice is emitted synchronously,
        // so it is checked without waiting.
        panel.onTelnetLink();
        QCOMPARE(noticeTexts(notices), QStringList({notice}));
        // The 100 ms quiet wait gives any stray connection time to arrive before zero connections
        // are asserted.
        QVERIFY(console.waitForIdle(100));
        QCOMPARE(console.connections(), 0);
    }

    void connectionError()
    {
        LuTelnetWidget panel;
        QSignalSpy notices(&panel, &LuTelnetWidget::noticeShown);
        // The connection to the port from closedPort() fails here, so the panel reports a notice
        // of the error kind instead of the prompt kind used by the other tests.
        fill(panel, TestHttpServer::closedPort(), QStringLiteral("op"), QString());
        panel.onTelnetLink();
        QVERIFY(QTest::qWaitFor([&] { return notices.count() > 0; }, 5000));
        QCOMPARE(noticeTexts(notices), QStringList({"错误/连接错误"}));
        // After the failure the pane shows only this line, and the button returns to its
        // unconnected text.
        QCOMPARE(panel.outputPane()->toPlainText(), QStringLiteral("Not connected"));
        QCOMPARE(panel.linkButton()->text(), QStringLiteral("连接"));
    }

    void connectDialog()
    {
        FakeConsole console;
        QVERIFY(console.listen());
        LuTelnetConnectDlg dialog;
        // The dialog defaults to 23, the standard telnet port, unlike the panel's 30000.
        QCOMPARE(dialog.portBox()->value(), 23);
        QSignalSpy notices(&dialog, &LuTelnetConnectDlg::noticeShown);
        dialog.show();
        dialog.okButton()->click();
        // An empty host gives one notice and leaves the dialog open instead of accepting.
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("host/ip 不能为空"));
        QVERIFY(dialog.isVisible());
        dialog.hostEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog.portBox()->setValue(console.port());
        dialog.okButton()->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // With a valid host the dialog accepts and opens the connection itself, and the console
        // sees exactly one connection.
        QVERIFY(console.waitForConnections(1));
    }

    void loginDialog()
    {
        LuTelnetLogin dialog;
        QCOMPARE(dialog.passwordEdit()->echoMode(), QLineEdit::Password);
        QSignalSpy notices(&dialog, &LuTelnetLogin::noticeShown);
        dialog.show();
        // The dialog follows the shared manager's signals, so emitting them directly drives it
        // without a console. A failure leaves it open with one notice; a login closes and accepts
        // it.
        emit telnet()->loginFailed();
        QCOMPARE(notices.count(), 1);
        QCOMPARE(notices.at(0).at(1).toString(), QStringLiteral("登录失败"));
        QVERIFY(dialog.isVisible());
        emit telnet()->loggedIn();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

QTEST_MAIN(TstMacroUiTelnet)
#include "tst_macro_ui_telnet.moc"
