/*
 * Gives each named virtual MIDI port a driver handle, a byte counter and a send thread of its own,
 * and keeps all ports in one list owned by a single manager. Bytes that other programs send into a
 * port reach driverCallback on a driver thread, which counts them on the matching port and echoes
 * them straight back out of the same port. Bytes meant for the port go through
 * LuMidiVirtualPort::write into the send thread's queue, and that thread batches them into driver
 * sends. The GUI thread changes m_ports under the write lock while driver threads read it under
 * the read lock, and every port reports its counts once a second through the manager's
 * sigRecvData.
 */
#include "midi/core/lumidivirtual.h"

#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <cstdio>

LuMidiVirtualSendThread::LuMidiVirtualSendThread(QObject *parent) : QThread(parent) {}

LuMidiVirtualSendThread::~LuMidiVirtualSendThread()
{
    // The thread must have ended before the QThread object is destroyed, so the destructor always
    // blocks until run returns.
    stopSending();
}

void LuMidiVirtualSendThread::setHandle(LPVM_MIDI_PORT handle)
{
    QMutexLocker locker(&m_lock);
    m_handle = handle;
}

void LuMidiVirtualSendThread::startSending()
{
    // The flag is set before start so that run's loop condition holds on entry, and so that write
    // accepts data from this point on.
    m_running = 1;
    start(QThread::InheritPriority);
}

void LuMidiVirtualSendThread::stopSending()
{
    m_running = 0;
    {
        QMutexLocker locker(&m_lock);
        // run checks m_running while it holds m_lock, so waking under the same lock means the wake
        // cannot fall between that check and the thread's wait.
        m_wake.wakeAll();
    }
    // No time limit: deleting a running QThread is fatal, and the driver call
    // the thread may be in returns once the port is shut down.
    wait();
}

bool LuMidiVirtualSendThread::isSending() const
{
    return m_running.loadRelaxed() != 0;
}

void LuMidiVirtualSendThread::write(const unsigned char *bytes, int length)
{
    if (!m_running.loadRelaxed() || !bytes || length <= 0)
        return;
    // A longer write is cut to its first BufferSize bytes, so 600 bytes queue as 512 and the
    // remaining 88 are lost.
    const int n = qMin(length, BufferSize);
    QMutexLocker locker(&m_lock);
    // The whole write is dropped rather than cut to fit: with 65,300 bytes queued, a 300-byte
    // write gives 65,600 > 65,536 and nothing is queued.
    if (m_queued + n > QueueLimit)
        return;
    m_queue.append(QByteArray(reinterpret_cast<const char *>(bytes), n));
    m_queued += n;
    m_wake.wakeOne();
}

void LuMidiVirtualSendThread::run()
{
    // Sends as soon as something is queued instead of every 50 ms: at MIDI
    // rates a fixed period only adds up to 50 ms of latency and jitter. Writes
    // queued while a send is in progress still go out together.
    QMutexLocker locker(&m_lock);
    // A null handle ends the thread as soon as it starts, so the handle has to be set before
    // startSending, as createPort does.
    while (m_running.loadRelaxed() && m_handle) {
        if (m_queue.isEmpty()) {
            // The timeout makes the loop check m_running and m_handle again at least every 50 ms,
            // even when no wake arrives.
            m_wake.wait(&m_lock, 50);
            continue;
        }
        QByteArray batch = m_queue.takeFirst();
        // Whole writes are joined while they fit: queued writes of 200, 200 and 200 bytes go out
        // as one 400-byte send, and the third waits for the next turn.
        while (!m_queue.isEmpty() && batch.size() + m_queue.first().size() <= BufferSize)
            batch += m_queue.takeFirst();
        // m_queued always equals the total size of the writes still in m_queue, and write checks
        // QueueLimit against that total.
        m_queued -= batch.size();
        // A failed send drops the batch.
        virtualMIDISendData(m_handle, reinterpret_cast<const unsigned char *>(batch.constData()),
                            VM_DWORD(batch.size()));
    }
}

LuMidiVirtualPort::LuMidiVirtualPort(const QString &name, QObject *parent)
    : QObject(parent), m_name(name), m_sendThread(new LuMidiVirtualSendThread(this))
{
    // Every second onTimeOut reports the bytes counted in that second and then starts a new count.
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &LuMidiVirtualPort::onTimeOut);
    m_timer.start();
}

LuMidiVirtualPort::~LuMidiVirtualPort()
{
    // The thread is stopped here, before QObject deletes it as a child of this port, so it is
    // never destroyed while it is running.
    m_sendThread->stopSending();
}

void LuMidiVirtualPort::setHandle(LPVM_MIDI_PORT handle)
{
    // The port keeps its own copy of the handle because driverCallback and findPortByHandle match
    // ports by it. The send thread gets the same handle so that it sends to the current driver
    // port.
    m_handle = handle;
    m_sendThread->setHandle(handle);
}

void LuMidiVirtualPort::write(const unsigned char *bytes, int length)
{
    m_sendThread->write(bytes, length);
}

void LuMidiVirtualPort::countBytes(int length)
{
    QMutexLocker locker(&m_lock);
    // This is called from the driver's thread, so both counters are changed under m_lock, which
    // onTimeOut and total also take.
    m_total += length;
    m_perSecond += length;
}

bool LuMidiVirtualPort::isEnabled() const
{
    return m_enabled.loadRelaxed() != 0;
}

void LuMidiVirtualPort::setEnabled(bool enabled)
{
    m_enabled = enabled ? 1 : 0;
}

void LuMidiVirtualPort::stopSending()
{
    m_sendThread->stopSending();
}

int LuMidiVirtualPort::total() const
{
    QMutexLocker locker(&m_lock);
    return m_total;
}

void LuMidiVirtualPort::onTimeOut()
{
    QMutexLocker locker(&m_lock);
    // The signal is emitted under the lock so that no countBytes call falls between reading
    // m_perSecond and clearing it.
    emit sigRecvData(m_total, m_perSecond);
    m_perSecond = 0;
}

LuMidiVirtualManager *LuMidiVirtualManager::instance()
{
    static QMutex mutex;
    static LuMidiVirtualManager *manager = nullptr;
    // Only the first caller creates the manager, under the mutex. The manager is never deleted.
    if (!manager) {
        QMutexLocker locker(&mutex);
        if (!manager)
            manager = new LuMidiVirtualManager;
    }
    return manager;
}

LuMidiVirtualManager::LuMidiVirtualManager()
{
    virtualMIDILogging(7);
}

LPVM_MIDI_PORT LuMidiVirtualManager::createDriverPort(const QString &name)
{
    return virtualMIDICreatePortEx2(reinterpret_cast<const char16_t *>(name.utf16()), &driverCallback, 0, 65535,
                                    15);
}

LuMidiVirtualPort *LuMidiVirtualManager::createPort(const QString &name)
{
    // The driver port exists before the object that represents it, so on failure there is nothing
    // to undo and the result is nullptr.
    LPVM_MIDI_PORT handle = createDriverPort(name);
    if (!handle)
        return nullptr;
    auto *port = new LuMidiVirtualPort(name, this);
    port->setHandle(handle);
    // Data the driver echoes before the port joins m_ports below is echoed but not counted,
    // because driverCallback finds ports only through the list.
    port->sendThread()->startSending();
    connect(port, &LuMidiVirtualPort::sigRecvData, this, &LuMidiVirtualManager::onRecvData);
    QWriteLocker locker(&m_portsLock);
    m_ports.append(port);
    return port;
}

bool LuMidiVirtualManager::removePort(const QString &name)
{
    LuMidiVirtualPort *port = findPort(name);
    if (!port)
        return false;
    // Shut down first: it ends the driver's callbacks for the port and makes a
    // send in progress return, so the send thread can then be waited for.
    const bool down = virtualMIDIShutdown(port->handle());
    // The thread is stopped even when the shutdown fails. In that case the port stays listed, but
    // it no longer sends.
    port->stopSending();
    if (!down)
        return false;
    {
        QWriteLocker locker(&m_portsLock);
        m_ports.removeOne(port);
    }
    delete port;
    return true;
}

LuMidiVirtualPort *LuMidiVirtualManager::findPort(const QString &name) const
{
    QReadLocker locker(&m_portsLock);
    for (LuMidiVirtualPort *port : m_ports)
        if (port->name() == name)
            return port;
    return nullptr;
}

LuMidiVirtualPort *LuMidiVirtualManager::findPortByHandle(LPVM_MIDI_PORT handle) const
{
    QReadLocker locker(&m_portsLock);
    for (LuMidiVirtualPort *port : m_ports)
        if (port->handle() == handle)
            return port;
    return nullptr;
}

QString LuMidiVirtualManager::defaultPortName() const
{
    QReadLocker locker(&m_portsLock);
    const QString base = QStringLiteral("loopMidi Port");
    if (m_ports.isEmpty())
        return base;
    // With no ports the name is the base alone. With two ports it is the base followed by " 2".
    return QStringLiteral("%1 %2").arg(base).arg(m_ports.size());
}

QStringList LuMidiVirtualManager::portNames() const
{
    QReadLocker locker(&m_portsLock);
    QStringList names;
    for (LuMidiVirtualPort *port : m_ports)
        names << port->name();
    return names;
}

bool LuMidiVirtualManager::renamePort(const QString &name, const QString &newName)
{
    LuMidiVirtualPort *port = findPort(name);
    if (!port)
        return false;
    // The new driver port is created before the old one is shut down. If that shutdown fails, the
    // new port is shut down again and the old one keeps its name and handle.
    LPVM_MIDI_PORT handle = createDriverPort(newName);
    if (!handle)
        return false;
    if (!virtualMIDIShutdown(port->handle())) {
        virtualMIDIShutdown(handle);
        return false;
    }
    // The name and handle change under the write lock, so driverCallback never sees a port with
    // one of them updated and the other not.
    QWriteLocker locker(&m_portsLock);
    port->setName(newName);
    port->setHandle(handle);
    return true;
}

bool LuMidiVirtualManager::closePort(const QString &name)
{
    LuMidiVirtualPort *port = findPort(name);
    if (!port)
        return false;
    // The port stays in the list. It echoes data received on a new handle from recreatePort but no
    // longer counts it.
    virtualMIDIClosePort(port->handle());
    port->setEnabled(false);
    return true;
}

bool LuMidiVirtualManager::recreatePort(const QString &name)
{
    LuMidiVirtualPort *port = findPort(name);
    if (!port)
        return false;
    // A new driver port with the same name is attached to the existing object. The send thread
    // gets the new handle through setHandle.
    LPVM_MIDI_PORT handle = createDriverPort(name);
    if (!handle)
        return false;
    QWriteLocker locker(&m_portsLock);
    port->setHandle(handle);
    return true;
}

QString LuMidiVirtualManager::driverVersion() const
{
    return QString::fromUtf16(virtualMIDIGetDriverVersion(nullptr, nullptr, nullptr, nullptr));
}

QString LuMidiVirtualManager::libraryVersion() const
{
    return QString::fromUtf16(virtualMIDIGetVersion(nullptr, nullptr, nullptr, nullptr));
}

void LuMidiVirtualManager::onRecvData(int total, int len)
{
    auto *port = qobject_cast<LuMidiVirtualPort *>(sender());
    if (port)
        emit sigRecvData(port->name(), total, len);
}

void LuMidiVirtualManager::driverCallback(LPVM_MIDI_PORT handle, const unsigned char *bytes, VM_DWORD length,
                                          VM_DWORD_PTR)
{
    if (!bytes || length == 0) {
        std::printf("empty command - driver was probably shut down!\n");
        std::fflush(stdout);
        return;
    }
    {
        // Counted under the list's read lock, so the port cannot be deleted meanwhile.
        LuMidiVirtualManager *manager = instance();
        QReadLocker locker(&manager->m_portsLock);
        for (LuMidiVirtualPort *port : manager->m_ports) {
            if (port->handle() == handle) {
                // A disabled port still echoes its data; only the byte counts stop.
                if (port->isEnabled())
                    port->countBytes(int(length));
                break;
            }
        }
    }
    // The received bytes are sent straight back out of the same port, which makes it a loopback.
    if (!virtualMIDISendData(handle, bytes, length)) {
        std::printf("error sending data: %u\n", unsigned(virtualMIDIGetLastError()));
        std::fflush(stdout);
        return;
    }
    // The time the bytes take on a 31,250 baud wire; a shutdown cuts it short.
    const quint32 pauseMs = quint32(length) * 10000u / 31250u;
    if (pauseMs)
        virtualMIDIPause(handle, pauseMs);
    // At most 4096 bytes are dumped, as pairs of hex digits separated by colons.
    QByteArray text = QByteArray(reinterpret_cast<const char *>(bytes), int(qMin<VM_DWORD>(length, 4096)))
                          .toHex(':');
    std::printf("command: %s\n", text.constData());
    std::fflush(stdout);
}
