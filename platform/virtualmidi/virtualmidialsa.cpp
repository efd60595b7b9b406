/*
 * Gives each virtual port a matching sequencer port on one shared duplex client. publish opens the
 * client on first use and stores the port's function under its sequencer port number. The reader
 * thread decodes each incoming event and calls that function outside the mutex. send encodes
 * outgoing messages for subscribers, and withdraw removes both the function and the port.
 */
#include "platform/virtualmidi/virtualmidialsa.h"

#include <alsa/asoundlib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

// One duplex sequencer client for all virtual ports, opened on first use; one
// reader thread turns the events other programs send into MIDI bytes.
namespace {

struct Sequencer
{
    std::mutex mutex;
    snd_seq_t *seq = nullptr;
    snd_midi_event_t *decoder = nullptr; // events in -> bytes
    snd_midi_event_t *encoder = nullptr; // bytes out -> events
    // Set on the first open, so a failed open is not retried and later publish calls return -1.
    bool tried = false;
    std::map<int, std::function<void(const QByteArray &)>> ports;

    bool open()
    {
        if (tried)
            return seq != nullptr;
        tried = true;
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            seq = nullptr;
            return false;
        }
        if (snd_midi_event_new(65536, &decoder) < 0 || snd_midi_event_new(65536, &encoder) < 0) {
            snd_seq_close(seq);
            seq = nullptr;
            return false;
        }
        // Each decoded message carries its own status byte, without running status.
        snd_midi_event_no_status(decoder, 1);
        snd_seq_set_client_name(seq, "LumaretAssist virtual ports");
        std::thread([this] { read(); }).detach();
        return true;
    }

    void read()
    {
        for (;;) {
            snd_seq_event_t *ev = nullptr;
            const int result = snd_seq_event_input(seq, &ev);
            if (result < 0 || !ev)
                continue;
            unsigned char buffer[4096];
            std::function<void(const QByteArray &)> into;
            long n = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                // Events are routed by their destination port; events for a withdrawn port are
                // ignored.
                auto it = ports.find(ev->dest.port);
                if (it == ports.end())
                    continue;
                // The function is copied so that it can be called after the mutex is released.
                into = it->second;
                snd_midi_event_reset_decode(decoder);
                n = snd_midi_event_decode(decoder, buffer, sizeof buffer, ev);
            }
            // A decode that yields no bytes delivers nothing.
            if (n > 0 && into)
                into(QByteArray(reinterpret_cast<const char *>(buffer), int(n)));
        }
    }
};

Sequencer &sequencer()
{
    static Sequencer s;
    return s;
}

std::atomic<bool> g_enabled{true};

} // namespace

namespace VirtualMidiAlsa {

void setEnabled(bool enabled)
{
    g_enabled = enabled;
}

int publish(const QString &name, std::function<void(const QByteArray &)> into)
{
    if (!g_enabled)
        return -1;
    Sequencer &s = sequencer();
    std::lock_guard<std::mutex> lock(s.mutex);
    // open runs under the sequencer mutex, so concurrent first publishes open the client only
    // once.
    if (!s.open())
        return -1;
    const QByteArray utf8 = name.toUtf8();
    const int port = snd_seq_create_simple_port(
        s.seq, utf8.constData(),
        SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ | SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
        SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0)
        return -1;
    s.ports[port] = std::move(into);
    return port;
}

void send(int seqPort, const QList<QByteArray> &messages)
{
    if (seqPort < 0)
        return;
    Sequencer &s = sequencer();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A withdrawn or never published port sends nothing.
    if (!s.seq || !s.ports.count(seqPort))
        return;
    for (const QByteArray &m : messages) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        // Reset per message so that a partial message cannot merge with the next; a message that
        // yields no event is skipped.
        snd_midi_event_reset_encode(s.encoder);
        if (snd_midi_event_encode(s.encoder, reinterpret_cast<const unsigned char *>(m.constData()), m.size(), &ev) <=
                0 ||
            ev.type == SND_SEQ_EVENT_NONE)
            continue;
        snd_seq_ev_set_source(&ev, seqPort);
        // Sent directly, without a queue, to every subscriber of the port.
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_event_output_direct(s.seq, &ev);
    }
}

void withdraw(int seqPort)
{
    if (seqPort < 0)
        return;
    Sequencer &s = sequencer();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.seq)
        return;
    s.ports.erase(seqPort);
    snd_seq_delete_simple_port(s.seq, seqPort);
}

} // namespace VirtualMidiAlsa
