#pragma once

// The device table behind winmm.h, and the control surface that tests and the
// ALSA back end use to play the outside world: ports come and go, inputs
// receive messages (delivered on the layer's callback thread), outputs record
// what they were sent.

#include "platform/winmm/winmm.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <thread>

struct MidiPortOptions
{
    bool silent = false; // no arrival/removal notification
    // Where an output's bytes go besides the log (the ALSA back end).
    std::function<void(const QByteArray &)> sink;
};

class MidiRegistry
{
public:
    static MidiRegistry *instance();

    // Chooses before the first MIDI call whether the system's ports (the ALSA
    // sequencer, where /dev/snd/seq opens) join the table. On by default; tests
    // turn it off so that only the ports they add exist.
    static void setSystemBackendEnabled(bool enabled);
    // True once the ALSA sequencer was opened.
    bool systemBackendActive() const;

    using PortOptions = MidiPortOptions;
    using PortId = quint64;

    PortId addInput(const QString &name, const PortOptions &options = PortOptions());
    PortId addOutput(const QString &name, const PortOptions &options = PortOptions());
    // The port leaves: indexes shift, its open input handles go quiet, sends to
    // its open output handles fail with MMSYSERR_NODRIVER.
    void remove(PortId id, bool silent = false);
    void removeAll(bool silent = true);

    void setCapsError(PortId id, MMRESULT code);
    void setOpenError(PortId id, MMRESULT code);
    void setCloseError(PortId id, MMRESULT code);
    // Makes RegisterDeviceNotificationW refuse one interface class.
    void setRegistrationFailure(int interfaceClass, bool fail);

    // Input data, delivered as MIM_DATA to every started handle of the port on
    // the callback thread. Returns the number of handles it was queued for.
    int inject(PortId id, DWORD message);
    // A byte stream split into short messages (running status understood,
    // system exclusive and real-time bytes skipped). Returns the messages queued.
    int injectBytes(PortId id, const QByteArray &bytes);
    // What an output port receives is fed into an input port, always through
    // the callback thread. An invalid input id removes the cable.
    void cable(PortId outputId, PortId inputId);

    struct Sent
    {
        enum Kind { Short, Long, Reset };
        Kind kind = Short;
        std::int64_t monotonicNs = 0;
        DWORD message = 0;  // Short
        QByteArray bytes;   // Long
    };
    QVector<Sent> sent(PortId id) const;
    void clearSent(PortId id);
    // Open handles on a port (inputs and outputs).
    int openHandles(PortId id) const;

    // Notifications as the system raises them.
    void raiseInterfaceChange(bool arrival, const QString &name,
                              int interfaceClass = GUID_DEVINTERFACE_USB_DEVICE);
    void volumeArrival(DWORD flags, bool arrival = true);

    // The callback thread, for tests that check where callbacks run.
    std::thread::id callbackThreadId() const;
    // Waits until every queued input message was delivered.
    void drain();

    static std::int64_t monotonicNs();

    // The table itself (winmm.cpp).
    struct Private;

private:
    MidiRegistry();
    Private *d;
    friend struct WinmmAccess;
};
