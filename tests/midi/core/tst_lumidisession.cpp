// The session and peer records: identities, defaults and the peer list rules.

#include "midi/core/lumidisession.h"

#include <QUuid>
#include <QtTest>

class TestLuMidiSession : public QObject
{
    Q_OBJECT
private slots:
    // A fresh session gets a unique id in braced UUID text, "--" for both MIDI choices, port 5004,
    // is disabled with no RTP session, and owns a socket server that is not yet bound (-1).
    void defaultsAndIds()
    {
        LuMidiSession a, b;
        QVERIFY(a.id() != b.id());
        QVERIFY(a.id().startsWith('{') && a.id().endsWith('}'));
        QVERIFY(!QUuid(a.id()).isNull());
        QCOMPARE(a.inputMidi(), QString("--"));
        QCOMPARE(a.routingMidi(), QString("--"));
        QCOMPARE(a.port(), 5004);
        QVERIFY(!a.isEnabled());
        QVERIFY(!a.rtpSession());
        QVERIFY(a.socketServer());
        QCOMPARE(a.socketServer()->boundPort(), -1);
        LuMidiPeer p, q;
        QVERIFY(p.id != q.id);
        QVERIFY(!p.session && !p.rtpPeer);
    }

    void peerList()
    {
        LuMidiSession s;
        LuMidiPeer p, q;
        s.addPeer(&p);
        // Adding a peer already in the list, or null, leaves the count unchanged, so the count is
        // 1 here.
        s.addPeer(&p);
        s.addPeer(nullptr);
        QCOMPARE(s.peerCount(), 1);
        s.addPeer(&q);
        QCOMPARE(s.peerAt(1), &q);
        QCOMPARE(s.indexOfPeer(&q), 1);
        // With two peers listed, indices -1 and 2 are out of range and return null.
        QVERIFY(!s.peerAt(-1));
        QVERIFY(!s.peerAt(2));
        QVERIFY(s.removePeer(&p));
        // Removing reports whether the peer was listed, so the second call returns false.
        QVERIFY(!s.removePeer(&p));
        QCOMPARE(s.peerCount(), 1);
        QVERIFY(!s.findPeerByRtpName("x"));
    }

    void relaysTheTransport()
    {
        LuMidiSession s;
        QSignalSpy received(&s, &LuMidiSession::recvFrom);
        QSignalSpy ticks(&s, &LuMidiSession::sessionTick);
        // Argument 3 of the relayed recvFrom is the sender port, 7000.
        emit s.socketServer()->recvFrom(true, false, "127.0.0.1", 7000, "abc", 3);
        emit s.socketServer()->sessionTick(42);
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().at(3).toInt(), 7000);
        QCOMPARE(ticks.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLuMidiSession)
#include "tst_lumidisession.moc"
