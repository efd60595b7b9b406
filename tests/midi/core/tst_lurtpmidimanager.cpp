// Two sessions of the manager on loopback form a session over UDP, keep their
// clocks in sync and carry MIDI both ways into each other's virtual ports and
// routed outputs; a port in use fails visibly; bye and removal clean up the
// records; a flood of garbage and invitations never crashes.

#include "midi/core/lumidivirtual.h"
#include "midi/core/lurtpmidimanager.h"
#include "platform/rtpmidi/rtpclock.h"

#include <QHostInfo>
#include <QUdpSocket>
#include <QtTest>

#include <memory>
#include <random>
#include <vector>
#include "tests/support/udpports.h"

namespace {
// The next message a client read from its port, while this thread goes on
// serving the sessions' sockets.
QByteArray next(VirtualMidiClient &client, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    do {
        const QByteArray m = client.receive(0);
        if (!m.isEmpty())
            return m;
        QTest::qWait(5);
    } while (clock.elapsed() < timeoutMs);
    return QByteArray();
}
const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
} // namespace

class TestLuRtpMidiManager : public QObject
{
    Q_OBJECT
    LuRtpMIdiManager *m = nullptr;
    LuMidiSession *a = nullptr;
    LuMidiSession *b = nullptr;

    void removeAll()
    {
        while (!m->sessions().isEmpty())
            QVERIFY(m->removeSession(m->sessions().first()->id()));
        while (m->peerCount())
            QVERIFY(m->removePeer(m->peerAt(0)->id));
    }
    // Sessions A and B enabled on free ports, A connected to B and both active.
    void connectPair(LuMidiPeer **peerOut)
    {
        a = m->addSession();
        b = m->addSession();
        a->setBonjourName("Session A");
        b->setBonjourName("Session B");
        a->setPort(freePair());
        QVERIFY(m->createSession(a->id()));
        b->setPort(freePair(a->port()));
        QVERIFY(m->createSession(b->id()));
        QVERIFY(a->isEnabled() && b->isEnabled());
        QCOMPARE(a->virtualPortName(), QString("Session A"));

        LuMidiPeer *peer = m->addPeer("b", "127.0.0.1", b->port());
        QSignalSpy latency(m, &LuRtpMIdiManager::sigPeerLatency);
        QVERIFY(m->connectPeer(a->id(), peer->id));
        QCOMPARE(peer->session, a);
        QCOMPARE(a->peers(), QList<LuMidiPeer *>{peer});
        QTRY_COMPARE(rtpPeerState(peer->rtpPeer), int(RTP_PEER_ACTIVE));
        QTRY_COMPARE(b->peerCount(), 1);
        QTRY_COMPARE(rtpPeerState(b->peerAt(0)->rtpPeer), int(RTP_PEER_ACTIVE));
        // The first from connecting, the second from the completed clock sync.
        QTRY_VERIFY(latency.size() >= 3);
        QSet<QString> reported;
        for (const auto &l : latency)
            reported << l.at(1).toString();
        QVERIFY(reported.contains(peer->id));
        QVERIFY(reported.contains(b->peerAt(0)->id));
        QCOMPARE(b->peerAt(0)->name, QString("Session A"));
        QCOMPARE(b->peerAt(0)->address, QString("127.0.0.1"));
        *peerOut = peer;
    }

private slots:
    void initTestCase()
    {
        VirtualMidiControl::setSystemBackendEnabled(false);
        m = LuRtpMIdiManager::instance();
        QCOMPARE(LuRtpMIdiManager::instance(), m);
        m->setEnableWaitMs(50);
    }
    void cleanup()
    {
        removeAll();
        QCOMPARE(LuMidiVirtualManager::instance()->portNames(), QStringList());
    }

    void sessionNames()
    {
        const QString host = QHostInfo::localHostName();
        QSignalSpy added(m, &LuRtpMIdiManager::sigSessonAdd);
        LuMidiSession *s0 = m->addSession();
        LuMidiSession *s1 = m->addSession();
        LuMidiSession *s2 = m->addSession();
        QCOMPARE(s0->localName(), host);
        QCOMPARE(s1->localName(), host + "(1)");
        QCOMPARE(s2->bonjourName(), host + "(2)");
        QCOMPARE(s2->port(), 5004);
        QCOMPARE(added.size(), 3);
        QVERIFY(m->removeSession(s1->id()));
        QCOMPARE(m->addSession()->localName(), host + "(2)");
        QVERIFY(!m->removeSession("{nothing}"));
        QVERIFY(!m->createSession("{nothing}"));
        QVERIFY(!m->connectPeer("", ""));
    }

    void twoSessionsCarryMidiBothWays()
    {
        LuMidiPeer *peer = nullptr;
        connectPair(&peer);
        QVERIFY(peer);
        auto clientA = VirtualMidiClient::attach("Session A");
        auto clientB = VirtualMidiClient::attach("Session B");
        QVERIFY(clientA && clientB);
        a->setInputMidi("Test Keys");
        b->setInputMidi("Other Keys");
        b->setRoutingMidi("Out");
        QSignalSpy routed(m, &LuRtpMIdiManager::sigRoutingMidi);

        // A hardware note-on with the panel's padding byte reaches B's port as three bytes.
        const QByteArray note = QByteArray::fromHex("903c6400");
        m->sendMidi("Test Keys", bytes(note), note.size());
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("903c64"));
        QTRY_COMPARE(routed.size(), 1);
        QCOMPARE(routed.first().at(0).toString(), QString("Out"));
        QCOMPARE(routed.first().at(1).toByteArray(), QByteArray::fromHex("903c64"));

        // Program change is forwarded padded; a clock byte is not forwarded at all.
        const QByteArray program = QByteArray::fromHex("c105f8");
        m->sendMidi("Test Keys", bytes(program), program.size());
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("c105"));
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("f8"));
        QCOMPARE(routed.size(), 2);
        QCOMPARE(routed.last().at(1).toByteArray(), QByteArray::fromHex("c10500"));

        // And back.
        const QByteArray off = QByteArray::fromHex("803c00");
        m->sendMidi("Other Keys", bytes(off), off.size());
        QCOMPARE(next(*clientA, 3000), off);
        // Not a chosen input: nothing goes out.
        m->sendMidi("Nobody", bytes(off), off.size());
        QCOMPARE(next(*clientA, 300), QByteArray());
        QCOMPARE(next(*clientB, 300), QByteArray());
    }

    void onlyTheFirstSessionOfAnInputSends()
    {
        LuMidiPeer *peer = nullptr;
        connectPair(&peer);
        QVERIFY(peer);
        auto clientB = VirtualMidiClient::attach("Session B");
        a->setInputMidi("Keys");
        b->setInputMidi("Keys");
        auto clientA = VirtualMidiClient::attach("Session A");
        const QByteArray note = QByteArray::fromHex("903c64");
        m->sendMidi("Keys", bytes(note), note.size());
        QCOMPARE(next(*clientB, 3000), note);
        QCOMPARE(next(*clientA, 300), QByteArray());
    }

    void aUsedPortFailsVisibly()
    {
        LuMidiSession *first = m->addSession();
        first->setBonjourName("First");
        first->setPort(freePair());
        QVERIFY(m->createSession(first->id()));
        LuMidiSession *second = m->addSession();
        second->setBonjourName("Second");
        second->setPort(first->port());
        QVERIFY(!m->createSession(second->id()));
        QVERIFY(!second->isEnabled());
        QVERIFY(!second->rtpSession());
        QCOMPARE(second->socketServer()->boundPort(), -1);
        QVERIFY(m->findSession(second->id()));
        QVERIFY(!LuMidiVirtualManager::instance()->findPort("Second"));
        // A session whose name is taken by another port fails too.
        second->setPort(freePair(first->port()));
        second->setBonjourName("First");
        QVERIFY(!m->createSession(second->id()));
        QCOMPARE(second->socketServer()->boundPort(), -1);
        second->setBonjourName("Second");
        QVERIFY(m->createSession(second->id()));
        QVERIFY(!m->createSession(second->id())); // already enabled
    }

    void eachEnablingRecordsItsOwnPort()
    {
        LuMidiVirtualManager *ports = LuMidiVirtualManager::instance();
        QVERIFY(ports->createPort("User Port"));
        LuMidiSession *s = m->addSession();
        s->setBonjourName("Old Name");
        s->setPort(freePair());
        QVERIFY(m->createSession(s->id()));
        QVERIFY(m->disableSession(s->id()));
        // Renamed to the name of a user's port: enabling fails and leaves that port alone.
        s->setBonjourName("User Port");
        QVERIFY(!m->createSession(s->id()));
        s->setBonjourName("New Name");
        QVERIFY(m->createSession(s->id()));
        QCOMPARE(s->virtualPortName(), QString("New Name"));
        QVERIFY(m->disableSession(s->id()));
        // Disabling removed the session's own port, not another one.
        QCOMPARE(ports->portNames(), QStringList{"User Port"});
        QVERIFY(ports->removePort("User Port"));
    }

    void removedWhileEnabling()
    {
        LuMidiSession *s = m->addSession();
        s->setPort(freePair());
        const QString id = s->id();
        m->setEnableWaitMs(300);
        QTimer::singleShot(50, m, [&] { QVERIFY(m->removeSession(id)); });
        QVERIFY(!m->createSession(id));
        m->setEnableWaitMs(50);
        QVERIFY(!m->findSession(id));
    }

    void byeAndRemovalCleanUp()
    {
        LuMidiPeer *peer = nullptr;
        connectPair(&peer);
        QVERIFY(peer);
        LuMidiPeer *remote = b->peerAt(0);
        QSignalSpy aborted(m, &LuRtpMIdiManager::sigPeerAbort);
        // B goes away: its peer is disconnected locally, A hears the bye.
        QVERIFY(m->disableSession(b->id()));
        QVERIFY(!remote->session && !remote->rtpPeer);
        QCOMPARE(b->peerCount(), 0);
        QTRY_VERIFY(!peer->session);
        QVERIFY(!peer->rtpPeer);
        QCOMPARE(a->peerCount(), 0);
        QCOMPARE(aborted.size(), 2);
        QVERIFY(!LuMidiVirtualManager::instance()->findPort("Session B"));

        // Enabled again, the datagrams reach the layer once: MIDI arrives once.
        QVERIFY(m->createSession(b->id()));
        QVERIFY(m->connectPeer(a->id(), peer->id));
        QTRY_COMPARE(rtpPeerState(peer->rtpPeer), int(RTP_PEER_ACTIVE));
        QTRY_VERIFY(b->peerCount() == 1 && rtpPeerState(b->peerAt(0)->rtpPeer) == RTP_PEER_ACTIVE);
        // The record of the earlier invitation was reused, not duplicated.
        QCOMPARE(b->peerAt(0), remote);
        auto clientB = VirtualMidiClient::attach("Session B");
        a->setInputMidi("Keys");
        const QByteArray note = QByteArray::fromHex("903c64");
        m->sendMidi("Keys", bytes(note), note.size());
        QCOMPARE(next(*clientB, 3000), note);
        QCOMPARE(next(*clientB, 300), QByteArray());

        // Removing an enabled session leaves no record linked to it.
        const int records = m->peerCount();
        QVERIFY(m->removeSession(a->id()));
        for (int i = 0; i < m->peerCount(); ++i)
            QVERIFY(m->peerAt(i)->session != a);
        QCOMPARE(m->peerCount(), records);
        QTRY_COMPARE(b->peerCount(), 0);
    }

    void disablingDisconnectsEveryPeer()
    {
        LuMidiSession *hub = m->addSession();
        hub->setBonjourName("Hub");
        hub->setPort(freePair());
        QVERIFY(m->createSession(hub->id()));
        QList<LuMidiPeer *> peers;
        for (int i = 0; i < 3; ++i) {
            peers << m->addPeer(QString::number(i), "127.0.0.1", freePair());
            QVERIFY(m->connectPeer(hub->id(), peers.last()->id));
        }
        QSignalSpy aborted(m, &LuRtpMIdiManager::sigPeerAbort);
        QVERIFY(m->disableSession(hub->id()));
        QCOMPARE(aborted.size(), 3);
        for (LuMidiPeer *p : peers) {
            QVERIFY(!p->session && !p->rtpPeer);
            QVERIFY(m->findPeer(p->id));
        }
        QVERIFY(!m->disconnectPeer(peers.first()->id));
    }

    // The record's own id, as the panel passes it, names the removed peer.
    void removedPeerIsNamedInTheSignal()
    {
        LuMidiSession *s = m->addSession();
        s->setBonjourName("Hub");
        s->setPort(freePair());
        QVERIFY(m->createSession(s->id()));
        LuMidiPeer *connected = m->addPeer("connected", "127.0.0.1", freePair(s->port()));
        QVERIFY(m->connectPeer(s->id(), connected->id));
        LuMidiPeer *alone = m->addPeer("alone", "127.0.0.1", 5004);
        const QStringList ids{connected->id, alone->id};
        QSignalSpy removed(m, &LuRtpMIdiManager::sigPeerRemoved);
        QVERIFY(m->removePeer(connected->id));
        QVERIFY(m->removePeer(alone->id));
        QCOMPARE(removed.size(), 2);
        QCOMPARE(removed[0].at(0).toString(), ids[0]);
        QCOMPARE(removed[1].at(0).toString(), ids[1]);
        QCOMPARE(s->peerCount(), 0);
        QVERIFY(!m->findPeer(ids[0]) && !m->findPeer(ids[1]));
    }

    // 100 invitations on the control port from 100 source ports, at the
    // accepted rate of ten a second: the half-finished ones give their places
    // up after the invitation time-out, so a good peer is served after the
    // flood and every flooding record ends unconnected. The session clock is
    // a test clock, so the seconds pass at once.
    void halfFinishedInvitationFloodExpires()
    {
        quint64 now = rtpClockNow();
        rtpSetClockForTest([&now] { return now; });
        struct RestoreClock
        {
            ~RestoreClock() { rtpSetClockForTest(nullptr); }
        } restore;
        LuMidiSession *s = m->addSession();
        s->setBonjourName("Flooded");
        s->setPort(freePair());
        QVERIFY(m->createSession(s->id()));
        QSignalSpy accepted(m, &LuRtpMIdiManager::sigConnectPeer);
        QSignalSpy aborted(m, &LuRtpMIdiManager::sigPeerAbort);
        // Time goes on by the given units once the session has ticked at the new time.
        auto pass = [&](quint64 units) {
            now += units;
            QSignalSpy ticked(s, &LuMidiSession::sessionTick);
            return ticked.wait(2000);
        };
        std::vector<std::unique_ptr<QUdpSocket>> sources;
        for (int i = 0; i < 100; ++i) {
            sources.push_back(std::make_unique<QUdpSocket>());
            QVERIFY(sources.back()->bind(QHostAddress(QHostAddress::LocalHost), 0));
            QByteArray in = QByteArray::fromHex("ffff494e00000002");
            in += QByteArray::fromHex(QByteArray::number(0x10000 + i, 16).rightJustified(8, '0'));
            in += QByteArray::fromHex(QByteArray::number(0x20000 + i, 16).rightJustified(8, '0'));
            in += QByteArray("Flood") + '\0';
            sources.back()->writeDatagram(in, QHostAddress::LocalHost, quint16(s->port()));
            if (i % 10 == 9) {
                QTRY_COMPARE(accepted.size(), i + 1);
                QVERIFY(pass(10000));
            }
        }

        LuMidiSession *good = m->addSession();
        good->setBonjourName("Good");
        good->setPort(freePair(s->port()));
        QVERIFY(m->createSession(good->id()));
        LuMidiPeer *peer = m->addPeer("flooded", "127.0.0.1", s->port());
        QVERIFY(m->connectPeer(good->id(), peer->id));
        QTRY_COMPARE(rtpPeerState(peer->rtpPeer), int(RTP_PEER_ACTIVE));
        // Those of the first five seconds are gone already.
        QCOMPARE(aborted.size(), 50);

        QVERIFY(pass(60000));
        QTRY_COMPARE(aborted.size(), 100);
        QCOMPARE(s->peerCount(), 1);
        QCOMPARE(s->peerAt(0)->name, QString("Good"));
        QCOMPARE(rtpPeerState(peer->rtpPeer), int(RTP_PEER_ACTIVE));
    }

    void floodNeverCrashes()
    {
        LuMidiSession *s = m->addSession();
        s->setBonjourName("Flooded");
        s->setPort(freePair());
        QVERIFY(m->createSession(s->id()));
        auto client = VirtualMidiClient::attach("Flooded");
        std::mt19937 random(99);
        QList<QUdpSocket *> senders;
        for (int i = 0; i < 40; ++i) {
            auto *u = new QUdpSocket(this);
            QVERIFY(u->bind(QHostAddress(QHostAddress::LocalHost), 0));
            senders << u;
        }
        for (int i = 0; i < 600; ++i) {
            QByteArray d(int(random() % 4000), Qt::Uninitialized);
            for (char &c : d)
                c = char(random());
            if (i % 3 == 0) // an invitation from a new port
                d = QByteArray::fromHex("ffff494e00000002") + QByteArray(4, char(i)) + QByteArray(4, char(i + 1)) +
                    "x" + '\0';
            if (i % 5 == 0) // RTP-MIDI from an unknown SSRC
                d = QByteArray::fromHex("80610001000000107777777703903c64");
            senders[i % senders.size()]->writeDatagram(d, QHostAddress::LocalHost,
                                                       quint16(s->port() + int(random() % 2)));
            if (i % 50 == 0)
                QTest::qWait(10);
        }
        QTest::qWait(300);
        QVERIFY(rtpSessionPeerCount(s->rtpSession()) <= 100);
        QCOMPARE(next(*client, 200), QByteArray());
        qDeleteAll(senders);
    }
};

QTEST_GUILESS_MAIN(TestLuRtpMidiManager)
#include "tst_lurtpmidimanager.moc"
