// Latency of the hardware input road: a message injected into the multimedia
// layer (its callback thread) until MIDIService::valueChanged runs on the GUI
// thread, at a steady rate. The reference road is the same two thread hops
// done with plain Qt (post an event to an object on a worker thread, which
// emits a queued signal to the GUI thread), so the figures can be read as a
// ratio against what Qt itself costs on this machine.
// Usage: lumaret_bench_midilatency [count] [rate per second]

#include "midi/core/midiservice.h"
#include "platform/winmm/midiregistry.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace {

struct Run
{
    std::vector<std::int64_t> sentNs;
    std::vector<std::int64_t> gotNs;
    int received = 0;
    std::atomic<bool> injected{false};
};

// Injects count sequence numbers at a steady rate from a thread of its own.
template <class Send>
std::thread pace(int count, int rate, Run *run, Send send)
{
    return std::thread([=] {
        const auto period = std::chrono::nanoseconds(1000000000LL / rate);
        auto next = std::chrono::steady_clock::now();
        for (int i = 0; i < count; ++i) {
            std::this_thread::sleep_until(next);
            run->sentNs[size_t(i)] = MidiRegistry::monotonicNs();
            send(i);
            next += period;
        }
        run->injected = true;
    });
}

void report(const char *name, const Run &run, int count)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i)
        if (run.gotNs[size_t(i)])
            ms.push_back((run.gotNs[size_t(i)] - run.sentNs[size_t(i)]) / 1e6);
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms.empty() ? 0.0 : ms[std::min(ms.size() - 1, size_t(p * ms.size()))]; };
    std::printf("%-10s n=%d lost=%d p50=%.3f ms p99=%.3f ms max=%.3f ms\n", name, count,
                count - int(ms.size()), pct(0.50), pct(0.99), ms.empty() ? 0.0 : ms.back());
}

class Hop : public QObject
{
    Q_OBJECT
signals:
    void passed(int seq);

protected:
    void customEvent(QEvent *e) override { emit passed(int(e->type()) - QEvent::User); }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = std::min(argc > 1 ? std::max(1, atoi(argv[1])) : 10000, 16384);
    const int rate = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    MidiRegistry::setSystemBackendEnabled(false);
    MidiRegistry *reg = MidiRegistry::instance();
    const auto port = reg->addInput(QStringLiteral("Bench In"), {true, nullptr});
    MIDIService::create(nullptr);
    MIDIService *service = MIDIService::instance();

    // The MIDI road; the sequence number rides in cc and data 2.
    Run midi;
    midi.sentNs.resize(size_t(count));
    midi.gotNs.resize(size_t(count));
    QObject::connect(service, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIService::valueChanged), &app,
                     [&](uint, uint, uint cc, uchar value, uint) {
                         const int seq = int(cc) * 128 + (value >> 1);
                         if (seq < count && !midi.gotNs[size_t(seq)]) {
                             midi.gotNs[size_t(seq)] = MidiRegistry::monotonicNs();
                             ++midi.received;
                         }
                     });

    // The reference road. Qt's event numbers are few, so the sequence number
    // travels in a small ring of event types.
    QThread hopThread;
    Hop hop;
    hop.moveToThread(&hopThread);
    hopThread.start();
    Run ref;
    ref.sentNs.resize(size_t(count));
    ref.gotNs.resize(size_t(count));
    std::atomic<int> refSeq{0};
    QObject::connect(&hop, &Hop::passed, &app, [&](int) {
        const int seq = refSeq++;
        if (seq < count) {
            ref.gotNs[size_t(seq)] = MidiRegistry::monotonicNs();
            ++ref.received;
        }
    });

    std::thread injector;
    auto finishWhen = [&](Run &run, std::function<void()> next) {
        auto *poll = new QTimer(&app);
        auto idle = std::make_shared<int>(0);
        QObject::connect(poll, &QTimer::timeout, &app, [&, poll, next, idle] {
            // Waits for the injector, then at most 2 s for stragglers: what
            // has not arrived by then counts as lost.
            if (!run.injected || (run.received < count && ++*idle < 1000))
                return;
            poll->deleteLater();
            injector.join();
            next();
        });
        poll->start(2);
    };

    QTimer::singleShot(200, &app, [&] {
        injector = pace(count, rate, &ref, [&](int) {
            QCoreApplication::postEvent(&hop, new QEvent(QEvent::Type(QEvent::User)));
        });
        finishWhen(ref, [&] {
            injector = pace(count, rate, &midi, [&](int i) {
                reg->inject(port, 0xB0u | (DWORD(i / 128) << 8) | (DWORD(i % 128) << 16));
            });
            finishWhen(midi, [&] {
                std::printf("%d messages at %d per second\n", count, rate);
                report("reference", ref, count);
                report("midi", midi, count);
                hopThread.quit();
                hopThread.wait();
                app.exit(midi.received == count ? 0 : 1);
            });
        });
    });
    return app.exec();
}

#include "midilatency.moc"
