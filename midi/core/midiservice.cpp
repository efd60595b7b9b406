/*
 * Holds the single process-wide MIDIService, which forwards calls to the worker's plug-ins and
 * passes the worker's signals back out. Calls run on the caller's thread and rely on the plug-ins'
 * own locks. The worker's signals cross from its thread through queued connections, so this
 * object's signals are emitted on the thread that created it. The service is created once and
 * never deleted.
 */
#include "midi/core/midiservice.h"
#include "midi/core/midicodec.h"
#include "midi/core/midiinput.h"
#include "midi/core/midioutput.h"
#include "midi/core/midiworker.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {
QMutex s_mutex;
std::atomic<MIDIService *> s_service{nullptr};
} // namespace

MIDIService::MIDIService(QObject *window)
    : m_window(window)
{
    // The worker opens the devices present now, before anything here listens:
    // those are not announced.
    m_worker = new MIDIWorker;
    // These types are registered so that MIDIDeviceInfo and MIDIKey can travel through queued
    // connections from the worker thread.
    qRegisterMetaType<MIDIDeviceInfo>("MIDIDeviceInfo");
    qRegisterMetaType<MIDIKey>("MIDIKey");
    connect(m_worker, &MIDIWorker::signal_deviceAdded, this, &MIDIService::onMidiDeviceAdded);
    connect(m_worker, &MIDIWorker::signal_deviceRemoved, this, &MIDIService::onMidiDeviceRemoved);
    // QOverload picks between the two valueChanged overloads, both on the worker and on this
    // class.
    connect(m_worker, QOverload<uint, MIDIKey, QVariant>::of(&MIDIWorker::signal_valueChanged), this,
            QOverload<uint, MIDIKey, QVariant>::of(&MIDIService::valueChanged));
    connect(m_worker, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIWorker::signal_valueChanged), this,
            QOverload<uint, uint, uint, uchar, uint>::of(&MIDIService::valueChanged));
    connect(m_worker, &MIDIWorker::signal_mtcChanged, this, &MIDIService::mtcChanged);
    if (window)
        m_worker->registerDeviceNotifications(window);
}

bool MIDIService::create(QObject *window)
{
    // The pointer is checked without the mutex for the common case, then again under it, so two
    // racing calls create only one service.
    if (s_service.load())
        return false;
    QMutexLocker lock(&s_mutex);
    if (s_service.load())
        return false;
    // Storing into the atomic publishes the fully built service to instance() callers on any
    // thread.
    s_service = new MIDIService(window);
    return true;
}

MIDIService *MIDIService::instance()
{
    return s_service.load();
}

QStringList MIDIService::inputs() const
{
    return m_worker->input()->inputs();
}

QStringList MIDIService::outputs() const
{
    return m_worker->output()->outputs();
}

uchar *MIDIService::buildShortMessage(uchar channel, uint cc, uchar value, uint ccType, uchar *out)
{
    const ShortMessage m = encodeShortMessage(ccType, cc, value, channel);
    out[0] = m.status;
    out[1] = m.data1;
    out[2] = m.data2;
    // out must hold at least four bytes, and the fourth is always set to zero.
    out[3] = 0;
    return out;
}

void MIDIService::sendToOutput(const QString &name, uint message)
{
    m_worker->output()->sendToUniqueName(name, message);
}

void MIDIService::sendMtc(const QString &name, qulonglong ms, int fps)
{
    m_worker->output()->sendMtcToName(name, ms, fps);
}

int MIDIService::inputCount() const
{
    return m_worker->input()->deviceCount();
}

int MIDIService::outputCount() const
{
    return m_worker->output()->deviceCount();
}

int MIDIService::consoleCount() const
{
    return m_worker->input()->consoleCount();
}

int MIDIService::mtcFrameRate() const
{
    return m_worker->input()->mtcFrameRate();
}

bool MIDIService::sendMessageAt(int position, uint channel, uint cc, uchar value, uint ccType)
{
    return m_worker->output()->sendMessageAt(position, channel, cc, value, ccType);
}

int MIDIService::sendMessageToName(const QString &name, uint channel, uint cc, uchar value, uint ccType)
{
    return m_worker->output()->sendMessageToName(name, channel, cc, value, ccType);
}

QStringList MIDIService::usableOutputNames() const
{
    return m_worker->output()->usableNames();
}

void MIDIService::requestRescan()
{
    // The worker lives on its own thread, so this emission is queued there and the rescan timer is
    // restarted on that thread.
    emit m_worker->RequestStartTimer();
}

uchar MIDIService::byteValue(int table, const QString &name) const
{
    return m_worker->byteValue(table, name);
}

void MIDIService::setByteValue(int table, const QString &name, uchar value)
{
    m_worker->setByteValue(table, name, value);
}

void MIDIService::onMidiDeviceAdded(MIDIDeviceInfo device)
{
    emit midiDeviceAdded(device);
}

// Only the device name arrives here, because the worker forwards device.name and not the full
// info.
void MIDIService::onMidiDeviceRemoved(QString qsDeviceName)
{
    emit midiDeviceRemoved(qsDeviceName);
}
