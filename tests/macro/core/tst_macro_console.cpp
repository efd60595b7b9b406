// The connection manager and the console conversation against the fake
// console: login markers (also split across reads), retries, paced sends.
#include "macro/core/luconsolesession.h"
#include "macro/core/lutelnetmanager.h"
#include "tests/macro/fakeconsole.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <climits>
#include <cmath>

namespace {

// Each value is narrowed to char, so 128–255 become raw bytes.
QByteArray b(std::initializer_list<int> list)
{
    QByteArray out;
    for (int v : list)
        out.append(char(v));
    return out;
}

// The bytes the manager writes to a new connection. The tests expect them ahead of any data that
// is sent.
const QByteArray kOffers = b({255, 251, 37, 255, 253, 3, 255, 251, 34, 255, 253, 5});

LuTelnetManager *telnet()
{
    return LuTelnetManager::instance();
}

// Succeeds only when the fake console has seen the given cumulative number of connections and the
// manager reports connected, so a reconnect passes 2.
bool connectTo(FakeConsole &console, int connections)
{
    telnet()->connectToHost("127.0.0.1", console.port());
    return console.waitForConnections(connections) && QTest::qWaitFor([] { return telnet()->isConnected(); }, 5000);
}

// Used at the end of connected tests, so the shared singleton starts the next test disconnected.
void drop()
{
    telnet()->disconnectFromHost();
    QVERIFY(QTest::qWaitFor([] { return !telnet()->isConnected(); }, 5000));
}

} // namespace

class TstMacroConsole : public QObject
{
    Q_OBJECT
private slots:
    // This must run before any init(). The singleton stays initialised afterwards, and QtTest runs
    // slots in declaration order.
    void managerBeforeInitDoesNothing()
    {
        QVERIFY(!telnet()->isInitialised());
        telnet()->sendData("x\r\n");
        telnet()->connectToHost("127.0.0.1", 1);
        telnet()->setLoggedIn(true);
        QVERIFY(!telnet()->isConnected());
        QVERIFY(!telnet()->isLoggedIn());
    }

    void managerRelaysOneClient()
    {
        telnet()->init();
        telnet()->init();
        QVERIFY(telnet()->isInitialised());
        FakeConsole console;
        console.setGreeting({QByteArray("hello")});
        QVERIFY(console.listen());
        QStringList messages;
        // The handle is disconnected at the end because the lambda captures the local list.
        auto c = connect(telnet(), &LuTelnetManager::message, this, [&](const QString &m) { messages << m; });
        QSignalSpy out(telnet(), &LuTelnetManager::loggedOut);
        QVERIFY(connectTo(console, 1));
        QTRY_COMPARE(messages, QStringList("hello")); // once: the second init added no client
        telnet()->sendData("x");
        QTRY_COMPARE(console.received(), kOffers + "x");

        // The console closing the line keeps the login flag; only a
        // disconnect of ours, or the console asking again, clears it.
        telnet()->setLoggedIn(true);
        console.disconnectClient();
        QVERIFY(out.wait(5000));
        QVERIFY(!telnet()->isConnected());
        QVERIFY(telnet()->isLoggedIn());
        QVERIFY(connectTo(console, 2));
        telnet()->disconnectFromHost();
        QVERIFY(!telnet()->isLoggedIn()); // at once, before the socket has closed
        QTRY_VERIFY(!telnet()->isConnected());
        disconnect(c);
    }

    void loginWithMarkerSplitAcrossReads()
    {
        FakeConsole console;
        console.setGreeting({FakeConsole::defaultNegotiation(),
                             QByteArray("\x1b[1;32mWelcome\x1b[0m\r\nPlease login !\r\n")});
        console.setAccount("op", "p w");
        console.setReplySplit(7); // "\x1b[0mLog" | "ged in as User op"
        QVERIFY(console.listen());
        LuConsoleLogin login(telnet());
        connect(telnet(), &LuTelnetManager::message, &login, &LuConsoleLogin::onMessage);
        QSignalSpy ok(&login, &LuConsoleLogin::succeeded);
        QSignalSpy failed(&login, &LuConsoleLogin::failed);
        login.start("op", "p w");
        QVERIFY(connectTo(console, 1));
        QVERIFY(ok.wait(5000));
        QVERIFY(telnet()->isLoggedIn());
        QCOMPARE(failed.count(), 0);
        QCOMPARE(console.lineTexts(), QList<QByteArray>{"Login \"op\" \"p w\""});
        // console.commands() holds only the non-text bytes the console received. The test pins
        // their exact order after kOffers.
        const QByteArray expected = kOffers + b({255, 251, 24, 255, 254, 1}) + b({255, 250, 24, 0}) + "UNKNOWN"
                                    + b({255, 240}) + b({255, 252, 31});
        QCOMPARE(console.commands(), expected);
        // The login line is plain text after the negotiation.
        QVERIFY(console.received().endsWith("Login \"op\" \"p w\"\r\n"));
        drop();
    }

    void loginFailures_data()
    {
        // Each row gives the console's login mode, its greeting chunks, the number of login lines
        // it should receive, the failure reason, and retries() afterwards.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QByteArray>>("greeting");
        QTest::addColumn<int>("loginLines");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("retriesAfter");
        const QByteArray prompt("Please login !\r\n");
        // The console asks again after every login, so three login lines are sent before the
        // failure "retries".
        QTest::newRow("login needed three times")
            << int(FakeConsole::AlwaysNeeded) << QList<QByteArray>{prompt} << 3 << "retries" << -1;
        QTest::newRow("console refuses")
            << int(FakeConsole::Refuse) << QList<QByteArray>{prompt} << 1 << "failed" << 2;
        QTest::newRow("prompt split inside the marker")
            << int(FakeConsole::Refuse) << QList<QByteArray>{QByteArray("\x1b[0mPlease lo"), QByteArray("gin !\r\n")}
            << 1 << "failed" << 2;
        // A message holding a login request and a success marker only sends
        // the login line, whichever comes first; the console's own answer
        // (here a refusal) decides.
        QTest::newRow("success marker before the prompt")
            << int(FakeConsole::Refuse) << QList<QByteArray>{QByteArray("Logged in as User 'nobody'\r\nPlease login")}
            << 1 << "failed" << 2;
        QTest::newRow("prompt before the success marker")
            << int(FakeConsole::Refuse) << QList<QByteArray>{QByteArray("Please login\r\nLogged in as User 'op'")}
            << 1 << "failed" << 2;
        // Five prompts exceed the answer limit. Only kMaxPromptAnswers login lines are sent and
        // the reason is "prompts".
        QTest::newRow("endless prompts")
            << int(FakeConsole::Accept) << QList<QByteArray>(QVector<QByteArray>(5, QByteArray("Please login !\r\n")).toList())
            << LuConsoleLogin::kMaxPromptAnswers << "prompts" << 2;
    }
    void loginFailures()
    {
        QFETCH(int, mode);
        QFETCH(QList<QByteArray>, greeting);
        QFETCH(int, loginLines);
        QFETCH(QString, reason);
        QFETCH(int, retriesAfter);
        FakeConsole console;
        console.setGreeting(greeting);
        console.setLoginMode(FakeConsole::LoginMode(mode));
        console.setAccount("op", "other");
        QVERIFY(console.listen());
        LuConsoleLogin login(telnet());
        connect(telnet(), &LuTelnetManager::message, &login, &LuConsoleLogin::onMessage);
        QSignalSpy failed(&login, &LuConsoleLogin::failed);
        QSignalSpy ok(&login, &LuConsoleLogin::succeeded);
        login.start("op", "pw");
        QVERIFY(connectTo(console, 1));
        QVERIFY(failed.wait(5000));
        // Gives late lines time to arrive before they are counted.
        console.waitForIdle(200);
        QCOMPARE(ok.count(), 0);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), reason);
        QCOMPARE(console.lines().size(), loginLines);
        QCOMPARE(login.retries(), retriesAfter);
        QVERIFY(!telnet()->isLoggedIn());
        drop();
    }

    void credentialsThatWouldBreakTheLine_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("blank and Chinese") << "操作员" << "p w" << true;
        // A quote, a CR LF or a tab in either field would break the quoted Login line or split it
        // into a second console line. The why text is filled exactly when the credentials are
        // refused.
        QTest::newRow("quote in user") << "a\"b" << "" << false;
        QTest::newRow("line break in password") << "op" << "x\r\nDelete Show" << false;
        QTest::newRow("tab") << "op" << "a\tb" << false;
    }
    void credentialsThatWouldBreakTheLine()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, acceptable);
        QString why;
        QCOMPARE(LuConsoleLogin::credentialsAcceptable(user, password, &why), acceptable);
        QCOMPARE(why.isEmpty(), acceptable);
        QCOMPARE(LuConsoleLogin::loginLine("u", "p"), QString("Login \"u\" \"p\"\r\n"));
        // Strips the colour escapes and turns CR LF into LF.
        QCOMPARE(LuConsoleLogin::cleanMessage("\x1b[1;31mError\x1b[0m\r\n"), QString("Error\n"));
    }

    void waitConversion_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("ms");
        // Negative, zero, infinite and NaN seconds all give 0. A finite value is converted to ms
        // (2.5 gives 2500), and 1e10 s clamps to INT_MAX.
        QTest::newRow("go") << -1.0 << 0;
        QTest::newRow("follow") << 0.0 << 0;
        QTest::newRow("wait") << 2.5 << 2500;
        QTest::newRow("infinite") << double(INFINITY) << 0;
        QTest::newRow("not a number") << double(NAN) << 0;
        QTest::newRow("beyond int") << 1e10 << INT_MAX;
    }
    void waitConversion()
    {
        QFETCH(double, seconds);
        QFETCH(int, ms);
        QCOMPARE(LuConsoleSendQueue::waitMs(seconds), ms);
    }

    void pacedSendReachesTheWire()
    {
        FakeConsole console;
        console.setGreeting({});
        QVERIFY(console.listen());
        LuConsoleSendQueue queue(telnet());
        QSignalSpy done(&queue, &LuConsoleSendQueue::finished);

        // Unconnected: nothing is sent and the send reports it.
        QVERIFY(queue.start({{"lost", 0}}));
        QVERIFY(done.wait(2000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);

        QVERIFY(connectTo(console, 1));
        QList<QPair<QString, int>> lines = {{"Go Executor 1", 0}, {"Label Group 1 \"前排\"", 300},
                                            {"Off Executor 1", 0}, {"Go Macro 2", 0}};
        // The spacing is timed where the lines are written: the fake console
        // shares this thread, and a busy machine can hand it two lines in one
        // read.
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        QMetaObject::Connection timing = connect(&queue, &LuConsoleSendQueue::lineSent, this,
                                                 [&](int, const QString &) { sentAt << clock.elapsed(); });
        QVERIFY(queue.start(lines));
        QVERIFY(!queue.start(lines)); // one send at a time
        // The edit does not reach the wire: the console still receives the original label line, so
        // the queue works on its own copy.
        lines[1].first = "edited after the start";
        QVERIFY(done.wait(5000));
        QCOMPARE(done.takeFirst().at(0).toBool(), true);
        QVERIFY(console.waitForLines(4));
        QCOMPARE(console.lineTexts(), (QList<QByteArray>{"Go Executor 1", "Label Group 1 \"\xe5\x89\x8d\xe6\x8e\x92\"",
                                                         "Off Executor 1", "Go Macro 2"}));
        disconnect(timing);
        QCOMPARE(sentAt.size(), 4);
        // The 300 ms wait is checked with 15 ms of timer slack, and even zero waits are at least 8
        // ms apart.
        QVERIFY2(sentAt[1] - sentAt[0] >= 285, qPrintable(QString::number(sentAt[1] - sentAt[0])));
        for (int i = 2; i < sentAt.size(); ++i)
            QVERIFY2(sentAt[i] - sentAt[i - 1] >= 8, qPrintable(QString::number(sentAt[i] - sentAt[i - 1])));

        // The line lost while waiting: the rest is not sent.
        QVERIFY(queue.start({{"one", 0}, {"two", 400}}));
        QVERIFY(console.waitForLines(5));
        console.disconnectClient();
        QVERIFY(done.wait(3000));
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        QCOMPARE(console.lines().size(), 5);

        // A cancel stops a running send.
        QVERIFY(connectTo(console, 2));
        QVERIFY(queue.start({{"a", 0}, {"b", 500}}));
        QVERIFY(console.waitForLines(1));
        queue.cancel();
        // finished is already in the spy without waiting, so cancel reports at once.
        QCOMPARE(done.takeFirst().at(0).toBool(), false);
        // Waits past the 500 ms delay to show "b" never arrives.
        console.waitForIdle(700);
        QCOMPARE(console.lineTexts(), QList<QByteArray>{"a"});
        drop();
    }
};

QTEST_GUILESS_MAIN(TstMacroConsole)
#include "tst_macro_console.moc"
