// The telnet client against the fake console: negotiation, sub-negotiation,
// text segments, reconnection and what goes on the wire.
#include "macro/core/qttelnet.h"
#include "tests/macro/fakeconsole.h"

#include <QSignalSpy>
#include <QTcpSocket>
#include <QtTest>

namespace {

// Lets byte sequences be written as numbers. Each value is cast to char, so 255 becomes the byte
// 0xFF.
QByteArray b(std::initializer_list<int> list)
{
    QByteArray out;
    for (int v : list)
        out.append(char(v));
    return out;
}

// These are the command bytes the client sends by itself on every connection. open() waits for
// them, and most checks expect the console's commands to begin with exactly these.
const QByteArray kOffers = b({255, 251, 37, 255, 253, 3, 255, 251, 34, 255, 253, 5});

// A connected client with its messages recorded.
struct Session
{
    // Declared before telnet, so the client is destroyed before the console it talks to.
    FakeConsole console;
    QtTelnet telnet;
    // Holds every message signal's text in order. Joining with '|' shows where one text segment
    // ended and the next began.
    QStringList messages;

    explicit Session(const QList<QByteArray> &greeting = {})
    {
        console.setGreeting(greeting);
        // The lambda captures this but is tied to telnet, a member, so the connection goes away
        // with the Session.
        QObject::connect(&telnet, &QtTelnet::message, [this](const QString &m) { messages << m; });
    }
    // Returns false at once if the console cannot listen. Otherwise it waits up to 5 s for the
    // connection and then for the opening offers, so a test starts with them already received.
    bool open()
    {
        if (!console.listen())
            return false;
        telnet.connectToHost("127.0.0.1", console.port());
        return QTest::qWaitFor([&] { return telnet.isConnected(); }, 5000)
               && console.waitForCommandBytes(kOffers.size());
    }
};

} // namespace

class TstMacroTelnet : public QObject
{
    Q_OBJECT
private slots:
    void consoleNegotiationIsAnswered()
    {
        // The greeting wraps its text in colour escapes, so the message check uses contains rather
        // than equality.
        Session s({FakeConsole::defaultNegotiation(), QByteArray("\x1b[32mPlease login !\x1b[0m\r\n")});
        QVERIFY(s.open());
        // The opening offers followed by the client's answers to the default negotiation. The
        // middle part is the same sub-negotiation reply that negotiationRules expects.
        const QByteArray expected = kOffers + b({255, 251, 24, 255, 254, 1})
                                    + b({255, 250, 24, 0}) + "UNKNOWN" + b({255, 240}) + b({255, 252, 31});
        QVERIFY(s.console.waitForCommandBytes(expected.size()));
        QTRY_VERIFY(s.messages.join(QString()).contains("Please login"));
        QCOMPARE(s.console.commands(), expected);
        // No text lines reached the console, only commands.
        QVERIFY(s.console.lines().isEmpty());

        // A second DO NAWS is not answered again, and no size is ever sent.
        s.console.send({b({255, 253, 31})});
        // Gives the client time to answer; an unchanged commands() then shows that nothing was
        // sent.
        s.console.waitForIdle(150);
        QCOMPARE(s.console.commands(), expected);
    }

    // Each row gives the pieces, sent as separate writes, the bytes the client must send beyond
    // its opening offers, and the message texts joined with '|'. Repeated requests are answered
    // once, and settled ones get no reply. Negotiation, NUL, GA and NOP each end a text segment. A
    // doubled IAC yields the byte 0xFF, which is not valid UTF-8, so it shows as U+FFFD between
    // "z" and "w". Characters and sequences split across reads are joined first.
    void negotiationRules_data()
    {
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("text");
        QTest::newRow("WILL ECHO refused") << QList<QByteArray>{b({255, 251, 1})} << b({255, 254, 1}) << "";
        QTest::newRow("WILL SGA after our DO SGA") << QList<QByteArray>{b({255, 251, 3})} << QByteArray() << "";
        QTest::newRow("WONT ECHO twice") << QList<QByteArray>{b({255, 252, 1, 255, 252, 1})} << b({255, 254, 1}) << "";
        QTest::newRow("DONT for an option never on") << QList<QByteArray>{b({255, 254, 3})} << QByteArray() << "";
        QTest::newRow("DO TTYPE accepted") << QList<QByteArray>{b({255, 253, 24})} << b({255, 251, 24}) << "";
        QTest::newRow("DO TTYPE twice") << QList<QByteArray>{b({255, 253, 24, 255, 253, 24})} << b({255, 251, 24}) << "";
        QTest::newRow("sub-negotiation split across reads")
            << QList<QByteArray>{b({255, 250, 24}), b({1, 255, 240})}
            << b({255, 250, 24, 0}) + "UNKNOWN" + b({255, 240}) << "";
        QTest::newRow("authentication SEND gets NULL")
            << QList<QByteArray>{b({255, 250, 37, 1, 0, 0, 255, 240})}
            << b({255, 250, 37, 0, 0, 0, 255, 240}) << "";
        QTest::newRow("negotiation after text in one read")
            << QList<QByteArray>{QByteArray("abc") + b({255, 253, 24}) + "def"} << b({255, 251, 24}) << "abc|def";
        QTest::newRow("GA NOP and IAC IAC do not stall")
            << QList<QByteArray>{QByteArray("x") + b({255, 249}) + "y" + b({255, 241}) + "z" + b({255, 255}) + "w"
                                 + b({255, 253, 24}) + "end"}
            << b({255, 251, 24}) << QString("x|y|z") + QChar(0xFFFD) + "w|end";
        QTest::newRow("NUL ends a segment")
            << QList<QByteArray>{QByteArray("abc\0def", 7)} << QByteArray() << "abc|def";
        QTest::newRow("character split across reads")
            << QList<QByteArray>{QByteArray("\xe4\xb8"), QByteArray("\xad\xe6\x96\x87")} << QByteArray() << "中文";
        QTest::newRow("lone IAC waits for its command")
            << QList<QByteArray>{QByteArray("a") + b({255}), b({253, 24}) + "b"} << b({255, 251, 24}) << "a|b";
        QTest::newRow("unknown sub-option skipped")
            << QList<QByteArray>{b({255, 250, 99, 1, 2, 255, 240}) + "ok"} << QByteArray() << "ok";
    }
    void negotiationRules()
    {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QByteArray, reply);
        QFETCH(QString, text);
        Session s;
        QVERIFY(s.open());
        // Only this row expects the warning. ignoreMessage both silences it and fails the row if
        // it is not emitted.
        if (QTest::currentDataTag() == QLatin1String("unknown sub-option skipped"))
            QTest::ignoreMessage(QtWarningMsg, "QtTelnetPrivate::parseIAC: unknown suboption 99");
        s.console.send(pieces);
        // The wait grows with the number of writes: 140 ms for one piece, 180 ms for two.
        s.console.waitForIdle(100 + 40 * pieces.size());
        // With an empty reply, this shows the client sent nothing beyond its opening offers.
        QCOMPARE(s.console.commands(), kOffers + reply);
        QCOMPARE(s.messages.join('|'), text);
    }

    void peerLogoutClosesAndReconnectStartsClean()
    {
        Session s;
        QVERIFY(s.open());
        QSignalSpy out(&s.telnet, &QtTelnet::loggedOut);
        // A request from the peer that the client takes as a logout: it emits loggedOut and drops
        // the connection.
        s.console.send({b({255, 252, 18})});
        QVERIFY(out.wait(5000));
        QVERIFY(!s.telnet.isConnected());

        // Second connection: the peer answers nothing and leaves an
        // unfinished sub-negotiation behind when the client closes.
        s.telnet.connectToHost("127.0.0.1", s.console.port());
        // waitForConnections counts every connection the console has accepted so far, hence 2 here
        // and 3 below.
        QVERIFY(s.console.waitForConnections(2));
        QVERIFY(s.console.waitForCommandBytes(kOffers.size()));
        s.console.send({b({255, 250, 24, 1}) + "stale"});
        s.console.waitForIdle(100);
        s.telnet.close();
        // close() also emits loggedOut, bringing the count to 2.
        QCOMPARE(out.count(), 2);

        // The third connection sends every offer again (none is taken for
        // an answer still pending) and parses nothing of the old stream.
        s.messages.clear();
        s.telnet.connectToHost("127.0.0.1", s.console.port());
        QVERIFY(s.console.waitForConnections(3));
        QVERIFY(s.console.waitForCommandBytes(kOffers.size()));
        s.console.send({QByteArray("fresh")});
        // "fresh" arrives as one message with nothing of "stale", so the half-read sub-negotiation
        // went away with the old connection.
        QTRY_COMPARE(s.messages, QStringList("fresh"));
        // The commands here are the third connection's offers only, with no replies to requests
        // from an earlier stream.
        QCOMPARE(s.console.commands(), kOffers);
    }

    void whatGoesOnTheWire()
    {
        Session s;
        QSignalSpy out(&s.telnet, &QtTelnet::loggedOut);
        // Sent before any connection, this never reaches the console: the first line below starts
        // with "x".
        s.telnet.sendData("nothing while unconnected");
        QVERIFY(s.open());
        s.telnet.sendData("x");
        s.telnet.sendData(QString("Label Group 1 \"前排\"\r\n"));
        QVERIFY(s.console.waitForLines(1));
        // sendData adds no line ending. "x" and the next string form one line, ended by the CRLF
        // the caller supplied, and the QString goes out as UTF-8.
        QCOMPARE(s.console.lines().at(0).text, QByteArray("xLabel Group 1 \"\xe5\x89\x8d\xe6\x8e\x92\""));

        s.telnet.logout();
        s.telnet.logout();
        s.telnet.logout();
        s.console.waitForIdle(100);
        // Three logout calls put exactly two identical requests on the wire.
        QCOMPARE(s.console.commands(), kOffers + b({255, 253, 18, 255, 253, 18}));

        s.telnet.sendControl(QtTelnet::EraseLine);
        s.telnet.sendControl(QtTelnet::AreYouThere);
        // received() holds every byte, text included; endsWith checks that the control bytes came
        // last and in call order.
        QTRY_VERIFY(s.console.received().endsWith(b({255, 248, 255, 246, 242})));

        s.telnet.close();
        // The logout calls emitted nothing, and close() emits loggedOut at once. Waiting
        // afterwards shows that the socket's later disconnect does not emit it again.
        QCOMPARE(out.count(), 1);
        QVERIFY(!s.telnet.isConnected());
        s.console.waitForIdle(100);
        QCOMPARE(out.count(), 1);
    }

    void unterminatedSubnegotiationIsBounded()
    {
        Session s;
        QVERIFY(s.open());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("dropped \\d+ bytes of an unterminated telnet sequence"));
        // A sub-negotiation start followed by 70 KiB with no end. The client drops it with the
        // warning, whose byte count the pattern leaves open, and then reads "after" as text.
        s.console.send({b({255, 250, 24}) + QByteArray(70 * 1024, 'j')});
        s.console.waitForIdle(200);
        s.console.send({QByteArray("after")});
        // Junk past the bound may come through as text; what matters is
        // that the stream moves on.
        QTRY_VERIFY(s.messages.contains("after"));
    }

    // A console sending megabytes without a pause is read in bounded pieces:
    // every byte arrives, in text signals no larger than one read.
    void floodIsReadInBoundedPieces()
    {
        Session s;
        QVERIFY(s.open());
        int largest = 0;
        qint64 total = 0;
        QString tail;
        // Counts characters, which equal bytes here because the input is ASCII. tail keeps the
        // last three characters across messages, since "END" may be split between two of them.
        connect(&s.telnet, &QtTelnet::message, this, [&](const QString &m) {
            largest = qMax(largest, int(m.size()));
            total += m.size();
            tail = (tail + m).right(3);
        });
        const int size = 4 * 1024 * 1024;
        s.console.send({QByteArray(size, 'f') + "END"});
        // Allows up to 20 s for 4 MiB plus three bytes; the exact total then shows that nothing
        // was added or lost.
        QVERIFY(QTest::qWaitFor([&] { return total >= size + 3; }, 20000));
        QCOMPARE(total, qint64(size + 3));
        QCOMPARE(tail, QString("END"));
        // No single message may be larger than one read of kReadChunkBytes.
        QVERIFY2(largest <= QtTelnet::kReadChunkBytes, qPrintable(QString::number(largest)));
    }

    void connectionErrorIsRelayed()
    {
        QTcpServer closed;
        // Port 0 lets the system pick a free port, and closing the server right away leaves a port
        // that refuses connections.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        QtTelnet telnet;
        QSignalSpy errors(&telnet, &QtTelnet::connectionError);
        telnet.connectToHost("127.0.0.1", port);
        QVERIFY(errors.wait(5000));
        // The error arrives as QAbstractSocket::SocketError and is read back with value<>().
        QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(), QAbstractSocket::ConnectionRefusedError);
        QVERIFY(!telnet.isConnected());
    }
};

QTEST_GUILESS_MAIN(TstMacroTelnet)
#include "tst_macro_telnet.moc"
