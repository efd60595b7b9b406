#pragma once

// Virtual MIDI ports with the virtual MIDI driver library's call shapes: the
// same names, argument order and results. Ports live in this process; other
// programs are played by VirtualMidiClient.
//
// Guarantees the callers rely on:
// - port names are unique; a second port of a used name is refused with
//   VM_ERROR_ALREADY_EXISTS in virtualMIDIGetLastError();
// - every port has a callback thread of its own, so one port's pause does not
//   stall another; commands sent into a port reach its callback in order;
// - virtualMIDIShutdown delivers one empty command, cuts a pause in progress
//   short (virtualMIDIPause), joins the callback thread and returns only then:
//   nothing calls back about the port afterwards;
// - a stale or unknown handle makes calls fail, never crash.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

typedef std::uint32_t VM_DWORD;
typedef std::uintptr_t VM_DWORD_PTR;

struct _VM_MIDI_PORT;
typedef _VM_MIDI_PORT *LPVM_MIDI_PORT;

// Called on the port's own thread for every command another program sends into
// the port; bytes null and length 0 when the port was shut down.
typedef void (*LPVM_MIDI_DATA_CB)(LPVM_MIDI_PORT port, const unsigned char *bytes, VM_DWORD length,
                                  VM_DWORD_PTR instance);

constexpr VM_DWORD VM_ERROR_INVALID_HANDLE = 6;
constexpr VM_DWORD VM_ERROR_INVALID_PARAMETER = 87;
constexpr VM_DWORD VM_ERROR_ALREADY_EXISTS = 183;
constexpr VM_DWORD VM_ERROR_PIPE_NOT_CONNECTED = 233;

constexpr int VM_MAX_NAME_LENGTH = 255;

void virtualMIDILogging(VM_DWORD mask);
LPVM_MIDI_PORT virtualMIDICreatePortEx2(const char16_t *portName, LPVM_MIDI_DATA_CB callback,
                                        VM_DWORD_PTR instance, VM_DWORD maxSysexLength, VM_DWORD flags);
bool virtualMIDISendData(LPVM_MIDI_PORT port, const unsigned char *bytes, VM_DWORD length);
bool virtualMIDIShutdown(LPVM_MIDI_PORT port);
void virtualMIDIClosePort(LPVM_MIDI_PORT port);
const char16_t *virtualMIDIGetVersion(VM_DWORD *major, VM_DWORD *minor, VM_DWORD *release, VM_DWORD *build);
const char16_t *virtualMIDIGetDriverVersion(VM_DWORD *major, VM_DWORD *minor, VM_DWORD *release,
                                            VM_DWORD *build);

// Reason of the calling thread's last failed call (thread-local, set only by
// this layer, so nothing in between overwrites it).
VM_DWORD virtualMIDIGetLastError();

// Sleeps up to ms milliseconds on a port's callback thread; returns false early
// when the port is being shut down.
bool virtualMIDIPause(LPVM_MIDI_PORT port, VM_DWORD ms);

// Splits a byte stream into complete messages (running status expanded, system
// exclusive kept whole up to maxSysex bytes, real-time bytes on their own);
// an incomplete tail is dropped.
QList<QByteArray> virtualMidiSplitMessages(const QByteArray &stream, int maxSysex = 65535);

// Test controls.
namespace VirtualMidiControl {
// Refuses the next port creation with this reason (0 = none).
void failNextCreate(VM_DWORD reason);
// Makes virtualMIDIShutdown of this port fail once with this reason.
void failNextShutdown(const QString &name, VM_DWORD reason);
// Whether new ports are also published on the ALSA sequencer (on by default
// where it opens); tests turn it off to stay within the process.
void setSystemBackendEnabled(bool enabled);
int portCount();
}

// Another program on the machine using a port by name: it sends commands into
// the port (the port's callback sees them) and reads what the port sends out.
class VirtualMidiClient
{
public:
    ~VirtualMidiClient();
    // Null when no open port has that name.
    static std::unique_ptr<VirtualMidiClient> attach(const QString &portName);

    // False when the port is gone or the bytes hold no complete message.
    bool sendIntoPort(const QByteArray &bytes);
    // Next message the port sent out, waiting at most timeoutMs; empty on timeout.
    QByteArray receive(int timeoutMs);
    int pending() const;

    struct Private;

private:
    VirtualMidiClient();
    std::shared_ptr<Private> d;
};
