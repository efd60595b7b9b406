// The RTP-MIDI session layer against the public protocol: the bytes it puts on
// the wire are compared with packets written out by hand from the AppleMIDI
// session exchange and RFC 6295, and hand-written packets from a peer are fed
// in. Time is a fake clock; datagrams go to a list instead of sockets.

#include "platform/rtpmidi/rtpmidi.h"

#include <QtTest>

#include <random>

namespace {

// One datagram the session asked to send, as udpCb recorded it.
struct Datagram
{
    QByteArray address;
    int port = 0;
    // RTP_FLAG_DATA_PORT for the data port, 0 for the control port.
    unsigned int flags = 0;
    QByteArray bytes;
};

// All state the callbacks write. init replaces it for each test.
struct Harness
{
    // Fake clock in 100 µs units (15000 is the 1.5 s between invitations), starting away from
    // zero.
    std::uint64_t clock = 1000000;
    QList<Datagram> out;
    QList<QByteArray> midi;
    // Every update callback as peer and type, in order.
    QList<QPair<_RTP_MIDI_PEER *, unsigned int>> updates;
    QList<_RTP_MIDI_PEER *> newPeers;
    // What newPeerCb answers; false makes it refuse new peers.
    bool acceptPeers = true;
    // When set, updateCb removes a peer from inside the callback as soon as its state reaches
    // NOT_REACHED or later.
    bool removeOnBadState = false;
    _RTP_MIDI_SESSION *session = nullptr;
    // Callbacks that named a peer already in removed; cleanup requires zero.
    int callbacksAboutRemoved = 0;
    QSet<_RTP_MIDI_PEER *> removed; // during one call: their memory is reused afterwards
    // Total removals, not cleared when removed is.
    int removedCount = 0;
    // Its address is the user pointer handed to accepted peers.
    int user = 0;
};

// The callbacks reach the harness through this global, which init sets.
Harness *h = nullptr;

// The session's only time source: the fake clock.
std::uint64_t timeCb()
{
    return h->clock;
}
// Records every outgoing datagram with its address, port, flags and bytes instead of sending it,
// and returns 1.
unsigned int udpCb(_RTP_MIDI_SESSION *, const void *address, std::uint64_t addressLength, unsigned short port,
                   unsigned int flags, const unsigned char *data, std::uint64_t length, void *)
{
    h->out.append({QByteArray(static_cast<const char *>(address), int(addressLength)), port, flags,
                   QByteArray(reinterpret_cast<const char *>(data), int(length))});
    return 1;
}
// Appends each delivered MIDI message; the timestamp argument is ignored.
void midiCb(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *peer, const unsigned char *data, std::uint64_t length,
            std::uint64_t, void *)
{
    if (h->removed.contains(peer))
        ++h->callbacksAboutRemoved;
    h->midi.append(QByteArray(reinterpret_cast<const char *>(data), int(length)));
}
// After recording the update, it may remove the peer from within the callback (see
// removeOnBadState), which the session must survive.
void updateCb(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, unsigned int type, void *, void *)
{
    if (h->removed.contains(peer))
        ++h->callbacksAboutRemoved;
    h->updates.append({peer, type});
    if (h->removeOnBadState && type == RTP_UPDATE_STATE && rtpPeerState(peer) >= RTP_PEER_NOT_REACHED) {
        rtpRemovePeer(session, peer);
        h->removed.insert(peer);
        ++h->removedCount;
    }
}
// Records each new incoming peer; returning a null user pointer refuses it, as
// refusedInvitationsAndLimits shows.
void *newPeerCb(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *peer, void *)
{
    h->newPeers.append(peer);
    return h->acceptPeers ? &h->user : nullptr;
}

// Big-endian encoding of the 32-bit fields on the wire.
QByteArray be32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}
QByteArray be64(quint64 v)
{
    QByteArray b(8, 0);
    qToBigEndian(v, b.data());
    return b;
}
// QByteArray::fromHex skips characters that are not hex digits, so spaced groups in the data rows
// read as one byte string.
QByteArray hex(const char *t)
{
    return QByteArray::fromHex(t);
}
// A session command as the AppleMIDI exchange describes it: signature FF FF,
// two command letters, protocol version 2, initiator token, SSRC, name.
QByteArray command(const char *letters, quint32 token, quint32 ssrc, const QByteArray &name = QByteArray())
{
    // With a name, the name and a terminating NUL follow; the BY and NO commands here carry none.
    QByteArray b = hex("ffff") + QByteArray(letters) + be32(2) + be32(token) + be32(ssrc);
    if (!name.isNull())
        b += name + '\0';
    return b;
}
// Clock sync packet: signature, "CK", the sender's SSRC, the count (0, 1 or 2), three padding
// bytes and three 64-bit timestamps, 36 bytes in all.
QByteArray sync(quint32 ssrc, int count, quint64 ts1, quint64 ts2, quint64 ts3)
{
    return hex("ffff") + "CK" + be32(ssrc) + char(count) + QByteArray(3, 0) + be64(ts1) + be64(ts2) + be64(ts3);
}

// The far peer's SSRC in every exchange built by hand here.
const quint32 Remote = 0xBBBBBBBB;

} // namespace

class TestRtpMidi : public QObject
{
    Q_OBJECT
    Harness harness;
    // Our session's SSRC, read in init.
    quint32 own = 0;

    // Hands a datagram to the session as if it had arrived from address:port; the address length
    // excludes the NUL.
    void feed(const char *address, int port, unsigned int flags, const QByteArray &bytes)
    {
        rtpReceiveDatagram(harness.session, address, int(qstrlen(address)), quint16(port), flags,
                           reinterpret_cast<const unsigned char *>(bytes.constData()), bytes.size());
    }
    // The MIDI messages handed to the host so far, as hex.
    QStringList receivedHex() const
    {
        QStringList got;
        for (const QByteArray &m : harness.midi)
            got << QString::fromLatin1(m.toHex());
        return got;
    }
    // Warns and returns an empty Datagram when not exactly one is queued, so the caller's
    // comparisons fail. Otherwise it removes the datagram and returns it.
    Datagram takeOne()
    {
        if (harness.out.size() != 1) {
            qWarning() << "expected one datagram, got" << harness.out.size();
            return {};
        }
        return harness.out.takeFirst();
    }
    // Invites 127.0.0.1:5004 and answers as a peer would, up to the active state.
    _RTP_MIDI_PEER *connectActive(quint32 *tokenOut = nullptr)
    {
        int user = 0;
        _RTP_MIDI_PEER *peer = rtpConnectPeer(harness.session, "127.0.0.1", 9, 5004, 0, &user);
        Datagram in = takeOne();
        // The initiator token sits at offset 8, after two signature bytes, two letters and four
        // version bytes.
        const quint32 token = qFromBigEndian<quint32>(in.bytes.constData() + 8);
        feed("127.0.0.1", 5004, 0, command("OK", token, Remote, "Far"));
        // Drops the invitation repeated to the data port.
        takeOne();
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, command("OK", token, Remote, "Far"));
        const Datagram ck0 = takeOne();
        // CK0's first timestamp sits at offset 12, after the signature, the SSRC and the count
        // word.
        const quint64 ts1 = qFromBigEndian<quint64>(ck0.bytes.constData() + 12);
        harness.clock += 20;
        // Answers CK0 with count 1, echoing its timestamp; our CK2 then makes the peer active.
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, sync(Remote, 1, ts1, 777, 0));
        takeOne();
        if (tokenOut)
            *tokenOut = token;
        // Handshake updates are cleared, so tests count only their own.
        harness.updates.clear();
        return peer;
    }

private slots:
    void init()
    {
        // A new Harness per test: the clock is back at 1000000 and every list is empty.
        harness = Harness();
        h = &harness;
        QVERIFY(rtpInit(timeCb, nullptr, 3, 0));
        // Session named "Stage" with room for 100 peers. The name goes into invitations and
        // answers with its NUL.
        harness.session = rtpCreateSession("Stage", 100, udpCb, midiCb, updateCb, newPeerCb, 3, 0, &harness);
        QVERIFY(harness.session);
        own = rtpSessionSsrc(harness.session);
        QVERIFY(own != 0);
    }
    void cleanup()
    {
        rtpDestroySession(harness.session);
        // A callback about a peer already removed within the same call fails the test here.
        QCOMPARE(harness.callbacksAboutRemoved, 0);
    }

    void initiatorExchangeOnTheWire()
    {
        int user = 0;
        _RTP_MIDI_PEER *peer = rtpConnectPeer(harness.session, "127.0.0.1", 9, 5004, 0, &user);
        QVERIFY(peer);
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ESTABLISHING));
        Datagram in = takeOne();
        QCOMPARE(in.address, QByteArray("127.0.0.1"));
        QCOMPARE(in.port, 5004);
        QCOMPARE(in.flags, 0u);
        // 16 header bytes plus 6 for "Stage" and its NUL.
        QCOMPARE(in.bytes.size(), 16 + 6);
        const quint32 token = qFromBigEndian<quint32>(in.bytes.constData() + 8);
        QCOMPARE(in.bytes, hex("ffff494e00000002") + be32(token) + be32(own) + hex("537461676500"));

        // Accepted on the control port: the same invitation goes to the data port.
        feed("127.0.0.1", 5004, 0, command("OK", token, Remote, "Far"));
        Datagram dataIn = takeOne();
        QCOMPARE(dataIn.port, 5005);
        QCOMPARE(dataIn.flags, RTP_FLAG_DATA_PORT);
        QCOMPARE(dataIn.bytes, in.bytes);
        QCOMPARE(QByteArray(rtpPeerName(peer)), QByteArray("Far"));

        // Accepted there too: clock synchronisation starts with CK0 on the data port.
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, command("OK", token, Remote, "Far"));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_SYNCING));
        const quint64 t1 = harness.clock;
        Datagram ck0 = takeOne();
        // CK0 carries our clock as the first timestamp and zeros in the other two.
        QCOMPARE(ck0.bytes, hex("ffff434b") + be32(own) + hex("00000000") + be64(t1) + be64(0) + be64(0));
        QCOMPARE(ck0.bytes.size(), 36);

        harness.clock += 24;
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, sync(Remote, 1, t1, 555, 0));
        Datagram ck2 = takeOne();
        // CK2 echoes t1 and the peer's 555, and adds our time of receipt, t1 + 24.
        QCOMPARE(ck2.bytes, hex("ffff434b") + be32(own) + hex("02000000") + be64(t1) + be64(555) + be64(t1 + 24));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));
        // 12 is half of the 24-unit round trip between CK0 and CK1.
        QCOMPARE(rtpPeerLatency(peer), 12u);
        QCOMPARE(harness.updates.size(), 3); // syncing, active, latency
        QCOMPARE(harness.updates.last().second, unsigned(RTP_UPDATE_LATENCY));

        // Removal says goodbye on the control port.
        rtpRemovePeer(harness.session, peer);
        Datagram by = takeOne();
        QCOMPARE(by.port, 5004);
        // BY carries the same token and our SSRC, with no name.
        QCOMPARE(by.bytes, hex("ffff425900000002") + be32(token) + be32(own));
        QCOMPARE(rtpSessionPeerCount(harness.session), 0);
    }

    void midiOnTheWire_data()
    {
        QTest::addColumn<QByteArray>("midi");
        QTest::addColumn<QByteArray>("list");
        // Each expected list starts with its length: 03 for one three-byte note. Two messages take
        // 3 + 1 zero delta + 3 = 7, and running status 40 3f goes out as a full 90 40 3f.
        QTest::newRow("note on, stray fourth byte dropped") << hex("903c6400") << hex("03903c64");
        QTest::newRow("two messages, zero delta") << hex("903c64803c00") << hex("07903c6400803c00");
        QTest::newRow("running status expanded") << hex("903c64403f") << hex("07903c640090403f");
        QTest::newRow("program change") << hex("c105") << hex("02c105");
        // Seven three-byte notes with six zero deltas make 27 bytes, too many for the 4-bit
        // length, so the list starts 80 1b.
        QTest::newRow("long list uses the 12-bit length")
            << hex("903c64903d64903e64903f6490406490416490426464")
            << hex("801b903c6400903d6400903e6400903f64009040640090416400904264");
    }
    void midiOnTheWire()
    {
        QFETCH(QByteArray, midi);
        QFETCH(QByteArray, list);
        connectActive();
        // The header keeps the clock's low 32 bits: 0x123456789 becomes 0x23456789.
        harness.clock = 0x123456789;
        rtpSendMidi(harness.session, 0, reinterpret_cast<const unsigned char *>(midi.constData()), quint64(midi.size()));
        Datagram d = takeOne();
        QCOMPARE(d.port, 5005);
        QCOMPARE(d.flags, RTP_FLAG_DATA_PORT);
        // V=2, PT=0x61, sequence 0, 32-bit timestamp in 100 us units, SSRC.
        QCOMPARE(d.bytes, hex("80610000") + be32(0x23456789) + be32(own) + list);
        rtpSendMidi(harness.session, 0, reinterpret_cast<const unsigned char *>(midi.constData()), quint64(midi.size()));
        // Sequence numbers count up, so the second packet carries 1.
        QCOMPARE(takeOne().bytes.mid(2, 2), hex("0001"));
        // An incomplete message alone sends nothing.
        rtpSendMidi(harness.session, 0, reinterpret_cast<const unsigned char *>("\x90\x3c"), 2);
        QCOMPARE(harness.out.size(), 0);
    }

    void midiFromAPeer_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QStringList>("messages");
        // The first byte holds the flags and length. 0x46 sets J with length 6: a note, delta 05,
        // then 3e 50 under running status, with the journal after it ignored. 0x24 sets Z, so a
        // delta 00 precedes the first command, and 0x80 06 is the 12-bit length 6.
        QTest::newRow("one note") << hex("03903c64") << QStringList{"903c64"};
        QTest::newRow("running status and delta times, journal skipped")
            << hex("4690 3c64 05 3e50" "0102030405060708") << QStringList{"903c64", "903e50"};
        QTest::newRow("first delta time (Z)") << hex("24 00 b00710") << QStringList{"b00710"};
        QTest::newRow("12-bit length (B)") << hex("8006 903c64 00 c005") << QStringList{"903c64", "c005"};
        QTest::newRow("real-time and sysex") << hex("07 f8 00 f07e0001f7") << QStringList{"f8", "f07e0001f7"};
        QTest::newRow("segmented sysex dropped") << hex("08 f07e01f0 00 903c64") << QStringList{"903c64"};
        // A length past the end, a data byte with no status or a note cut at two bytes delivers
        // nothing. With a five-byte delta time, the note before it still arrives and the one after
        // does not.
        QTest::newRow("length beyond the packet") << hex("0f903c64") << QStringList{};
        QTest::newRow("data byte without status") << hex("023c64") << QStringList{};
        QTest::newRow("truncated message") << hex("02903c") << QStringList{};
        QTest::newRow("five-byte delta time") << hex("09 903c64 8181818101 903c00") << QStringList{"903c64"};
    }
    void midiFromAPeer()
    {
        QFETCH(QByteArray, section);
        QFETCH(QStringList, messages);
        connectActive();
        // Version 2, payload type 0x61, sequence 1, timestamp 0x10 and the peer's SSRC.
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, hex("80610001 00000010") + be32(Remote) + section);
        QCOMPARE(receivedHex(), messages);
    }

    // The peer's packets carrying one list each, with consecutive sequence
    // numbers unless a number is given ("7:" before the hex).
    void segmentedSysExFromAPeer_data()
    {
        QTest::addColumn<QByteArrayList>("packets");
        QTest::addColumn<QStringList>("messages");
        // A segment between F0 and F0 is the first, one between F7 and F0 a middle one and one
        // between F7 and F7 the last. Ending a segment with F4 cancels, and "5:" skips sequence
        // numbers as if packets were lost.
        QTest::newRow("three segments in three packets")
            << QByteArrayList{"04 f0 01 02 f0", "03 f7 03 f0", "04 f7 04 05 f7"} << QStringList{"f00102030405f7"};
        QTest::newRow("segments beside other commands")
            << QByteArrayList{"07 903c64 00 f07ef0", "07 f701f7 00 803c00"}
            << QStringList{"903c64", "f07e01f7", "803c00"};
        QTest::newRow("a lost packet drops the gathered segments")
            << QByteArrayList{"04 f0 01 02 f0", "5:03 f7 03 f0", "04 f7 04 05 f7", "03 903c64"}
            << QStringList{"903c64"};
        QTest::newRow("cancelled") << QByteArrayList{"04 f0 01 02 f0", "03 f7 03 f4", "04 f7 04 05 f7"}
                                   << QStringList{};
        QTest::newRow("a middle segment without a first") << QByteArrayList{"03 f7 03 f0", "04 f7 04 05 f7"}
                                                          << QStringList{};
        QTest::newRow("a new first segment starts again")
            << QByteArrayList{"04 f0 01 02 f0", "03 f0 09 f0", "03 f7 0a f7"} << QStringList{"f0090af7"};
    }
    void segmentedSysExFromAPeer()
    {
        QFETCH(QByteArrayList, packets);
        QFETCH(QStringList, messages);
        connectActive();
        // connectActive received no data packets, so the peer's first packet gets sequence 1
        // unless the row sets one.
        int seq = 1;
        for (const QByteArray &packet : packets) {
            QByteArray section = packet;
            const int colon = section.indexOf(':');
            if (colon > 0) {
                seq = section.left(colon).toInt();
                section = section.mid(colon + 1);
            }
            // The low two bytes of the 32-bit encoding are the 16-bit sequence number.
            const QByteArray header = hex("8061") + be32(quint32(seq++)).right(2) + hex("00000010") + be32(Remote);
            feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, header + hex(section.constData()));
        }
        QCOMPARE(receivedHex(), messages);
    }

    // A long system exclusive message leaves as segments, one list per packet
    // within 1,200 bytes, each header decoded here by hand, and our own
    // receiving side puts it together again.
    void longSysExGoesAsSegments_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("packets");
        // A list is at most 1,200 bytes with a marker at each end, leaving 1,198 for data. 1,201
        // bytes carry 1,199 and need two packets, 5,000 carry 4,998 and need five, and 65,536 need
        // 55.
        QTest::newRow("fits one list") << 1200 << 1;
        QTest::newRow("one byte over") << 1201 << 2;
        QTest::newRow("4,096 bytes") << 4096 << 4;
        QTest::newRow("5,000 bytes") << 5000 << 5;
        QTest::newRow("64 KB, the most one call takes") << 65536 << 55;
    }
    void longSysExGoesAsSegments()
    {
        QFETCH(int, size);
        QFETCH(int, packets);
        connectActive();
        // The body bytes vary but stay below 0x80, as data bytes must.
        QByteArray body(size - 2, Qt::Uninitialized);
        for (int i = 0; i < body.size(); ++i)
            body[i] = char((i * 7 + i / 128) & 0x7F);
        const QByteArray sysex = hex("f0") + body + hex("f7");
        rtpSendMidi(harness.session, 0, reinterpret_cast<const unsigned char *>(sysex.constData()),
                    quint64(sysex.size()));
        // A copy, so the decoding below works on a fixed list while the session keeps running.
        const QList<Datagram> sent = harness.out;
        QCOMPARE(sent.size(), packets);

        QByteArray gathered;
        for (int n = 0; n < sent.size(); ++n) {
            const QByteArray &d = sent[n].bytes;
            QCOMPARE(sent[n].port, 5005);
            QVERIFY(d.size() > 14);
            QCOMPARE(quint8(d[0]), quint8(0x80)); // V=2, no padding, extension or CSRC
            QCOMPARE(quint8(d[1]), quint8(0x61)); // no marker, payload type 0x61
            // Consecutive sequence numbers from 0, one per packet.
            QCOMPARE(qFromBigEndian<quint16>(d.constData() + 2), quint16(n));
            QCOMPARE(qFromBigEndian<quint32>(d.constData() + 8), own);
            // B: a 12-bit length follows in the next byte, else 4 bits here;
            // J, Z and P clear.
            const quint8 flags = quint8(d[12]);
            QCOMPARE(flags & 0x70, 0);
            const bool big = flags & 0x80;
            const int length = big ? ((flags & 0x0F) << 8) | quint8(d[13]) : flags & 0x0F;
            QCOMPARE(big, length > 15);
            const int header = big ? 14 : 13;
            QCOMPARE(length, d.size() - header);
            QVERIFY(length <= 1200);
            // The list: one command, without a delta time before it.
            const QByteArray list = d.mid(header);
            // The first packet opens with F0 and later ones with F7; the last closes with F7 and
            // earlier ones with F0.
            const quint8 first = quint8(list.at(0)), last = quint8(list.at(list.size() - 1));
            QCOMPARE(first, quint8(n == 0 ? 0xF0 : 0xF7));
            QCOMPARE(last, quint8(n == sent.size() - 1 ? 0xF7 : 0xF0));
            const QByteArray data = list.mid(1, list.size() - 2);
            for (char c : data)
                QVERIFY(quint8(c) < 0x80);
            gathered += data;
        }
        QCOMPARE(gathered, body);

        // The same packets from the peer (its SSRC in place of ours) come out whole.
        for (const Datagram &d : sent)
            feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, d.bytes.left(8) + be32(Remote) + d.bytes.mid(12));
        QCOMPARE(harness.midi.size(), 1);
        QCOMPARE(harness.midi[0].size(), sysex.size());
        // Delivered as one message equal to the original.
        QVERIFY(harness.midi[0] == sysex);
    }

    void midiOnlyFromTheActivePeer()
    {
        connectActive();
        // A packet the session must accept: right peer, address, data port and SSRC.
        const QByteArray note = hex("80610001 00000010") + be32(Remote) + hex("03903c64");
        // Each of the next five is dropped: unknown SSRC, other address, other port, control port,
        // and a first byte of 0x40, which is version 1.
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, hex("80610001 00000010") + be32(0x1234) + hex("03903c64"));
        feed("127.0.0.2", 5005, RTP_FLAG_DATA_PORT, note);
        feed("127.0.0.1", 5009, RTP_FLAG_DATA_PORT, note);
        feed("127.0.0.1", 5004, 0, note); // control port
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, hex("40610001 00000010") + be32(Remote) + hex("03903c64"));
        QCOMPARE(harness.midi.size(), 0);
        feed("127.0.0.1", 5005, RTP_FLAG_DATA_PORT, note);
        QCOMPARE(harness.midi.size(), 1);
        // Receiver feedback on the next tick: RS with the last sequence number.
        harness.clock += 20000;
        rtpTick(harness.session, harness.clock);
        bool feedback = false;
        for (const Datagram &d : harness.out)
            feedback = feedback || d.bytes == hex("ffff5253") + be32(own) + hex("00010000");
        QVERIFY(feedback);
    }

    void responderExchangeOnTheWire()
    {
        // An invitation from an unknown peer on port 6000 creates a new peer through newPeerCb.
        feed("127.0.0.1", 6000, 0, command("IN", 0x11223344, Remote, "Remote Mac"));
        QCOMPARE(harness.newPeers.size(), 1);
        _RTP_MIDI_PEER *peer = harness.newPeers.first();
        QCOMPARE(QByteArray(rtpPeerName(peer)), QByteArray("Remote Mac"));
        const char *address = nullptr;
        unsigned short port = 0;
        // Outputs that are not needed are passed as nullptr.
        rtpPeerAddress(peer, &address, nullptr, &port, nullptr);
        QCOMPARE(QByteArray(address), QByteArray("127.0.0.1"));
        QCOMPARE(port, quint16(6000));
        Datagram ok = takeOne();
        QCOMPARE(ok.port, 6000);
        // The OK echoes the peer's token with our SSRC and name.
        QCOMPARE(ok.bytes, hex("ffff4f4b00000002 11223344") + be32(own) + QByteArray("Stage") + '\0');

        feed("127.0.0.1", 6001, RTP_FLAG_DATA_PORT, command("IN", 0x11223344, Remote, "Remote Mac"));
        Datagram okData = takeOne();
        QCOMPARE(okData.port, 6001);
        QCOMPARE(okData.flags, RTP_FLAG_DATA_PORT);
        QCOMPARE(okData.bytes, ok.bytes);
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_SYNCING));

        // The peer starts the sync with CK0 at 5000, and we answer CK1 with our clock as the
        // second timestamp.
        feed("127.0.0.1", 6001, RTP_FLAG_DATA_PORT, sync(Remote, 0, 5000, 0, 0));
        QCOMPARE(takeOne().bytes, sync(own, 1, 5000, harness.clock, 0));
        feed("127.0.0.1", 6001, RTP_FLAG_DATA_PORT, sync(Remote, 2, 5000, harness.clock, 5030));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));
        // 15 is half of 5030 minus 5000.
        QCOMPARE(rtpPeerLatency(peer), 15u);

        // A repeated invitation (our OK was lost) gets the same answer, no new peer.
        feed("127.0.0.1", 6000, 0, command("IN", 0x11223344, Remote, "Remote Mac"));
        QCOMPARE(harness.newPeers.size(), 1);
        QCOMPARE(takeOne().bytes, ok.bytes);

        // Bye from the peer.
        feed("127.0.0.1", 6000, 0, command("BY", 0x11223344, Remote));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_DISCONNECTED_REMOTE));
    }

    void refusedInvitationsAndLimits()
    {
        // newPeerCb refuses, so the invitation is answered with the same fields an OK would carry.
        harness.acceptPeers = false;
        feed("127.0.0.1", 6000, 0, command("IN", 1, Remote, "X"));
        QCOMPARE(takeOne().bytes, hex("ffff4e4f00000002 00000001") + be32(own) + QByteArray("Stage") + '\0');
        QCOMPARE(rtpSessionPeerCount(harness.session), 0);

        // An invitation on the data port with no accepted control half is refused.
        harness.acceptPeers = true;
        feed("127.0.0.1", 6001, RTP_FLAG_DATA_PORT, command("IN", 2, Remote, "X"));
        // Bytes 2 and 3 of the reply are the command letters.
        QCOMPARE(takeOne().bytes.mid(2, 2), QByteArray("NO"));

        // At most ten new peers a second (the refused invitation above counted).
        harness.clock += 10000;
        for (int i = 0; i < 25; ++i)
            feed("127.0.0.1", 7000 + 2 * i, 0, command("IN", 100 + i, 0x1000 + i, "Flood"));
        QCOMPARE(rtpSessionPeerCount(harness.session), 10);
        // Another second yields ten more, 20 in all.
        harness.clock += 10000;
        for (int i = 0; i < 25; ++i)
            feed("127.0.0.1", 8000 + 2 * i, 0, command("IN", 200 + i, 0x2000 + i, "Flood"));
        QCOMPARE(rtpSessionPeerCount(harness.session), 20);
    }

    // 100 peers invite themselves from 100 ports at the accepted rate, ticks
    // every 200 ms, and stop half-way: each gives its place up 6 s after its
    // last step, so the session never fills and a good peer is served.
    void halfFinishedInvitationsExpire_data()
    {
        QTest::addColumn<bool>("dataPortToo");
        QTest::newRow("control port only") << false;
        QTest::newRow("data port, no clock synchronisation") << true;
    }
    void halfFinishedInvitationsExpire()
    {
        QFETCH(bool, dataPortToo);
        // 6 s in clock units.
        const quint64 timeout = 60000;
        harness.removeOnBadState = true;
        int most = 0;
        for (int i = 0; i < 100; ++i) {
            // Every ten invitations, the clock moves 1 s in five 200 ms ticks. removed is cleared
            // after each tick, since a removed peer's memory may be reused.
            if (i > 0 && i % 10 == 0) {
                for (int t = 0; t < 5; ++t) {
                    harness.clock += 2000;
                    rtpTick(harness.session, harness.clock);
                    harness.removed.clear();
                }
            }
            const quint16 port = quint16(20000 + 2 * i);
            feed("127.0.0.1", port, 0, command("IN", 100 + i, 0x1000 + i, "Flood"));
            if (dataPortToo)
                feed("127.0.0.1", port + 1, RTP_FLAG_DATA_PORT, command("IN", 100 + i, 0x1000 + i, "Flood"));
            most = qMax(most, rtpSessionPeerCount(harness.session));
        }
        QCOMPARE(harness.newPeers.size(), 100);
        // Each batch of ten is removed 6 s after it came. Batch 0 leaves in the ticks just before
        // batch 6 arrives, so at most six batches, 60 peers, are held at once.
        QCOMPARE(most, 60);
        QCOMPARE(rtpSessionPeerCount(harness.session), 60);
        // Time of the last batch, from which its time-out is counted.
        const quint64 floodEnd = harness.clock;

        // The next second a good peer goes through the whole exchange.
        harness.clock += 10000;
        rtpTick(harness.session, harness.clock);
        harness.removed.clear();
        harness.out.clear();
        harness.newPeers.clear();
        const QByteArray good = command("IN", 0x600D, 0x600D, "Good");
        feed("127.0.0.1", 30000, 0, good);
        // The session has room again and accepts a new peer.
        QCOMPARE(takeOne().bytes.mid(2, 2), QByteArray("OK"));
        QCOMPARE(harness.newPeers.size(), 1);
        _RTP_MIDI_PEER *peer = harness.newPeers.first();
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, good);
        QCOMPARE(takeOne().bytes.mid(2, 2), QByteArray("OK"));
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, sync(0x600D, 0, 5000, 0, 0));
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, sync(0x600D, 2, 5000, harness.clock, 5030));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));

        // The last ten are held until their time-out, not longer.
        harness.clock = floodEnd + timeout - 1;
        rtpTick(harness.session, harness.clock);
        harness.removed.clear();
        QCOMPARE(rtpSessionPeerCount(harness.session), 11);
        harness.clock = floodEnd + timeout;
        rtpTick(harness.session, harness.clock);
        QCOMPARE(rtpSessionPeerCount(harness.session), 1);
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));
        // All 100 flood peers were removed, and the good one was not.
        QCOMPARE(harness.removedCount, 100);
        QVERIFY(!harness.removed.contains(peer));
    }

    // A peer that takes its time within the time-out for each step is served.
    void slowButCompleteInvitationIsServed()
    {
        const quint64 timeout = 60000;
        harness.removeOnBadState = true;
        const QByteArray in = command("IN", 0x51, 0x5105, "Slow");
        feed("127.0.0.1", 30000, 0, in);
        QCOMPARE(harness.newPeers.size(), 1);
        _RTP_MIDI_PEER *peer = harness.newPeers.first();
        // Each step arrives one unit before the previous step's time-out would run out.
        harness.clock += timeout - 1;
        rtpTick(harness.session, harness.clock);
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, in);
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_SYNCING));
        harness.clock += timeout - 1;
        rtpTick(harness.session, harness.clock);
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, sync(0x5105, 0, 5000, 0, 0));
        feed("127.0.0.1", 30001, RTP_FLAG_DATA_PORT, sync(0x5105, 2, 5000, harness.clock, 5030));
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));
        harness.clock += 3 * timeout;
        rtpTick(harness.session, harness.clock);
        QCOMPARE(rtpPeerState(peer), int(RTP_PEER_ACTIVE));
        QCOMPARE(harness.removedCount, 0);
    }

    void peerCapIsTheMaxPeersArgument()
    {
        // A second session with room for two peers, sharing the harness.
        _RTP_MIDI_SESSION *small = rtpCreateSession("Small", 2, udpCb, midiCb, updateCb, newPeerCb, 3, 0, &harness);
        for (int i = 0; i < 5; ++i) {
            const QByteArray in = command("IN", 100 + i, 0x1000 + i, "P");
            rtpReceiveDatagram(small, "127.0.0.1", 9, quint16(7000 + 2 * i), 0,
                               reinterpret_cast<const unsigned char *>(in.constData()), in.size());
        }
        QCOMPARE(rtpSessionPeerCount(small), 2);
        int user = 0;
        // With both places taken, connecting out fails too.
        QVERIFY(!rtpConnectPeer(small, "127.0.0.1", 9, 5004, 0, &user));
        rtpDestroySession(small);
    }

    void refusalByeAndRetriesEndThePeer()
    {
        harness.removeOnBadState = true;
        int user = 0;
        _RTP_MIDI_PEER *refused = rtpConnectPeer(harness.session, "127.0.0.1", 9, 5004, 0, &user);
        const quint32 token = qFromBigEndian<quint32>(takeOne().bytes.constData() + 8);
        // A NO from the far side gives one update, and the callback removes the peer.
        feed("127.0.0.1", 5004, 0, command("NO", token, Remote));
        QCOMPARE(harness.updates.size(), 1);
        QCOMPARE(harness.updates.first().first, refused);
        QVERIFY(harness.removed.contains(refused));
        QCOMPARE(rtpSessionPeerCount(harness.session), 0);

        // Nobody answers: invitations repeat every 1.5 s, then the peer is not reached.
        // (The refused peer's memory may be reused by the next one.)
        harness.removed.clear();
        harness.updates.clear();
        harness.out.clear();
        // Connects to port 5010, where nothing ever answers.
        _RTP_MIDI_PEER *silent = rtpConnectPeer(harness.session, "127.0.0.1", 9, 5010, 0, &user);
        QList<quint64> sentAt{harness.clock};
        // Ticks every 0.5 s until the first update, at most 40 ticks (20 s).
        for (int i = 0; i < 40 && harness.updates.isEmpty(); ++i) {
            harness.clock += 5000;
            const int before = harness.out.size();
            rtpTick(harness.session, harness.clock);
            if (harness.out.size() > before)
                sentAt << harness.clock;
        }
        for (const Datagram &d : harness.out)
            QCOMPARE(d.bytes.mid(2, 2), QByteArray("IN"));
        QCOMPARE(harness.out.size(), 12); // the first and eleven repeats
        QCOMPARE(sentAt.size(), 12);
        // The first repeat comes 1.5 s after the invitation.
        QCOMPARE(sentAt[1] - sentAt[0], quint64(15000));
        QCOMPARE(harness.updates.size(), 1);
        QVERIFY(harness.removed.contains(silent));
        // After the removal, nothing more is sent.
        harness.clock += 100000;
        rtpTick(harness.session, harness.clock);
        QCOMPARE(harness.out.size(), 12);
    }

    void silenceAfterActiveMeansVanished()
    {
        harness.removeOnBadState = true;
        _RTP_MIDI_PEER *peer = connectActive();
        // Keeps syncing: CK0 1.5 s apart at first.
        harness.out.clear();
        // After 1.5 s, the first CK0 of continued syncing goes out.
        harness.clock += 15000;
        rtpTick(harness.session, harness.clock);
        QCOMPARE(takeOne().bytes.left(9), hex("ffff434b") + be32(own) + hex("00"));
        // 70 s of silence follow, with CK0 never answered.
        for (int i = 0; i < 70; ++i) {
            harness.clock += 10000;
            rtpTick(harness.session, harness.clock);
        }
        QVERIFY(harness.removed.contains(peer));
        QCOMPARE(harness.updates.size(), 1);
    }

    void fuzzedDatagramsNeverCrashNorDeliverStrangers()
    {
        connectActive();
        // Fixed seed, so every run feeds the same datagrams.
        std::mt19937 random(1234);
        const QList<QByteArray> seeds = {
            command("IN", 5, 0x5555, "Seed"), command("OK", 5, Remote, "Seed"), command("BY", 5, Remote),
            sync(Remote, 1, 1, 2, 3), hex("ffff524c") + be32(Remote) + be32(1000),
            hex("80610001 00000010") + be32(0x77777777) + hex("4690 3c64 05 3e50 0102030405"),
        };
        for (int i = 0; i < 20000; ++i) {
            // Starts from a valid seed datagram and applies up to five edits: overwrite a byte,
            // truncate, append up to 63 copies of a byte, or insert one.
            QByteArray d = seeds[random() % seeds.size()];
            const int edits = int(random() % 6);
            for (int e = 0; e < edits && !d.isEmpty(); ++e) {
                switch (random() % 4) {
                case 0: d[int(random() % d.size())] = char(random()); break;
                case 1: d.truncate(int(random() % d.size())); break;
                case 2: d.append(QByteArray(int(random() % 64), char(random()))); break;
                default: d.insert(int(random() % (d.size() + 1)), char(random())); break;
                }
            }
            // About one in fifty datagrams is replaced by up to 3,999 copies of one byte.
            if (random() % 50 == 0)
                d = QByteArray(int(random() % 4000), char(random()));
            // The peer's address alternates with a stranger's, on ports 5004 to 5006, with either
            // port flag.
            feed(random() % 2 ? "127.0.0.1" : "127.0.0.9", 5004 + int(random() % 3),
                 random() % 2 ? RTP_FLAG_DATA_PORT : 0, d);
            if (i % 500 == 0) {
                harness.clock += 3000;
                rtpTick(harness.session, harness.clock);
            }
        }
        // Invitations among the seeds may add peers, but never beyond the cap of 100.
        QVERIFY(rtpSessionPeerCount(harness.session) <= 100);
        // The strangers' SSRC 0x77777777 never matched an active peer.
        QCOMPARE(harness.midi.size(), 0);
        // Oversized datagrams are refused outright.
        const QByteArray big(4000, 'x');
        // A 4,000-byte datagram returns 0.
        QCOMPARE(rtpReceiveDatagram(harness.session, "127.0.0.1", 9, 5005, RTP_FLAG_DATA_PORT,
                                    reinterpret_cast<const unsigned char *>(big.constData()), big.size()),
                 0);
    }
};

QTEST_GUILESS_MAIN(TestRtpMidi)
#include "tst_rtpmidi.moc"
