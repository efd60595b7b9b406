/*
 * The multimedia MIDI calls are served from an in-memory port table guarded by one mutex, with
 * input delivered on a single detached worker thread. Each C-style call first passes through
 * WinmmAccess::d(), which may start the ALSA back end on first use. Ports are then found by dense
 * index in arrival order, and handles by opaque number. Injected, parsed or cabled input is queued
 * per started handle, and the worker pops one entry at a time, unlocking around the callback.
 * Output calls log each event, forward short messages over a cable and pass bytes to the port's
 * sink outside the lock. Device notifications use a second mutex.
 */
#include "platform/winmm/midiregistry.h"
#include "platform/winmm/alsaseq.h"

#include <QFile>
#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Read only once, inside the call_once in WinmmAccess::d, so changing it after the first winmm
// call has no effect; atomic because the setter may run on any thread.
std::atomic<bool> s_systemBackendEnabled{true};

// One table entry; it stays in the map after removal (present false), so its id is never reused
// and its sent log can still be read.
struct Port
{
    // Ids start at 1, so 0 means "no port" here and in cableTo.
    MidiRegistry::PortId id = 0;
    bool input = true;
    QString name;
    MMRESULT capsError = MMSYSERR_NOERROR;
    MMRESULT openError = MMSYSERR_NOERROR;
    MMRESULT closeError = MMSYSERR_NOERROR;
    // False after remove(); such a port has no index, but handles still find it and get NODRIVER
    // or stay stopped.
    bool present = true;
    // Receives the bytes of Short and Long sends, called outside the lock; cleared on removal.
    std::function<void(const QByteArray &)> sink;
    // Output ports only: the input port that Short messages are also queued to, checked at every
    // send; 0 for none.
    MidiRegistry::PortId cableTo = 0;
    // Grows by one entry per send, Reset included, until clearSent.
    QVector<MidiRegistry::Sent> sent;
};

// One open midiIn or midiOut handle, keyed by its number in Private::handles.
struct Handle
{
    MidiRegistry::PortId port = 0;
    bool input = true;
    // Null for CALLBACK_NULL inputs and for every output handle.
    MIDIINPROC callback = nullptr;
    DWORD_PTR instance = 0;
    // Only inputs use it; queueInput and run skip handles that are not started.
    bool started = false;
};

// One pending callback; it holds the handle number rather than a pointer, so run looks it up again
// and skips handles that were closed or stopped meanwhile.
struct Queued
{
    std::uintptr_t handle;
    UINT msg;
    DWORD param;
};

// Bytes of a short message, by its status.
int shortMessageLength(unsigned status)
{
    // Counts the status byte itself: 0x90 (note on) gives 3, 0xC5 (program change) 2, 0xF2 3, and
    // 0xF6, 0xF8 or any data byte below 0x80 give 1.
    if (status >= 0x80 && status < 0xC0)
        return 3;
    if (status >= 0xC0 && status < 0xE0)
        return 2;
    if (status >= 0xE0 && status < 0xF0)
        return 3;
    if (status == 0xF1 || status == 0xF3)
        return 2;
    if (status == 0xF2)
        return 3;
    return 1;
}

} // namespace

// The mutex field guards ports, order, handles, queue, busy and alsaActive; notifyMutex guards
// failClass, registrations and handlers, so notification work never takes the MIDI lock.
struct MidiRegistry::Private
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    // Entries are never erased, which is what lets sent() and handles keep working after a port
    // leaves.
    std::map<PortId, Port> ports;
    // A port's index is its position among same-direction entries here, so erasing one moves every
    // later port of that direction down by one.
    std::vector<PortId> order; // present ports in arrival order
    std::map<std::uintptr_t, Handle> handles;
    // Each open takes the next number and numbers are not handed out again, so a closed handle
    // stays unknown and gives MMSYSERR_INVALHANDLE.
    std::uintptr_t nextHandle = 0x1000;
    PortId nextPort = 1;
    // A single FIFO for all handles; having one consumer is what keeps delivery in order per port.
    std::deque<Queued> queue;
    // The handle whose callback is running outside the lock, 0 when none; midiInClose and drain
    // wait on it.
    std::uintptr_t busy = 0;
    std::thread thread;
    // Kept so midiInClose can tell it is being called from inside a callback.
    std::thread::id threadId;
    bool alsaActive = false;

    std::mutex notifyMutex;
    bool failClass[DeviceInterfaceClassCount] = {};
    // Entries are never removed; the returned HDEVNOTIFY is the count after appending. A destroyed
    // window's QPointer turns null, so it no longer counts as registered.
    std::vector<std::pair<QPointer<QObject>, int>> registrations;
    std::vector<std::pair<QPointer<QObject>, std::function<void(const DeviceChange &)>>> handlers;

    // The port at a dense index of one direction; null when out of range.
    Port *portAt(bool input, UINT index)
    {
        UINT i = 0;
        for (PortId id : order) {
            Port &p = ports[id];
            if (p.input != input)
                continue;
            if (i == index)
                return &p;
            ++i;
        }
        return nullptr;
    }
    UINT count(bool input) const
    {
        UINT n = 0;
        for (PortId id : order)
            n += ports.at(id).input == input ? 1 : 0;
        return n;
    }
    // Also returns removed ports; callers check present where it matters.
    Port *port(PortId id)
    {
        auto it = ports.find(id);
        return it == ports.end() ? nullptr : &it->second;
    }
    // The direction check makes an output handle passed to a midiIn call, or the reverse, look
    // unknown.
    Handle *handle(std::uintptr_t h, bool input)
    {
        auto it = handles.find(h);
        if (it == handles.end() || it->second.input != input)
            return nullptr;
        return &it->second;
    }
    // Caller holds mutex. midiInOpen admits one handle per input port, so n is 0 or 1 here.
    int queueInput(PortId id, DWORD message)
    {
        int n = 0;
        for (auto &entry : handles) {
            if (entry.second.input && entry.second.port == id && entry.second.started) {
                queue.push_back({entry.first, MIM_DATA, message});
                ++n;
            }
        }
        // Only wake the worker when something was queued.
        if (n)
            wake.notify_all();
        return n;
    }

    // The worker's loop; it never returns and holds the lock except while a callback runs.
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return !queue.empty(); });
            const Queued q = queue.front();
            queue.pop_front();
            Handle *h = handle(q.handle, true);
            // A stale entry still counts as progress, so drain is woken to re-check the queue.
            if (!h || !h->started) {
                wake.notify_all();
                continue;
            }
            // Copied before unlocking because midiInClose may erase the record while the callback
            // runs.
            const MIDIINPROC callback = h->callback;
            const DWORD_PTR instance = h->instance;
            // Set while still locked, so a closer that sees busy == 0 knows no callback for its
            // handle is in flight.
            busy = q.handle;
            // Unlocked so the callback can call winmm functions, including midiInClose on itself,
            // without deadlocking.
            lock.unlock();
            if (callback)
                callback(reinterpret_cast<HMIDIIN>(q.handle), q.msg, instance, q.param, 0);
            lock.lock();
            // Cleared and broadcast so midiInClose and drain can re-check their conditions.
            busy = 0;
            wake.notify_all();
        }
    }
};

// Access for the C-style functions below.
struct WinmmAccess
{
    // Only the C-style calls pass through here; MidiRegistry's own methods use d directly, so a
    // test that only adds ports starts no back end until its first winmm call. Concurrent first
    // callers block until startAlsaSequencer returns, and it may add ports through the registry,
    // which is possible because no lock is held here.
    static MidiRegistry::Private *d()
    {
        MidiRegistry *registry = MidiRegistry::instance();
        static std::once_flag backend;
        std::call_once(backend, [registry] {
            if (s_systemBackendEnabled.load() && QFile::exists(QStringLiteral("/dev/snd/seq")))
                registry->d->alsaActive = startAlsaSequencer(registry);
        });
        return registry->d;
    }
};

// Starts the single delivery thread as soon as the table exists.
MidiRegistry::MidiRegistry()
    : d(new Private)
{
    d->thread = std::thread([this] { d->run(); });
    // Taken before detach, after which get_id would no longer name the thread.
    d->threadId = d->thread.get_id();
    // The table lives until the process ends, and its thread with it.
    d->thread.detach();
}

// A function-local static, initialised once even under concurrent first calls, and never deleted.
MidiRegistry *MidiRegistry::instance()
{
    static MidiRegistry *registry = new MidiRegistry;
    return registry;
}

// Takes effect only if set before the first winmm call triggers the call_once in WinmmAccess::d.
void MidiRegistry::setSystemBackendEnabled(bool enabled)
{
    s_systemBackendEnabled = enabled;
}

bool MidiRegistry::systemBackendActive() const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->alsaActive;
}

// Steady clock, so sent() timestamps are comparable but not wall time.
std::int64_t MidiRegistry::monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The new port gets the highest index in its direction. The arrival notification is raised after
// the table lock is released and carries the default interface class.
static MidiRegistry::PortId addPort(MidiRegistry *registry, MidiRegistry::Private *d, bool input,
                                    const QString &name, const MidiRegistry::PortOptions &options)
{
    MidiRegistry::PortId id;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        id = d->nextPort++;
        Port &p = d->ports[id];
        p.id = id;
        p.input = input;
        p.name = name;
        p.sink = options.sink;
        d->order.push_back(id);
    }
    if (!options.silent)
        registry->raiseInterfaceChange(true, name);
    return id;
}

MidiRegistry::PortId MidiRegistry::addInput(const QString &name, const PortOptions &options)
{
    return addPort(this, d, true, name, options);
}

MidiRegistry::PortId MidiRegistry::addOutput(const QString &name, const PortOptions &options)
{
    return addPort(this, d, false, name, options);
}

// Unknown or already removed ids return at once, so a second remove raises no second notification.
// Open handles stay in the table: inputs are stopped here, so queued messages for them are skipped
// by run, and outputs later fail with NODRIVER.
void MidiRegistry::remove(PortId id, bool silent)
{
    QString name;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        Port *p = d->port(id);
        if (!p || !p->present)
            return;
        p->present = false;
        // Releases the sink and whatever it captured even while output handles stay open.
        p->sink = nullptr;
        name = p->name;
        d->order.erase(std::remove(d->order.begin(), d->order.end(), id), d->order.end());
        for (auto &entry : d->handles) {
            // setStarted refuses to restart these, because present is now false.
            if (entry.second.port == id && entry.second.input)
                entry.second.started = false;
        }
    }
    if (!silent)
        raiseInterfaceChange(false, name);
}

// A snapshot, because remove takes the lock itself for each id; silent defaults to true here,
// unlike remove.
void MidiRegistry::removeAll(bool silent)
{
    std::vector<PortId> ids;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        ids = d->order;
    }
    for (PortId id : ids)
        remove(id, silent);
}

// These error setters also reach removed ports, and each injected code stays until it is set back
// to MMSYSERR_NOERROR.
void MidiRegistry::setCapsError(PortId id, MMRESULT code)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (Port *p = d->port(id))
        p->capsError = code;
}

void MidiRegistry::setOpenError(PortId id, MMRESULT code)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (Port *p = d->port(id))
        p->openError = code;
}

void MidiRegistry::setCloseError(PortId id, MMRESULT code)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (Port *p = d->port(id))
        p->closeError = code;
}

// Classes outside 0..DeviceInterfaceClassCount-1 are ignored.
void MidiRegistry::setRegistrationFailure(int interfaceClass, bool fail)
{
    std::lock_guard<std::mutex> lock(d->notifyMutex);
    if (interfaceClass >= 0 && interfaceClass < DeviceInterfaceClassCount)
        d->failClass[interfaceClass] = fail;
}

// Unknown, removed or output ports queue nothing and return 0.
int MidiRegistry::inject(PortId id, DWORD message)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    Port *p = d->port(id);
    if (!p || !p->present || !p->input)
        return 0;
    return d->queueInput(id, message);
}

// Parses with running status: 90 3C 40 3E 40 gives 0x00403C90, then 0x00403E90 from the running
// 0x90. A message counts only if inject queued it for a started handle; each is injected
// separately.
int MidiRegistry::injectBytes(PortId id, const QByteArray &bytes)
{
    int queued = 0;
    unsigned running = 0;
    bool inSysex = false;
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        const unsigned b = static_cast<unsigned char>(bytes[i]);
        // Real-time bytes leave running status in place.
        if (b >= 0xF8) { // real time: may sit anywhere, carries nothing here
            ++i;
            continue;
        }
        // A system exclusive start cancels running status.
        if (b == 0xF0) {
            inSysex = true;
            running = 0;
            ++i;
            continue;
        }
        if (inSysex) {
            if (b == 0xF7) {
                inSysex = false;
                ++i;
                continue;
            }
            if (!(b & 0x80)) {
                ++i;
                continue;
            }
            inSysex = false; // a status byte ends an unterminated exclusive
        }
        unsigned status;
        if (b & 0x80) {
            status = b;
            ++i;
            // System common statuses clear running status; one-byte ones such as 0xF6, or a stray
            // 0xF7, are sent as one-byte messages.
            running = status < 0xF0 ? status : 0;
        } else if (running) {
            status = running;
        } else {
            ++i; // data without a status
            continue;
        }
        const int need = shortMessageLength(status) - 1;
        // The unfinished tail is dropped, not kept for a later call.
        if (i + need > n)
            break; // incomplete tail
        DWORD message = status;
        bool complete = true;
        for (int k = 0; k < need; ++k) {
            const unsigned data = static_cast<unsigned char>(bytes[i + k]);
            if (data & 0x80) {
                complete = false;
                break;
            }
            message |= DWORD(data) << (8 * (k + 1));
        }
        // With 90 3C 80 3C 00, the 0x80 cuts the first message short. The loop skips the leftover
        // 3C and then reads 0x00003C80.
        if (!complete) { // the status byte that interrupted is read next
            while (i < n && !(static_cast<unsigned char>(bytes[i]) & 0x80))
                ++i;
            continue;
        }
        i += need;
        queued += inject(id, message) ? 1 : 0;
    }
    return queued;
}

// The input id is not checked here but at every send (exists, present, input); 0 removes the
// cable. Only Short messages cross it.
void MidiRegistry::cable(PortId outputId, PortId inputId)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (Port *p = d->port(outputId))
        p->cableTo = inputId;
}

// A copy; removed ports still answer, unknown ids give an empty log.
QVector<MidiRegistry::Sent> MidiRegistry::sent(PortId id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    auto it = d->ports.find(id);
    return it == d->ports.end() ? QVector<Sent>() : it->second.sent;
}

void MidiRegistry::clearSent(PortId id)
{
    std::lock_guard<std::mutex> lock(d->mutex);
    if (Port *p = d->port(id))
        p->sent.clear();
}

// Counts both directions; an output port may have several handles, an input port at most one.
int MidiRegistry::openHandles(PortId id) const
{
    std::lock_guard<std::mutex> lock(d->mutex);
    int n = 0;
    for (const auto &entry : d->handles)
        n += entry.second.port == id ? 1 : 0;
    return n;
}

// Returns early unless a live window registered for this class. Handlers are copied under
// notifyMutex and invoked outside it, each queued to its context's thread.
static void deliver(MidiRegistry::Private *d, const DeviceChange &change)
{
    std::vector<std::pair<QPointer<QObject>, std::function<void(const DeviceChange &)>>> handlers;
    {
        std::lock_guard<std::mutex> lock(d->notifyMutex);
        bool registered = false;
        for (const auto &r : d->registrations)
            registered = registered || (!r.first.isNull() && r.second == change.interfaceClass);
        if (!registered)
            return;
        handlers = d->handlers;
    }
    for (const auto &h : handlers) {
        if (h.first.isNull())
            continue;
        auto handler = h.second;
        // Queued even on the same thread, so a handler never runs inside raiseInterfaceChange or
        // remove.
        QMetaObject::invokeMethod(h.first.data(), [handler, change] { handler(change); }, Qt::QueuedConnection);
    }
}

void MidiRegistry::raiseInterfaceChange(bool arrival, const QString &name, int interfaceClass)
{
    DeviceChange change;
    change.event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    change.deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    change.name = name;
    change.interfaceClass = interfaceClass;
    deliver(d, change);
}

// Volume notifications always use the volume class, so they need a registration for
// GUID_DEVINTERFACE_VOLUME.
void MidiRegistry::volumeArrival(DWORD flags, bool arrival)
{
    DeviceChange change;
    change.event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    change.deviceType = DBT_DEVTYP_VOLUME;
    change.volumeFlags = flags;
    change.interfaceClass = GUID_DEVINTERFACE_VOLUME;
    deliver(d, change);
}

std::thread::id MidiRegistry::callbackThreadId() const
{
    return d->threadId;
}

// Waits until the queue is empty and no callback runs, including messages queued during the wait.
// From an input callback busy stays set, so this belongs on other threads.
void MidiRegistry::drain()
{
    std::unique_lock<std::mutex> lock(d->mutex);
    d->wake.wait(lock, [this] { return d->queue.empty() && d->busy == 0; });
}

// ---- the multimedia calls ----

static void copyName(wchar_t *target, const QString &name)
{
    // A 40-character name becomes 31 characters plus the terminator, which fits szPname.
    const QString cut = name.left(MAXPNAMELEN - 1);
    const int n = cut.toWCharArray(target);
    target[n] = 0;
}

// The first winmm call of the process may start the ALSA back end here before counting.
UINT midiInGetNumDevs()
{
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->count(true);
}

UINT midiOutGetNumDevs()
{
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->count(false);
}

// The size and pointer are checked before the device, so a null caps with a bad id gives
// MMSYSERR_INVALPARAM. Only szPname is filled.
static MMRESULT getCaps(bool input, UINT deviceId, wchar_t *name, UINT size, UINT expected)
{
    if (!name || size < expected)
        return MMSYSERR_INVALPARAM;
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    Port *p = d->portAt(input, deviceId);
    if (!p)
        return MMSYSERR_BADDEVICEID;
    if (p->capsError != MMSYSERR_NOERROR)
        return p->capsError;
    copyName(name, p->name);
    return MMSYSERR_NOERROR;
}

MMRESULT midiInGetDevCapsW(UINT deviceId, MIDIINCAPSW *caps, UINT size)
{
    return getCaps(true, deviceId, caps ? caps->szPname : nullptr, size, sizeof(MIDIINCAPSW));
}

MMRESULT midiOutGetDevCapsW(UINT deviceId, MIDIOUTCAPSW *caps, UINT size)
{
    return getCaps(false, deviceId, caps ? caps->szPname : nullptr, size, sizeof(MIDIOUTCAPSW));
}

// Checks run pointer, flags, callback, then device; *handle is written only on success. The handle
// starts stopped, so midiInStart is needed before data arrives, and MIM_OPEN is never sent.
MMRESULT midiInOpen(HMIDIIN *handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    if (flags != CALLBACK_FUNCTION && flags != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    if (flags == CALLBACK_FUNCTION && !callback)
        return MMSYSERR_INVALPARAM;
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    Port *p = d->portAt(true, deviceId);
    if (!p)
        return MMSYSERR_BADDEVICEID;
    if (p->openError != MMSYSERR_NOERROR)
        return p->openError;
    for (const auto &entry : d->handles) {
        if (entry.second.port == p->id) // an input port has one owner
            return MMSYSERR_ALLOCATED;
    }
    const std::uintptr_t h = d->nextHandle++;
    Handle &record = d->handles[h];
    record.port = p->id;
    record.input = true;
    // The callback arrives as DWORD_PTR and is kept only for CALLBACK_FUNCTION.
    record.callback = flags == CALLBACK_FUNCTION ? reinterpret_cast<MIDIINPROC>(callback) : nullptr;
    record.instance = instance;
    *handle = reinterpret_cast<HMIDIIN>(h);
    return MMSYSERR_NOERROR;
}

// Starting a handle whose port was removed leaves it stopped yet returns MMSYSERR_NOERROR.
// Stopping leaves queued entries, but run skips them, so they are lost.
static MMRESULT setStarted(HMIDIIN handle, bool started)
{
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    Handle *h = d->handle(reinterpret_cast<std::uintptr_t>(handle), true);
    if (!h)
        return MMSYSERR_INVALHANDLE;
    const Port *p = d->port(h->port);
    h->started = started && p && p->present;
    return MMSYSERR_NOERROR;
}

MMRESULT midiInStart(HMIDIIN handle)
{
    return setStarted(handle, true);
}

MMRESULT midiInStop(HMIDIIN handle)
{
    return setStarted(handle, false);
}

// An injected close error leaves the handle open and callable. Otherwise the record and its queued
// messages go, the caller waits out any running callback, and MIM_CLOSE follows on the calling
// thread after the lock is released.
MMRESULT midiInClose(HMIDIIN handle)
{
    MidiRegistry::Private *d = WinmmAccess::d();
    const auto h = reinterpret_cast<std::uintptr_t>(handle);
    MIDIINPROC callback;
    DWORD_PTR instance;
    {
        std::unique_lock<std::mutex> lock(d->mutex);
        Handle *record = d->handle(h, true);
        if (!record)
            return MMSYSERR_INVALHANDLE;
        // Ports are never erased, so this finds removed ports too and their close error still
        // applies.
        if (const Port *p = d->port(record->port)) {
            if (p->closeError != MMSYSERR_NOERROR)
                return p->closeError;
        }
        callback = record->callback;
        instance = record->instance;
        d->handles.erase(h);
        d->queue.erase(std::remove_if(d->queue.begin(), d->queue.end(),
                                      [h](const Queued &q) { return q.handle == h; }),
                       d->queue.end());
        // No callback for this handle may run once close returns; a close from
        // inside its own callback cannot wait for itself.
        if (std::this_thread::get_id() != d->threadId)
            d->wake.wait(lock, [d, h] { return d->busy != h; });
    }
    if (callback)
        callback(handle, MIM_CLOSE, instance, 0, 0);
    return MMSYSERR_NOERROR;
}

// Callback and instance are ignored and only CALLBACK_NULL is accepted. Any number of handles may
// share an output port, and removed ports have no index, so they give MMSYSERR_BADDEVICEID.
MMRESULT midiOutOpen(HMIDIOUT *handle, UINT deviceId, DWORD_PTR, DWORD_PTR, DWORD flags)
{
    if (!handle)
        return MMSYSERR_INVALPARAM;
    if (flags != CALLBACK_NULL)
        return MMSYSERR_INVALFLAG;
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    Port *p = d->portAt(false, deviceId);
    if (!p)
        return MMSYSERR_BADDEVICEID;
    if (p->openError != MMSYSERR_NOERROR)
        return p->openError;
    const std::uintptr_t h = d->nextHandle++;
    Handle &record = d->handles[h];
    record.port = p->id;
    record.input = false;
    *handle = reinterpret_cast<HMIDIOUT>(h);
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle)
{
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    const auto h = reinterpret_cast<std::uintptr_t>(handle);
    Handle *record = d->handle(h, false);
    if (!record)
        return MMSYSERR_INVALHANDLE;
    if (const Port *p = d->port(record->port)) {
        if (p->closeError != MMSYSERR_NOERROR)
            return p->closeError;
    }
    d->handles.erase(h);
    return MMSYSERR_NOERROR;
}

// Records one output event and passes its bytes on, outside the lock.
static MMRESULT emitOutput(HMIDIOUT handle, MidiRegistry::Sent sent)
{
    // Stamped under the lock, so each port's log is in time order even when several threads send
    // at once.
    MidiRegistry::Private *d = WinmmAccess::d();
    std::function<void(const QByteArray &)> sink;
    MidiRegistry::PortId cableTo = 0;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        Handle *record = d->handle(reinterpret_cast<std::uintptr_t>(handle), false);
        if (!record)
            return MMSYSERR_INVALHANDLE;
        Port *p = d->port(record->port);
        if (!p || !p->present)
            return MMSYSERR_NODRIVER;
        sent.monotonicNs = MidiRegistry::monotonicNs();
        // Reset is logged too, though it reaches neither a cable nor the sink.
        p->sent.push_back(sent);
        sink = p->sink;
        cableTo = p->cableTo;
        // Queued only to a started handle of the cabled input, so the message arrives on the
        // worker thread whatever thread sent it.
        if (cableTo && sent.kind == MidiRegistry::Sent::Short) {
            const Port *target = d->port(cableTo);
            if (target && target->present && target->input)
                d->queueInput(cableTo, sent.message);
        }
    }
    // Outside the lock, so a sink may block or call into the table.
    if (sink) {
        if (sent.kind == MidiRegistry::Sent::Short) {
            QByteArray bytes;
            // The status is the low byte: 0x00403C90 gives n = 3 and bytes 90 3C 40; a 0xC5
            // message sends two bytes.
            const int n = shortMessageLength(sent.message & 0xFF);
            for (int i = 0; i < n; ++i)
                bytes.append(char((sent.message >> (8 * i)) & 0xFF));
            sink(bytes);
        } else if (sent.kind == MidiRegistry::Sent::Long) {
            sink(sent.bytes);
        }
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message)
{
    MidiRegistry::Sent sent;
    sent.kind = MidiRegistry::Sent::Short;
    sent.message = message;
    return emitOutput(handle, sent);
}

MMRESULT midiOutReset(HMIDIOUT handle)
{
    MidiRegistry::Sent sent;
    sent.kind = MidiRegistry::Sent::Reset;
    return emitOutput(handle, sent);
}

// Null data with zero length is accepted. Only the handle's existence is checked, not whether its
// port is still present.
static MMRESULT checkHeader(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    if (!header || size < sizeof(MIDIHDR) || (!header->lpData && header->dwBufferLength))
        return MMSYSERR_INVALPARAM;
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->mutex);
    if (!d->handle(reinterpret_cast<std::uintptr_t>(handle), false))
        return MMSYSERR_INVALHANDLE;
    return MMSYSERR_NOERROR;
}

// Clears MHDR_DONE so a reused header reads as not yet sent.
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    const MMRESULT result = checkHeader(handle, header, size);
    if (result == MMSYSERR_NOERROR)
        header->dwFlags = (header->dwFlags & ~MHDR_DONE) | MHDR_PREPARED;
    return result;
}

MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    const MMRESULT result = checkHeader(handle, header, size);
    if (result == MMSYSERR_NOERROR)
        header->dwFlags &= ~MHDR_PREPARED;
    return result;
}

// Unprepared headers give MIDIERR_UNPREPARED; dwBytesRecorded is not read, and long messages never
// cross a cable. MHDR_DONE is set only when the send succeeded.
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR *header, UINT size)
{
    const MMRESULT result = checkHeader(handle, header, size);
    if (result != MMSYSERR_NOERROR)
        return result;
    if (!(header->dwFlags & MHDR_PREPARED))
        return MIDIERR_UNPREPARED;
    // The bytes are copied before the call returns, so the header is done at
    // once and may be reused for the next message.
    MidiRegistry::Sent sent;
    sent.kind = MidiRegistry::Sent::Long;
    sent.bytes = QByteArray(header->lpData, int(header->dwBufferLength));
    const MMRESULT sendResult = emitOutput(handle, sent);
    if (sendResult == MMSYSERR_NOERROR)
        header->dwFlags |= MHDR_DONE;
    return sendResult;
}

// Duplicates are kept; on success the result is a 1-based count and so never null.
HDEVNOTIFY RegisterDeviceNotificationW(QObject *window, int interfaceClass)
{
    if (!window || interfaceClass < 0 || interfaceClass >= DeviceInterfaceClassCount)
        return nullptr;
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->notifyMutex);
    if (d->failClass[interfaceClass])
        return nullptr;
    d->registrations.emplace_back(QPointer<QObject>(window), interfaceClass);
    return reinterpret_cast<HDEVNOTIFY>(d->registrations.size());
}

// Entries whose context was destroyed are pruned before appending; several handlers, even for one
// context, coexist and each receives every notification.
void setDeviceChangeHandler(QObject *context, std::function<void(const DeviceChange &)> handler)
{
    MidiRegistry::Private *d = WinmmAccess::d();
    std::lock_guard<std::mutex> lock(d->notifyMutex);
    d->handlers.erase(std::remove_if(d->handlers.begin(), d->handlers.end(),
                                     [](const auto &h) { return h.first.isNull(); }),
                      d->handlers.end());
    d->handlers.emplace_back(QPointer<QObject>(context), std::move(handler));
}
