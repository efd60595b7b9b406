// The session transport on loopback: binding the port pair (and refusing a
// port in use), datagrams in with their senders and bounded size, datagrams
// out, the tick on a replaced clock, and release.

#include "midi/core/lumidisocketserver.h"
#include "platform/rtpmidi/rtpclock.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <QtTest>
#include "tests/support/udpports.h"

namespace {
// A control port whose pair is free at the moment.
struct Received
{
    bool v4, ctrl;
    QByteArray address;
    int port;
    QByteArray data;
};
} // namespace

class TestLuMidiSocketServer : public QObject
{
    Q_OBJECT
private slots:
    void bindsThePairAndRefusesAUsedPort()
    {
        const int port = freePair();
        QVERIFY(port > 0);
        LuMidiSocketServer a, b;
        emit a.sigCreateSocket(port, true, false);
        QCOMPARE(a.boundPort(), port);
        QCOMPARE(a.dataPort(), port + 1);
        QVERIFY(a.socket(true, true) && a.socket(true, false));
        QVERIFY(!a.socket(false, true) && !a.socket(false, false));
        // A second session on the same port fails instead of taking the traffic.
        emit b.sigCreateSocket(port, true, false);
        QCOMPARE(b.boundPort(), -1);
        QVERIFY(!b.socket(true, true));
        emit b.sigReleaseSocket();
        // Control free but data port used: the control socket bound first stays
        // open until the release.
        LuMidiSocketServer c;
        emit a.sigReleaseSocket();
        QUdpSocket holder;
        QVERIFY(holder.bind(QHostAddress::Any, quint16(port + 1), QAbstractSocket::DontShareAddress));
        emit c.sigCreateSocket(port, true, false);
        QCOMPARE(c.boundPort(), -1);
        QVERIFY(c.socket(true, true));
        QVERIFY(!c.socket(true, false));
        emit c.sigReleaseSocket();
        QVERIFY(!c.socket(true, true));
    }

    void portZeroMeans5008AndTheTopPortLetsTheSystemChoose()
    {
        LuMidiSocketServer s;
        emit s.sigCreateSocket(0, true, false);
        if (s.boundPort() == -1)
            QSKIP("5008 or 5009 is in use on this machine");
        QCOMPARE(s.boundPort(), 5008);
        QCOMPARE(s.dataPort(), 5009);
        emit s.sigReleaseSocket();
        emit s.sigCreateSocket(65535, true, false);
        if (s.boundPort() == -1)
            QSKIP("65535 is in use on this machine");
        QVERIFY(s.dataPort() > 0 && s.dataPort() != 65536);
    }

    void datagramsArriveWithTheirSenders()
    {
        const int port = freePair();
        LuMidiSocketServer s;
        emit s.sigCreateSocket(port, true, false);
        QCOMPARE(s.boundPort(), port);
        QList<Received> got;
        connect(&s, &LuMidiSocketServer::recvFrom, this,
                [&](bool v4, bool ctrl, const char *address, int from, const char *data, int length) {
                    got.append({v4, ctrl, QByteArray(address), from, QByteArray(data, length)});
                });
        QUdpSocket peer;
        QVERIFY(peer.bind(QHostAddress(QHostAddress::LocalHost), 0));
        peer.writeDatagram("one", QHostAddress::LocalHost, quint16(port));
        peer.writeDatagram("second", QHostAddress::LocalHost, quint16(port));
        peer.writeDatagram("3rd!", QHostAddress::LocalHost, quint16(port + 1));
        const QByteArray big(3000, 'x');
        peer.writeDatagram(big, QHostAddress::LocalHost, quint16(port + 1));
        QTRY_COMPARE(got.size(), 4);
        std::sort(got.begin(), got.end(), [](const Received &a, const Received &b) { return a.ctrl > b.ctrl; });
        QCOMPARE(got[0].data, QByteArray("one"));
        QCOMPARE(got[1].data, QByteArray("second"));
        QVERIFY(got[0].v4 && got[0].ctrl);
        QVERIFY(got[2].v4 && !got[2].ctrl);
        QCOMPARE(got[2].data, QByteArray("3rd!"));
        QCOMPARE(got[3].data, big.left(2048));
        for (const Received &r : got) {
            QCOMPARE(r.address, QByteArray("127.0.0.1"));
            QCOMPARE(r.port, int(peer.localPort()));
        }

        // A native IPv6 sender keeps its whole address text.
        QUdpSocket peer6;
        if (peer6.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0)) {
            got.clear();
            peer6.writeDatagram("v6", QHostAddress::LocalHostIPv6, quint16(port));
            QTRY_COMPARE(got.size(), 1);
            QCOMPARE(got[0].address, QByteArray("::1"));
        }

        // Sending back to the peer; nothing when the socket is closed.
        QCOMPARE(s.sendTo(true, true, "back", 4, "127.0.0.1", peer.localPort()), 4);
        QTRY_VERIFY(peer.hasPendingDatagrams());
        QCOMPARE(peer.receiveDatagram().data(), QByteArray("back"));
        emit s.sigReleaseSocket();
        QCOMPARE(s.boundPort(), -1);
        for (bool v4 : {true, false})
            for (bool ctrl : {true, false})
                QVERIFY(!s.socket(v4, ctrl));
        QCOMPARE(s.sendTo(true, true, "back", 4, "127.0.0.1", peer.localPort()), -1);
    }

    void ticksFollowTheClock()
    {
        std::uint64_t now = 50000;
        rtpSetClockForTest([&] { return now; });
        LuMidiSocketServer s;
        QList<uint64_t> ticks;
        connect(&s, &LuMidiSocketServer::sessionTick, this, [&](uint64_t t) { ticks << t; });
        s.onTimeOut();
        QCOMPARE(ticks, QList<uint64_t>{50000});
        now += 1000; // not more than 1000 units later: no tick
        s.onTimeOut();
        QCOMPARE(ticks.size(), 1);
        now += 1;
        s.onTimeOut();
        QCOMPARE(ticks.size(), 2);
        // The timer runs between start and release.
        emit s.sigStartTick();
        QVERIFY(s.isTicking());
        emit s.sigStopTick();
        QVERIFY(!s.isTicking());
        emit s.sigStartTick();
        emit s.sigReleaseSocket();
        QVERIFY(!s.isTicking());
        rtpSetClockForTest(nullptr);
        QVERIFY(rtpClockNow() > 0);
    }
};

QTEST_GUILESS_MAIN(TestLuMidiSocketServer)
#include "tst_lumidisocketserver.moc"
