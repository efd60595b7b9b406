/*
 * Mirrors the sequencer's ports into a MidiRegistry. startAlsaSequencer builds an AlsaSequencer
 * that opens its two clients, runs a silent first scan and starts the reader thread. Each scan
 * adds readable ports as registry inputs and writable ones as outputs whose sink encodes bytes to
 * that port, and it removes ports that vanished. The reader rescans on announcements and passes
 * other events, decoded to bytes, to injectBytes for their source port. m_mutex guards the port
 * table between scans and lookups; m_sendMutex serializes use of the shared encoder.
 */
#include "platform/winmm/alsaseq.h"
#include "platform/winmm/midiregistry.h"

#include <alsa/asoundlib.h>

#include <QDebug>

#include <map>
#include <memory>
#include <mutex>
#include <thread>

// One sequencer client for input (subscribed to every readable port and to
// System:Announce, read by one thread that plays the callback source) and one
// for output (events sent directly to the destination port).
namespace {

// Registry ids for the two directions of one sequencer port; 0 means that direction is not
// registered.
struct AlsaPort
{
    MidiRegistry::PortId input = 0;
    MidiRegistry::PortId output = 0;
};

class AlsaSequencer
{
public:
    bool start(MidiRegistry *registry)
    {
        m_registry = registry;
        if (snd_seq_open(&m_in, "default", SND_SEQ_OPEN_INPUT, 0) < 0)
            return false;
        if (snd_seq_open(&m_out, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
            snd_seq_close(m_in);
            return false;
        }
        snd_seq_set_client_name(m_in, "LumaretAssist");
        snd_seq_set_client_name(m_out, "LumaretAssist out");
        m_inPort = snd_seq_create_simple_port(m_in, "in", SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                              SND_SEQ_PORT_TYPE_APPLICATION);
        m_outPort = snd_seq_create_simple_port(m_out, "out", SND_SEQ_PORT_CAP_READ,
                                               SND_SEQ_PORT_TYPE_APPLICATION);
        if (m_inPort < 0 || m_outPort < 0 || snd_midi_event_new(256, &m_decoder) < 0
            || snd_midi_event_new(256, &m_encoder) < 0) {
            snd_seq_close(m_in);
            snd_seq_close(m_out);
            return false;
        }
        snd_midi_event_no_status(m_decoder, 1); // every message with its own status
        // The announce subscription makes port and client start and exit events reach read, which
        // then rescans.
        snd_seq_connect_from(m_in, m_inPort, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE);
        scan(true);
        std::thread([this] { read(); }).detach();
        return true;
    }

private:
    // Packs client and port into one map key, for example client 20, port 0 gives 5120; keys stay
    // distinct while the port is below 256.
    static int key(int client, int port) { return (client << 8) | port; }

    // Brings the table in line with the sequencer's ports. The first scan is
    // silent: those ports were there before the program.
    void scan(bool silent)
    {
        std::map<int, AlsaPort> seen;
        const int ownIn = snd_seq_client_id(m_in), ownOut = snd_seq_client_id(m_out);
        snd_seq_client_info_t *client;
        snd_seq_port_info_t *port;
        snd_seq_client_info_alloca(&client);
        snd_seq_port_info_alloca(&port);
        snd_seq_client_info_set_client(client, -1);
        std::lock_guard<std::mutex> lock(m_mutex);
        while (snd_seq_query_next_client(m_in, client) >= 0) {
            const int c = snd_seq_client_info_get_client(client);
            if (c == SND_SEQ_CLIENT_SYSTEM || c == ownIn || c == ownOut)
                continue;
            snd_seq_port_info_set_client(port, c);
            snd_seq_port_info_set_port(port, -1);
            while (snd_seq_query_next_port(m_in, port) >= 0) {
                const unsigned caps = snd_seq_port_info_get_capability(port);
                const int p = snd_seq_port_info_get_port(port);
                const QString name = QString::fromUtf8(snd_seq_port_info_get_name(port));
                AlsaPort entry;
                // A known port keeps its registry ids, and only a direction not yet registered is
                // added, so a rescan does not register a port twice.
                auto known = m_ports.find(key(c, p));
                if (known != m_ports.end())
                    entry = known->second;
                MidiRegistry::PortOptions options;
                options.silent = silent;
                if (!entry.input && (caps & SND_SEQ_PORT_CAP_READ) && (caps & SND_SEQ_PORT_CAP_SUBS_READ)) {
                    entry.input = m_registry->addInput(name, options);
                    // Only a newly added input is subscribed to, so that its events reach m_in.
                    snd_seq_connect_from(m_in, m_inPort, c, p);
                }
                if (!entry.output && (caps & SND_SEQ_PORT_CAP_WRITE) && (caps & SND_SEQ_PORT_CAP_SUBS_WRITE)) {
                    // The sink is set after addInput, so only the output receives it.
                    options.sink = [this, c, p](const QByteArray &bytes) { send(c, p, bytes); };
                    entry.output = m_registry->addOutput(name, options);
                }
                if (entry.input || entry.output)
                    seen[key(c, p)] = entry;
            }
        }
        // Ports missing from this scan are removed from the registry, with the same silent flag.
        for (const auto &old : m_ports) {
            if (seen.count(old.first))
                continue;
            if (old.second.input)
                m_registry->remove(old.second.input, silent);
            if (old.second.output)
                m_registry->remove(old.second.output, silent);
        }
        m_ports = seen;
    }

    void read()
    {
        for (;;) {
            snd_seq_event_t *ev = nullptr;
            const int result = snd_seq_event_input(m_in, &ev);
            if (result == -ENOSPC)
                continue; // overrun: the lost events cannot be recovered
            if (result < 0 || !ev)
                continue;
            // Events from the system client are announcements: a port or client change triggers a
            // full rescan, and anything else is ignored.
            if (ev->source.client == SND_SEQ_CLIENT_SYSTEM) {
                switch (ev->type) {
                case SND_SEQ_EVENT_PORT_START:
                case SND_SEQ_EVENT_PORT_EXIT:
                case SND_SEQ_EVENT_CLIENT_START:
                case SND_SEQ_EVENT_CLIENT_EXIT:
                case SND_SEQ_EVENT_PORT_CHANGE:
                    scan(false);
                    break;
                default:
                    break;
                }
                continue;
            }
            MidiRegistry::PortId input = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                // Events are matched by their source port; one from a port not registered as an
                // input is dropped.
                auto it = m_ports.find(key(ev->source.client, ev->source.port));
                if (it != m_ports.end())
                    input = it->second.input;
            }
            if (!input)
                continue;
            unsigned char bytes[256];
            // Decoding happens outside m_mutex; only this thread uses m_decoder.
            const long n = snd_midi_event_decode(m_decoder, bytes, sizeof bytes, ev);
            if (n > 0)
                m_registry->injectBytes(input, QByteArray(reinterpret_cast<const char *>(bytes), int(n)));
        }
    }

    void send(int client, int port, const QByteArray &bytes)
    {
        std::lock_guard<std::mutex> lock(m_sendMutex);
        // Reset per call, so bytes left over from an earlier call do not merge into this one.
        snd_midi_event_reset_encode(m_encoder);
        for (const char byte : bytes) {
            snd_seq_event_t ev;
            snd_seq_ev_clear(&ev);
            // encode_byte returns 1 only when a byte completes an event; the other bytes are held
            // in the encoder until then.
            if (snd_midi_event_encode_byte(m_encoder, static_cast<unsigned char>(byte), &ev) != 1)
                continue;
            snd_seq_ev_set_source(&ev, m_outPort);
            snd_seq_ev_set_dest(&ev, client, port);
            snd_seq_ev_set_direct(&ev);
            snd_seq_event_output_direct(m_out, &ev);
        }
    }

    MidiRegistry *m_registry = nullptr;
    snd_seq_t *m_in = nullptr;
    snd_seq_t *m_out = nullptr;
    int m_inPort = -1;
    int m_outPort = -1;
    snd_midi_event_t *m_decoder = nullptr;
    snd_midi_event_t *m_encoder = nullptr;
    std::mutex m_mutex;
    std::mutex m_sendMutex;
    std::map<int, AlsaPort> m_ports;
};

} // namespace

bool startAlsaSequencer(MidiRegistry *registry)
{
    // Lives as long as the process, like the device table it feeds.
    auto *sequencer = new AlsaSequencer;
    // On failure no thread or sink refers to the object yet, so deleting it is possible only here.
    if (sequencer->start(registry))
        return true;
    delete sequencer;
    return false;
}
