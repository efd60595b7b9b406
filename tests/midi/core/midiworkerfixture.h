#pragma once

// Shared set-up of the tests that drive MIDIWorker over the in-process device
// registry.
#include "midi/core/mididevice.h"
#include "midi/core/midiworker.h"
#include "platform/winmm/midiregistry.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace MidiWorkerFixture {

// The registry alone (no system back end), with the program's settings names.
inline MidiRegistry *prepareRegistry()
{
    MidiRegistry::setSystemBackendEnabled(false);
    QCoreApplication::setOrganizationName("Velmora");
    QCoreApplication::setApplicationName("LumaretAssist");
    qRegisterMetaType<MIDIDeviceInfo>();
    return MidiRegistry::instance();
}

// Runs fn on the worker thread and waits.
template <class F>
void onWorker(MIDIWorker *w, F fn)
{
    QMetaObject::invokeMethod(w, fn, Qt::BlockingQueuedConnection);
}

} // namespace MidiWorkerFixture
