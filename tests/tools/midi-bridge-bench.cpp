// End-to-end timing of the MIDI bridge: notes injected into a hardware input
// of the multimedia layer at a steady rate travel through the RTP-MIDI page's
// forwarding to session A, over loopback UDP to session B, and out of B into
// its virtual port (read by another program's client) and its routed
// hardware output. Each message carries its sequence number in channel, note
// and velocity, so arrivals are matched one by one; what has not arrived two
// seconds after the last injection counts as lost.
//
// The reference road does the same hops with plain Qt and the kernel: a
// thread posts to the GUI thread, which writes a datagram over loopback that
// the GUI thread reads back.
//
// Usage: midi-bridge-bench [count] [rate per second]
// Prints one line per road: name n= lost= disorder= p50= p99= max= (milliseconds).

#include "midi/core/lumidisession.h"
#include "midi/core/lurtpmidimanager.h"
#include "midi/core/midiservice.h"
#include "midi/ui/lurtpmidipanel.h"
#include "platform/virtualmidi/virtualmidi.h"
#include "platform/winmm/midiregistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include "tests/support/udpports.h"

namespace {

struct Road
{
    explicit Road(int count) : gotNs(size_t(count)) {}
    std::vector<std::atomic<std::int64_t>> gotNs;
    int disorder = 0; // arrivals with a smaller number than one before
};

void report(const char *name, const std::vector<std::int64_t> &sentNs, const Road &road)
{
    std::vector<double> ms;
    for (size_t i = 0; i < sentNs.size(); ++i) {
        const std::int64_t got = road.gotNs[i].load();
        if (got)
            ms.push_back((got - sentNs[i]) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * ms.size()))]; };
    std::printf("%-9s n=%d lost=%d disorder=%d p50=%.3f ms p99=%.3f ms max=%.3f ms\n", name, int(sentNs.size()),
                int(sentNs.size() - ms.size()), road.disorder, pct(0.50), pct(0.99), ms.empty() ? 0.0 : ms.back());
    std::fflush(stdout);
}

// A note-on carrying seq: channel, note and a velocity that is never 0 is
// not possible for every number, so velocity 0 (a note-off after decoding) is
// taken as is: the status byte's type is ignored when matching.
DWORD message(int seq)
{
    return 0x90u | DWORD((seq >> 14) & 0x0F) | DWORD(seq & 0x7F) << 8 | DWORD((seq >> 7) & 0x7F) << 16;
}
int sequence(uchar status, uchar note, uchar velocity)
{
    return (status & 0x0F) << 14 | velocity << 7 | note;
}

// Steady pacing from a thread of its own.
template <class Send>
std::thread pace(int count, int rate, std::vector<std::int64_t> *sentNs, std::atomic<bool> *done, Send send)
{
    return std::thread([=] {
        const auto period = std::chrono::nanoseconds(1000000000LL / rate);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(next);
            (*sentNs)[size_t(i)] = MidiRegistry::monotonicNs();
            send(i);
            next += period;
        }
        *done = true;
    });
}

// Runs the event loop (sleeping between events, as the program does) until
// done is set and then for at most graceMs more while not everything arrived.
void runUntil(const std::atomic<bool> &done, const std::function<bool()> &complete, int graceMs)
{
    QEventLoop loop;
    QElapsedTimer grace;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!done.load())
            return;
        if (!grace.isValid())
            grace.start();
        if (complete() || grace.elapsed() >= graceMs)
            loop.quit();
    });
    check.start(20);
    loop.exec();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int count = std::min(argc > 1 ? std::max(1, atoi(argv[1])) : 10000, 1 << 18);
    const int rate = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    MidiRegistry::setSystemBackendEnabled(false);
    VirtualMidiControl::setSystemBackendEnabled(false);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("LumaretAssist"));

    // Reference: thread → GUI thread → loopback datagram → GUI thread.
    {
        std::vector<std::int64_t> sentNs(static_cast<size_t>(count));
        Road road(count);
        QUdpSocket rx, tx;
        if (!rx.bind(QHostAddress(QHostAddress::LocalHost), 0)) {
            std::fprintf(stderr, "cannot bind the reference socket\n");
            return 2;
        }
        QObject::connect(&rx, &QUdpSocket::readyRead, [&] {
            while (rx.hasPendingDatagrams()) {
                char buffer[16];
                int seq = -1;
                if (rx.readDatagram(buffer, sizeof buffer) == int(sizeof seq)) {
                    memcpy(&seq, buffer, sizeof seq);
                    if (seq >= 0 && seq < count)
                        road.gotNs[size_t(seq)] = MidiRegistry::monotonicNs();
                }
            }
        });
        QObject receiver;
        std::atomic<bool> done{false};
        std::thread injector = pace(count, rate, &sentNs, &done, [&](int i) {
            QMetaObject::invokeMethod(&receiver, [&, i] {
                tx.writeDatagram(reinterpret_cast<const char *>(&i), sizeof i, QHostAddress::LocalHost, rx.localPort());
            }, Qt::QueuedConnection);
        });
        runUntil(done, [&] { return road.gotNs[size_t(count - 1)].load() != 0; }, 2000);
        injector.join();
        report("reference", sentNs, road);
    }

    // The bridge: hardware input → page → session A → UDP → session B.
    MidiRegistry *reg = MidiRegistry::instance();
    const MidiRegistry::PortId keys = reg->addInput(QStringLiteral("Bench Keys"), {true, nullptr});
    const MidiRegistry::PortId out = reg->addOutput(QStringLiteral("Bench Out"), {true, nullptr});
    MIDIService::create(nullptr);
    LuRtpMidiPanel page; // forwards hardware input to sessions and peers' MIDI to outputs
    LuRtpMIdiManager *manager = LuRtpMIdiManager::instance();
    LuMidiSession *a = manager->addSession();
    LuMidiSession *b = manager->addSession();
    a->setBonjourName(QStringLiteral("Bench A"));
    b->setBonjourName(QStringLiteral("Bench B"));
    a->setPort(freePair(-1));
    b->setPort(freePair(a->port()));
    a->setInputMidi(QStringLiteral("Bench Keys"));
    b->setRoutingMidi(QStringLiteral("Bench Out"));
    if (!manager->createSession(a->id()) || !manager->createSession(b->id())) {
        std::fprintf(stderr, "cannot enable the sessions\n");
        return 2;
    }
    LuMidiPeer *peer = manager->addPeer(QStringLiteral("B"), QStringLiteral("127.0.0.1"), b->port());
    if (!manager->connectPeer(a->id(), peer->id)) {
        std::fprintf(stderr, "cannot invite session B\n");
        return 2;
    }
    QElapsedTimer wait;
    wait.start();
    while (rtpPeerState(peer->rtpPeer) != RTP_PEER_ACTIVE && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (rtpPeerState(peer->rtpPeer) != RTP_PEER_ACTIVE) {
        std::fprintf(stderr, "session B did not become active\n");
        return 2;
    }

    std::vector<std::int64_t> sentNs(static_cast<size_t>(count));
    Road toPort(count);
    Road toOutput(count);
    std::atomic<bool> done{false};
    std::atomic<bool> stopReading{false};
    std::unique_ptr<VirtualMidiClient> client = VirtualMidiClient::attach(QStringLiteral("Bench B"));
    if (!client) {
        std::fprintf(stderr, "session B has no virtual port\n");
        return 2;
    }
    std::thread reader([&] {
        int last = -1;
        while (!stopReading.load()) {
            const QByteArray m = client->receive(20);
            if (m.size() != 3)
                continue;
            const int seq = sequence(uchar(m[0]), uchar(m[1]), uchar(m[2]));
            if (seq < count && !toPort.gotNs[size_t(seq)].load())
                toPort.gotNs[size_t(seq)] = MidiRegistry::monotonicNs();
            toPort.disorder += seq < last;
            last = seq;
        }
    });
    reg->clearSent(out);
    std::thread injector = pace(count, rate, &sentNs, &done, [&](int i) { reg->inject(keys, message(i)); });
    auto arrivedAll = [&] {
        return toPort.gotNs[size_t(count - 1)].load() != 0 && reg->sent(out).size() >= count;
    };
    runUntil(done, arrivedAll, 2000);
    injector.join();
    stopReading = true;
    reader.join();
    int last = -1;
    for (const MidiRegistry::Sent &s : reg->sent(out)) {
        if (s.kind != MidiRegistry::Sent::Short)
            continue;
        const int seq = sequence(uchar(s.message), uchar(s.message >> 8), uchar(s.message >> 16));
        toOutput.disorder += seq < last;
        last = seq;
        if (seq < count && !toOutput.gotNs[size_t(seq)].load())
            toOutput.gotNs[size_t(seq)] = s.monotonicNs;
    }
    report("output", sentNs, toOutput);
    report("vport", sentNs, toPort);
    return 0;
}
