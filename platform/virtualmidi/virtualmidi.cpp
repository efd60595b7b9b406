/*
 * Implements virtual MIDI ports inside this process, kept in one global table keyed by the handle
 * value. Creating a port starts its own callback thread and, where enabled, publishes a sequencer
 * port of the same name. Commands from a VirtualMidiClient or from the sequencer are split into
 * messages and queued on the port for that thread. virtualMIDISendData copies messages into each
 * attached client's queue and out to the sequencer. closePort removes the port from the table,
 * marks it closing, leaves one empty command and wakes clients and pauses.
 */
#include "platform/virtualmidi/virtualmidi.h"
#include "platform/virtualmidi/virtualmidialsa.h"

#include <QHash>
#include <QMap>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Per thread, so a reason set on one thread is never seen by virtualMIDIGetLastError on another;
// CreatePortEx2, SendData and Shutdown reset it to 0 on success.
thread_local VM_DWORD t_lastError = 0;

// Number of data bytes after a status byte: the high nibble decides for statuses below 0xF0, the
// full byte for the rest; 0 means the status byte is a whole message alone.
int dataLength(unsigned char status)
{
    switch (status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 2;
    case 0xC0: case 0xD0: return 1;
    default: break;
    }
    switch (status) {
    case 0xF1: case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
    }
}

} // namespace

// Example of running status: 90 3C 7F 3C 00 first gives [90 3C 7F]; the bare 3C then finds current
// empty, restarts from running 0x90 and yields [90 3C 00].
QList<QByteArray> virtualMidiSplitMessages(const QByteArray &stream, int maxSysex)
{
    QList<QByteArray> out;
    unsigned char running = 0;
    QByteArray current;
    bool inSysex = false;
    int need = 0;
    for (char c : stream) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b >= 0xF8) { // real-time: on its own, even inside another message
            out.append(QByteArray(1, c));
            continue;
        }
        if (inSysex) {
            // A sysex is kept only if its total length, F0 and F7 included, is at most maxSysex;
            // with maxSysex 4, F0 01 02 03 F7 is 5 bytes and is dropped whole rather than cut.
            if (b == 0xF7) {
                current.append(c);
                if (current.size() <= maxSysex)
                    out.append(current);
                current.clear();
                inSysex = false;
                continue;
            }
            if (b < 0x80) {
                // Growth stops one byte past the limit, which is enough to fail the length check
                // at F7 without storing the whole oversized payload.
                if (current.size() < maxSysex + 1)
                    current.append(c);
                continue;
            }
            current.clear(); // a status byte ends an unterminated sysex
            // Falls through, so the status byte that ended the sysex is handled below as the start
            // of a new message.
            inSysex = false;
        }
        if (b == 0xF0) {
            current = QByteArray(1, c);
            inSysex = true;
            running = 0;
            need = 0;
            continue;
        }
        if (b >= 0x80) {
            current = QByteArray(1, c);
            need = dataLength(b);
            // Statuses from 0xF0 up clear running status; only those below 0xF0 are remembered for
            // later data bytes.
            running = b < 0xF0 ? b : 0;
            if (need == 0) {
                if (b != 0xF7)
                    out.append(current);
                current.clear();
            }
            continue;
        }
        // After a complete message, another data byte starts a new one from running status; with
        // no running status it is dropped.
        if (current.isEmpty()) {
            if (!running)
                continue; // data without status
            current = QByteArray(1, char(running));
            need = dataLength(running);
        }
        current.append(c);
        if (current.size() == need + 1) {
            out.append(current);
            current.clear();
        }
    }
    return out;
}

struct Reader
{
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<QByteArray> queue;
    bool portGone = false;
};

// Shared by the driver table, its own callback thread and any caller that found it, so it stays
// valid after removal from the table until all of them let go.
struct Port
{
    quintptr id = 0;
    QString name;
    LPVM_MIDI_DATA_CB callback = nullptr;
    VM_DWORD_PTR instance = 0;
    int maxSysex = 65535;
    int seqPort = -1; // the ALSA sequencer port of the same name, if any

    std::mutex mutex;
    std::condition_variable cv;
    // An empty QByteArray in this queue is the shutdown notice.
    std::deque<QByteArray> inbound;
    bool closing = false;       // no more commands accepted
    bool stopThread = false;
    // Weak, so a destroyed client drops out of delivery without unregistering; expired entries are
    // skipped when locked.
    std::vector<std::weak_ptr<Reader>> readers;
    std::thread thread;

    // A command from another program, for the callback thread.
    bool deliver(const QList<QByteArray> &messages)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            // Refused after closing, so nothing follows the empty shutdown command to the
            // callback.
            if (closing)
                return false;
            for (const QByteArray &m : messages)
                inbound.push_back(m);
        }
        cv.notify_all();
        return true;
    }

    void run()
    {
        for (;;) {
            QByteArray command;
            {
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait(lock, [&] { return !inbound.empty() || stopThread; });
                // The thread ends only with an empty queue, so the final empty command is always
                // handed to the callback first.
                if (inbound.empty())
                    return;
                command = inbound.front();
                inbound.pop_front();
            }
            const auto handle = reinterpret_cast<LPVM_MIDI_PORT>(id);
            // The callback runs without the port mutex held, so it may itself call
            // virtualMIDIPause, virtualMIDISendData or virtualMIDIShutdown on this port.
            if (command.isEmpty())
                callback(handle, nullptr, 0, instance);
            else
                callback(handle, reinterpret_cast<const unsigned char *>(command.constData()),
                         VM_DWORD(command.size()), instance);
        }
    }
};

// The client owns its Reader, while the port is held weakly so an attached client never keeps a
// closed port alive.
struct VirtualMidiClient::Private
{
    std::shared_ptr<Reader> reader;
    std::weak_ptr<Port> port;
};

namespace {

struct Driver
{
    std::mutex mutex;
    QMap<quintptr, std::shared_ptr<Port>> ports;
    // Ids only grow, so a closed port's handle is not found again, and starting at 0x1000 no
    // handle is null.
    quintptr nextId = 0x1000;
    VM_DWORD failCreate = 0;
    QHash<QString, VM_DWORD> failShutdown;

    // Returns a shared copy, so the port stays usable for the caller even if another thread closes
    // it meanwhile; an unknown handle gives null.
    std::shared_ptr<Port> find(LPVM_MIDI_PORT handle)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return ports.value(reinterpret_cast<quintptr>(handle));
    }
    std::shared_ptr<Port> findByName(const QString &name)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto &p : ports)
            if (p->name == name)
                return p;
        return nullptr;
    }
};

Driver &driver()
{
    static Driver d;
    return d;
}

// Takes the port out of the table and stops its thread after one empty
// command; waits for the thread unless asked not to (or called on it).
void closePort(const std::shared_ptr<Port> &port, bool wait)
{
    VirtualMidiAlsa::withdraw(port->seqPort);
    {
        std::lock_guard<std::mutex> lock(driver().mutex);
        driver().ports.remove(port->id);
    }
    std::vector<std::weak_ptr<Reader>> readers;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        port->closing = true;
        // Pending commands are discarded; the callback sees only the empty shutdown command.
        port->inbound.clear();
        port->inbound.push_back(QByteArray());
        port->stopThread = true;
        readers.swap(port->readers);
    }
    port->cv.notify_all();
    for (const auto &w : readers) {
        if (auto r = w.lock()) {
            std::lock_guard<std::mutex> lock(r->mutex);
            r->portGone = true;
            r->cv.notify_all();
        }
    }
    // A thread cannot join itself, so a call from the callback thread detaches; the detached
    // thread holds its own shared_ptr to the port.
    if (port->thread.get_id() == std::this_thread::get_id() || !wait)
        port->thread.detach();
    else if (port->thread.joinable())
        port->thread.join();
}

} // namespace

void virtualMIDILogging(VM_DWORD) {}

LPVM_MIDI_PORT virtualMIDICreatePortEx2(const char16_t *portName, LPVM_MIDI_DATA_CB callback,
                                        VM_DWORD_PTR instance, VM_DWORD maxSysexLength, VM_DWORD)
{
    const QString name = portName ? QString::fromUtf16(portName) : QString();
    if (name.isEmpty() || name.size() > VM_MAX_NAME_LENGTH || !callback) {
        t_lastError = VM_ERROR_INVALID_PARAMETER;
        return nullptr;
    }
    auto port = std::make_shared<Port>();
    {
        std::lock_guard<std::mutex> lock(driver().mutex);
        if (driver().failCreate) {
            t_lastError = driver().failCreate;
            driver().failCreate = 0;
            return nullptr;
        }
        // The name check and the insert happen under one lock, so two threads creating the same
        // name cannot both succeed.
        for (const auto &p : driver().ports) {
            if (p->name == name) {
                t_lastError = VM_ERROR_ALREADY_EXISTS;
                return nullptr;
            }
        }
        port->id = driver().nextId++;
        port->name = name;
        port->callback = callback;
        port->instance = instance;
        // Example: a maxSysexLength of 0 gives 0, so every sysex is dropped, since even F0 F7 is 2
        // bytes.
        port->maxSysex = int(qMin<VM_DWORD>(maxSysexLength, 65535));
        driver().ports.insert(port->id, port);
    }
    // The thread keeps its port alive: a closed port's thread may still be
    // finishing its last callback.
    port->thread = std::thread([port] { port->run(); });
    // Captured weakly so the function the sequencer keeps does not hold a closed port alive; its
    // messages go through deliver like a client's.
    std::weak_ptr<Port> weak = port;
    port->seqPort = VirtualMidiAlsa::publish(name, [weak](const QByteArray &bytes) {
        if (auto p = weak.lock())
            p->deliver(virtualMidiSplitMessages(bytes, p->maxSysex));
    });
    t_lastError = 0;
    return reinterpret_cast<LPVM_MIDI_PORT>(port->id);
}

bool virtualMIDISendData(LPVM_MIDI_PORT handle, const unsigned char *bytes, VM_DWORD length)
{
    auto port = driver().find(handle);
    if (!port) {
        t_lastError = VM_ERROR_INVALID_HANDLE;
        return false;
    }
    if (!bytes || length == 0 || length > 65535) {
        t_lastError = VM_ERROR_INVALID_PARAMETER;
        return false;
    }
    const QList<QByteArray> messages =
        virtualMidiSplitMessages(QByteArray(reinterpret_cast<const char *>(bytes), int(length)), port->maxSysex);
    // Readers are collected under the port lock and filled afterwards, one reader lock at a time,
    // so the two kinds of lock are never held together.
    std::vector<std::shared_ptr<Reader>> readers;
    {
        std::lock_guard<std::mutex> lock(port->mutex);
        if (port->closing) {
            t_lastError = VM_ERROR_PIPE_NOT_CONNECTED;
            return false;
        }
        for (const auto &w : port->readers)
            if (auto r = w.lock())
                readers.push_back(r);
    }
    for (const auto &r : readers) {
        std::lock_guard<std::mutex> lock(r->mutex);
        for (const QByteArray &m : messages)
            r->queue.push_back(m);
        r->cv.notify_all();
    }
    VirtualMidiAlsa::send(port->seqPort, messages);
    t_lastError = 0;
    return true;
}

bool virtualMIDIShutdown(LPVM_MIDI_PORT handle)
{
    auto port = driver().find(handle);
    if (!port) {
        t_lastError = VM_ERROR_INVALID_HANDLE;
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(driver().mutex);
        auto it = driver().failShutdown.find(port->name);
        if (it != driver().failShutdown.end()) {
            t_lastError = it.value();
            driver().failShutdown.erase(it);
            return false;
        }
    }
    closePort(port, true);
    t_lastError = 0;
    return true;
}

// Like virtualMIDIShutdown without the test failure, the error value or the wait: the thread is
// detached and may still be running on return.
void virtualMIDIClosePort(LPVM_MIDI_PORT handle)
{
    if (auto port = driver().find(handle))
        closePort(port, false);
}

const char16_t *virtualMIDIGetVersion(VM_DWORD *major, VM_DWORD *minor, VM_DWORD *release, VM_DWORD *build)
{
    if (major) *major = 1;
    if (minor) *minor = 0;
    if (release) *release = 0;
    if (build) *build = 0;
    return u"1.0.0.0";
}

const char16_t *virtualMIDIGetDriverVersion(VM_DWORD *major, VM_DWORD *minor, VM_DWORD *release,
                                            VM_DWORD *build)
{
    return virtualMIDIGetVersion(major, minor, release, build);
}

VM_DWORD virtualMIDIGetLastError()
{
    return t_lastError;
}

// deliver also notifies this cv, but the predicate sends the wait back to sleep. Returns true
// after the full time, false when the port closes or the handle is unknown, with no last error
// set.
bool virtualMIDIPause(LPVM_MIDI_PORT handle, VM_DWORD ms)
{
    auto port = driver().find(handle);
    if (!port)
        return false;
    std::unique_lock<std::mutex> lock(port->mutex);
    return !port->cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return port->closing; });
}

namespace VirtualMidiControl {
void failNextCreate(VM_DWORD reason)
{
    std::lock_guard<std::mutex> lock(driver().mutex);
    driver().failCreate = reason;
}
void failNextShutdown(const QString &name, VM_DWORD reason)
{
    std::lock_guard<std::mutex> lock(driver().mutex);
    driver().failShutdown.insert(name, reason);
}
void setSystemBackendEnabled(bool enabled)
{
    VirtualMidiAlsa::setEnabled(enabled);
}
int portCount()
{
    std::lock_guard<std::mutex> lock(driver().mutex);
    return driver().ports.size();
}
} // namespace VirtualMidiControl

VirtualMidiClient::VirtualMidiClient() : d(std::make_shared<Private>()) {}

VirtualMidiClient::~VirtualMidiClient() = default;

// A port found but already closing yields null, and the new client is discarded without being
// registered.
std::unique_ptr<VirtualMidiClient> VirtualMidiClient::attach(const QString &portName)
{
    auto port = driver().findByName(portName);
    if (!port)
        return nullptr;
    std::unique_ptr<VirtualMidiClient> client(new VirtualMidiClient);
    client->d->reader = std::make_shared<Reader>();
    client->d->port = port;
    std::lock_guard<std::mutex> lock(port->mutex);
    if (port->closing)
        return nullptr;
    port->readers.push_back(client->d->reader);
    return client;
}

bool VirtualMidiClient::sendIntoPort(const QByteArray &bytes)
{
    auto port = d->port.lock();
    if (!port)
        return false;
    const QList<QByteArray> messages = virtualMidiSplitMessages(bytes, port->maxSysex);
    return !messages.isEmpty() && port->deliver(messages);
}

QByteArray VirtualMidiClient::receive(int timeoutMs)
{
    Reader &r = *d->reader;
    std::unique_lock<std::mutex> lock(r.mutex);
    // Messages queued before the port closed are still returned; once portGone is set and the
    // queue is empty, the call returns at once with an empty result.
    r.cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !r.queue.empty() || r.portGone; });
    if (r.queue.empty())
        return QByteArray();
    QByteArray m = r.queue.front();
    r.queue.pop_front();
    return m;
}

int VirtualMidiClient::pending() const
{
    std::lock_guard<std::mutex> lock(d->reader->mutex);
    return int(d->reader->queue.size());
}
