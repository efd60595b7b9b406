// Virtual ports as other programs and the sessions use them: names, the echo
// with its counters and reports, writes from the network through the send
// thread, and removal while another program is still sending.

#include "midi/core/lumidivirtual.h"

#include <QtTest>

namespace {
QByteArray notes(int count, int firstNote = 0)
{
    QByteArray b;
    for (int i = 0; i < count; ++i)
        b += QByteArray::fromHex("90") + char((firstNote + i) & 0x7F) + char(0x40);
    return b;
}
const unsigned char *bytes(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}
} // namespace

class TestLuMidiVirtual : public QObject
{
    Q_OBJECT
    LuMidiVirtualManager *m = nullptr;

private slots:
    void initTestCase()
    {
        VirtualMidiControl::setSystemBackendEnabled(false);
        m = LuMidiVirtualManager::instance();
        QCOMPARE(LuMidiVirtualManager::instance(), m);
    }
    void cleanup()
    {
        for (const QString &name : m->portNames())
            QVERIFY(m->removePort(name));
        QCOMPARE(VirtualMidiControl::portCount(), 0);
    }

    void defaultNamesAndDuplicates()
    {
        QCOMPARE(m->defaultPortName(), QString("loopMidi Port"));
        QVERIFY(m->createPort(m->defaultPortName()));
        QCOMPARE(m->defaultPortName(), QString("loopMidi Port 1"));
        QVERIFY(m->createPort(m->defaultPortName()));
        QCOMPARE(m->defaultPortName(), QString("loopMidi Port 2"));
        QVERIFY(m->removePort("loopMidi Port"));
        QVERIFY(!m->findPort("loopMidi Port"));
        QCOMPARE(m->defaultPortName(), QString("loopMidi Port 1"));
        // That name is taken: the driver refuses it, so a session or the loop
        // panel cannot end up sharing another port's name.
        QVERIFY(!m->createPort(m->defaultPortName()));
        QCOMPARE(virtualMIDIGetLastError(), VM_ERROR_ALREADY_EXISTS);
        QCOMPARE(m->portNames(), QStringList{"loopMidi Port 1"});
        VirtualMidiControl::failNextCreate(1450);
        QVERIFY(!m->createPort("Refused"));
        QCOMPARE(virtualMIDIGetLastError(), VM_DWORD(1450));
        QVERIFY(!m->removePort("Refused"));
        QVERIFY(!m->libraryVersion().isEmpty());
    }

    void echoCountsAndReports()
    {
        LuMidiVirtualPort *port = m->createPort("Echo");
        QVERIFY(port);
        QCOMPARE(m->findPortByHandle(port->handle()), port);
        auto client = VirtualMidiClient::attach("Echo");
        QVERIFY(client);
        QSignalSpy reports(m, &LuMidiVirtualManager::sigRecvData);

        QVERIFY(client->sendIntoPort(QByteArray::fromHex("903c64")));
        QCOMPARE(client->receive(2000), QByteArray::fromHex("903c64"));
        QTRY_COMPARE(port->total(), 3);
        // Reports come once a second; the first after the echo carries the bytes.
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 2, 5000);
        QList<QVariant> first, later;
        for (const auto &r : reports)
            if (r.at(0).toString() == "Echo" && r.at(2).toInt() == 3)
                first = r;
        QCOMPARE(first, (QList<QVariant>{"Echo", 3, 3}));
        QCOMPARE(reports.last(), (QList<QVariant>{"Echo", 3, 0}));

        // Counting off: the echo goes on, the total stays.
        port->setEnabled(false);
        QVERIFY(client->sendIntoPort(QByteArray::fromHex("803c00")));
        QCOMPARE(client->receive(2000), QByteArray::fromHex("803c00"));
        QTest::qWait(50);
        QCOMPARE(port->total(), 3);
        port->setEnabled(true);
        QVERIFY(client->sendIntoPort(QByteArray::fromHex("b00710")));
        QCOMPARE(client->receive(2000), QByteArray::fromHex("b00710"));
        QTRY_COMPARE(port->total(), 6);
    }

    void networkWritesAreQueuedNotReplaced()
    {
        LuMidiVirtualPort *port = m->createPort("Session Port");
        auto client = VirtualMidiClient::attach("Session Port");
        // Two writes within one send period both arrive, in order.
        const QByteArray on = QByteArray::fromHex("903c64"), off = QByteArray::fromHex("803c00");
        port->write(bytes(on), on.size());
        port->write(bytes(off), off.size());
        QCOMPARE(client->receive(2000), on);
        QCOMPARE(client->receive(2000), off);

        // One write of 600 bytes sends its first 512: 170 whole messages.
        const QByteArray big = notes(200);
        port->write(bytes(big), big.size());
        int received = 0;
        QByteArray last;
        for (QByteArray msg; !(msg = client->receive(500)).isEmpty(); last = msg)
            ++received;
        QCOMPARE(received, 170);
        QCOMPARE(last, big.mid(169 * 3, 3));

        // A chord of many small writes is sent in 512-byte turns without loss.
        for (int i = 0; i < 300; ++i) {
            const QByteArray n = notes(1, i);
            port->write(bytes(n), n.size());
        }
        for (int i = 0; i < 300; ++i)
            QCOMPARE(client->receive(2000), notes(1, i));
    }

    void writesAfterStopAreDropped()
    {
        LuMidiVirtualPort *port = m->createPort("Stopped");
        auto client = VirtualMidiClient::attach("Stopped");
        port->stopSending();
        QVERIFY(!port->sendThread()->isRunning());
        const QByteArray on = QByteArray::fromHex("903c64");
        port->write(bytes(on), on.size());
        QCOMPARE(client->receive(200), QByteArray());
    }

    void failedShutdownKeepsThePortListed()
    {
        LuMidiVirtualPort *port = m->createPort("Sticky");
        VirtualMidiControl::failNextShutdown("Sticky", 5);
        QVERIFY(!m->removePort("Sticky"));
        QCOMPARE(m->findPort("Sticky"), port);
        QVERIFY(!port->sendThread()->isRunning());
    }

    void removeWhileAnotherProgramSends()
    {
        LuMidiVirtualPort *port = m->createPort("Busy");
        QVERIFY(port);
        auto client = VirtualMidiClient::attach("Busy");
        // A long message keeps the callback in its wire-speed pause.
        QByteArray sysex = QByteArray::fromHex("f0") + QByteArray(60000, 0x11) + QByteArray::fromHex("f7");
        QVERIFY(client->sendIntoPort(sysex));
        for (int i = 0; i < 50; ++i)
            client->sendIntoPort(notes(1, i));
        QTRY_VERIFY(port->total() > 0);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(m->removePort("Busy"));
        // The removal did not sit out the ~19 s wire-speed pause of the long message.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m->findPort("Busy"));
        QVERIFY(!client->sendIntoPort(notes(1)));
    }
};

QTEST_GUILESS_MAIN(TestLuMidiVirtual)
#include "tst_lumidivirtual.moc"
