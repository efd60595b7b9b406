#pragma once

// MIDI ports in the shape of the Windows multimedia calls the program was
// written against: the same function names, argument order, result codes and
// callback form. Ports come from one device table (midiregistry.h) that two
// back ends fill: the in-process registry that tests drive, and, where
// /dev/snd/seq opens, the ALSA sequencer's ports.
//
// Guarantees the callers rely on:
// - indexes are dense (0..n-1) per direction and shift when a port leaves;
// - input callbacks run on one thread of the layer's own (not a Qt thread), in
//   order per port, and never after midiInClose has returned; MIM_CLOSE is
//   delivered synchronously on the closing thread;
// - a stale or unknown handle gives MMSYSERR_INVALHANDLE, never a crash;
// - a failed open leaves the caller's handle variable untouched;
// - output calls may come from several threads at once.

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

typedef std::uint32_t MMRESULT;
typedef std::uint32_t UINT;
typedef std::uint32_t DWORD;
typedef std::uintptr_t DWORD_PTR;

struct HMIDIIN__;
struct HMIDIOUT__;
typedef HMIDIIN__ *HMIDIIN;
typedef HMIDIOUT__ *HMIDIOUT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_NOTENABLED = 3;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_NODRIVER = 6;
constexpr MMRESULT MMSYSERR_NOMEM = 7;
constexpr MMRESULT MMSYSERR_NOTSUPPORTED = 8;
constexpr MMRESULT MMSYSERR_INVALFLAG = 10;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT MIDIERR_UNPREPARED = 64;
constexpr MMRESULT MIDIERR_STILLPLAYING = 65;

constexpr UINT MIM_OPEN = 0x3C1;
constexpr UINT MIM_CLOSE = 0x3C2;
constexpr UINT MIM_DATA = 0x3C3;

constexpr DWORD CALLBACK_NULL = 0x00000;
constexpr DWORD CALLBACK_FUNCTION = 0x30000;

constexpr DWORD MHDR_DONE = 0x1;
constexpr DWORD MHDR_PREPARED = 0x2;

constexpr int MAXPNAMELEN = 32;

struct MIDIINCAPSW
{
    wchar_t szPname[MAXPNAMELEN];
};

struct MIDIOUTCAPSW
{
    wchar_t szPname[MAXPNAMELEN];
};

struct MIDIHDR
{
    char *lpData = nullptr;
    DWORD dwBufferLength = 0;
    DWORD dwBytesRecorded = 0;
    DWORD_PTR dwUser = 0;
    DWORD dwFlags = 0;
};

typedef void (*MIDIINPROC)(HMIDIIN handle, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);

UINT midiInGetNumDevs();
MMRESULT midiInGetDevCapsW(UINT deviceId, MIDIINCAPSW *caps, UINT size);
MMRESULT midiInOpen(HMIDIIN *handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiInStart(HMIDIIN handle);
MMRESULT midiInStop(HMIDIIN handle);
MMRESULT midiInClose(HMIDIIN handle);

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCapsW(UINT deviceId, MIDIOUTCAPSW *caps, UINT size);
MMRESULT midiOutOpen(HMIDIOUT *handle, UINT deviceId, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT midiOutClose(HMIDIOUT handle);
MMRESULT midiOutShortMsg(HMIDIOUT handle, DWORD message);
MMRESULT midiOutReset(HMIDIOUT handle);
MMRESULT midiOutPrepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size);
MMRESULT midiOutUnprepareHeader(HMIDIOUT handle, MIDIHDR *header, UINT size);
MMRESULT midiOutLongMsg(HMIDIOUT handle, MIDIHDR *header, UINT size);

// Device-change notifications, in place of RegisterDeviceNotificationW and
// WM_DEVICECHANGE.
constexpr int DBT_DEVICEARRIVAL = 0x8000;
constexpr int DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr int DBT_DEVTYP_VOLUME = 2;
constexpr int DBT_DEVTYP_DEVICEINTERFACE = 5;

// The nine device interface classes the program watches, in registration order.
enum DeviceInterfaceClass {
    GUID_DEVINTERFACE_VOLUME,
    GUID_DEVINTERFACE_USB_DEVICE,
    GUID_DEVINTERFACE_DISK,
    GUID_DEVINTERFACE_HID,
    GUID_NDIS_LAN_CLASS,
    GUID_DEVINTERFACE_COMPORT,
    GUID_DEVINTERFACE_SERENUM_BUS_ENUMERATOR,
    GUID_DEVINTERFACE_PARALLEL,
    GUID_DEVINTERFACE_PARCLASS,
    DeviceInterfaceClassCount
};

struct DeviceChange
{
    int event = DBT_DEVICEARRIVAL;       // DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE
    int deviceType = DBT_DEVTYP_DEVICEINTERFACE;
    DWORD volumeFlags = 0;               // volumes only
    QString name;                        // device interfaces only
    int interfaceClass = GUID_DEVINTERFACE_USB_DEVICE;
};

typedef void *HDEVNOTIFY;

// Registers the window for one interface class; null when refused. The
// returned handle needs no release.
HDEVNOTIFY RegisterDeviceNotificationW(QObject *window, int interfaceClass);

// Delivers each notification of a class some live window registered for to
// handler, queued on the thread of context (the window's thread, as the
// window's message loop would). Stops when context is destroyed.
void setDeviceChangeHandler(QObject *context, std::function<void(const DeviceChange &)> handler);
