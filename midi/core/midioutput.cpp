/*
 * Keeps the system's MIDI output ports as MIDIDevice objects owned by this plug-in. rescan
 * rebuilds the list, and addDevice and removeDevice change it one device at a time on the
 * plug-in's thread. m_lock guards the list because sends and snapshots are called from other
 * threads, and each send finds its device and sends while holding the lock. Devices are found
 * either by system index (open, close, infoText) or by list position (the At sends).
 */
#include "midi/core/midioutput.h"

#include <QDebug>
#include <QMutexLocker>
#include <QThread>

MIDIOutput::MIDIOutput(QObject *parent)
    : QLCOutPlugin(parent)
{
    qRegisterMetaType<MIDIDeviceInfo>("MIDIDeviceInfo");
}

MIDIOutput::~MIDIOutput()
{
    QMutexLocker lock(&m_lock);
    qDeleteAll(m_devices);
    m_devices.clear();
}

void MIDIOutput::init()
{
    m_lastCount = 0;
    m_lastPorts.clear();
    // Devices with this product name are marked unusable in rescan and addDevice, and this name is
    // left out of outputs().
    m_exclusions.append(tr("Microsoft GS Wavetable Synth"));
    rescan();
}

QString MIDIOutput::name()
{
    return QStringLiteral("MIDI Input");
}

MIDIDevice *MIDIOutput::deviceAt(int position) const
{
    return position >= 0 && position < m_devices.size() ? m_devices.at(position) : nullptr;
}

// Output numbers are system indexes; they differ from list positions once a
// port's capabilities could not be read.
MIDIDevice *MIDIOutput::deviceLocked(uint output) const
{
    for (MIDIDevice *dev : m_devices)
        if (dev->index() == int(output))
            return dev;
    return nullptr;
}

MIDIDevice *MIDIOutput::device(uint output)
{
    QMutexLocker lock(&m_lock);
    return deviceLocked(output);
}

void MIDIOutput::open(uint output)
{
    // Under the lock: a send from the GUI thread opens lazily too.
    QMutexLocker lock(&m_lock);
    if (MIDIDevice *dev = deviceLocked(output))
        dev->openOutput();
}

void MIDIOutput::close(uint output)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceLocked(output);
    if (!dev) {
        qDebug() << name() << "has no input number:" << output;
        return;
    }
    dev->closeOutput();
}

QStringList MIDIOutput::outputs()
{
    QMutexLocker lock(&m_lock);
    QStringList names;
    for (const MIDIDevice *dev : m_devices)
        if (!m_exclusions.contains(dev->uniqueName()))
            names << dev->uniqueName();
    return names;
}

void MIDIOutput::configure()
{
}

QString MIDIOutput::infoText(uint output)
{
    QString str = QStringLiteral("<HTML><HEAD><TITLE>%1</TITLE></HEAD><BODY>").arg(name());
    // uint(-1) asks for the plug-in's own description. Any other number is a system index, and an
    // unknown one leaves the body empty.
    if (output == uint(-1)) {
        str += QStringLiteral("<H3>%1</H3>").arg(name());
        str += QStringLiteral("<P>") + tr("This plugin provides input support for various MIDI devices.")
               + QStringLiteral("</P>");
    } else {
        QMutexLocker lock(&m_lock);
        if (MIDIDevice *dev = deviceLocked(output))
            str += dev->infoText();
    }
    str += QStringLiteral("</BODY></HTML>");
    return str;
}

void MIDIOutput::writeData(uint, const QByteArray &)
{
}

bool MIDIOutput::canConfigure()
{
    return false;
}

QList<MIDIDeviceInfo> MIDIOutput::deviceInfos()
{
    QMutexLocker lock(&m_lock);
    QList<MIDIDeviceInfo> infos;
    for (const MIDIDevice *dev : m_devices)
        infos << dev->info();
    return infos;
}

int MIDIOutput::deviceCount()
{
    QMutexLocker lock(&m_lock);
    return m_devices.size();
}

QStringList MIDIOutput::usableNames()
{
    QMutexLocker lock(&m_lock);
    QStringList names;
    for (const MIDIDevice *dev : m_devices)
        if (dev->isUsable() && !names.contains(dev->name()))
            names << dev->name();
    return names;
}

QString MIDIOutput::makeUniqueName(const QString &productName)
{
    QMutexLocker lock(&m_lock);
    int count = 0;
    for (const MIDIDevice *dev : m_devices)
        count += dev->name() == productName ? 1 : 0;
    // Counts the ports already listed with this product name: the first port gets the bare name,
    // the second Name[1] and the third Name[2]. Callers must not hold m_lock, because it is taken
    // here and is not recursive.
    return count == 0 ? productName : QStringLiteral("%1[%2]").arg(productName).arg(count);
}

int MIDIOutput::sendToUniqueName(const QString &uniqueName, uint message)
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (MIDIDevice *dev : m_devices) {
        // Every match is sent to and counted, so the result is 0 when no port has that unique
        // name.
        if (dev->uniqueName() == uniqueName) {
            dev->sendShortMessage(message);
            ++n;
        }
    }
    return n;
}

int MIDIOutput::sendMtcToName(const QString &productName, qulonglong ms, int fps)
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (MIDIDevice *dev : m_devices) {
        if (dev->name() == productName) {
            dev->sendMtc(ms, fps);
            ++n;
        }
    }
    return n;
}

bool MIDIOutput::sendMessageAt(int position, uint channel, uint cc, uchar value, uint ccType)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceAt(position);
    if (!dev)
        return false;
    dev->sendMessage(channel, cc, value, ccType);
    return true;
}

int MIDIOutput::sendMessageToName(const QString &productName, uint channel, uint cc, uchar value, uint ccType)
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (MIDIDevice *dev : m_devices) {
        if (dev->name() == productName) {
            dev->sendMessage(channel, cc, value, ccType);
            ++n;
        }
    }
    return n;
}

bool MIDIOutput::sendFeedbackAt(int position, uint pluginChannel, uchar value)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceAt(position);
    if (!dev)
        return false;
    dev->sendFeedback(pluginChannel, value);
    return true;
}

bool MIDIOutput::addDevice(MIDIDevice *device)
{
    // setParent needs the device and the plug-in on the same thread, and the list is changed only
    // from the plug-in's thread.
    if (!device || device->role() != MIDIDevice::Output || QThread::currentThread() != thread()
        || device->thread() != thread())
        return false;
    // This runs before m_lock is taken because makeUniqueName takes the lock itself. If the device
    // is refused later, it keeps the name it got here.
    if (device->uniqueName().isEmpty())
        device->setUniqueName(makeUniqueName(device->name()));
    QMutexLocker lock(&m_lock);
    if (m_devices.contains(device))
        return false;
    for (const MIDIDevice *dev : m_devices)
        if (dev->index() == device->index())
            return false;
    device->setParent(this);
    device->setUsable(!m_exclusions.contains(device->name()));
    m_devices.append(device);
    // The lock is released first because open() takes m_lock itself.
    lock.unlock();
    open(uint(device->index()));
    emit deviceAdded(device->info());
    emit configurationChanged();
    return true;
}

bool MIDIOutput::removeDevice(MIDIDevice *device)
{
    if (!device || QThread::currentThread() != thread())
        return false;
    {
        QMutexLocker lock(&m_lock);
        // removeOne fails for a device that is not listed, so a second removal changes nothing.
        if (!m_devices.removeOne(device))
            return false;
        device->closeOutput();
    }
    emit deviceRemoved(device->info());
    device->deleteLater();
    emit configurationChanged();
    return true;
}

void MIDIOutput::rescan()
{
    // Ports whose capabilities cannot be read are skipped, so indexes can have gaps. For example,
    // with 3 ports and port 1 unreadable, ports holds (0, A) and (2, B) at list positions 0 and 1.
    // The raw count is compared as well, so a port that becomes readable or unreadable is noticed.
    const UINT n = midiOutGetNumDevs();
    QList<QPair<int, QString>> ports;
    for (UINT i = 0; i < n; ++i) {
        MIDIOUTCAPSW caps;
        if (midiOutGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
            ports.append(qMakePair(int(i), QString::fromWCharArray(caps.szPname)));
    }
    if (int(n) == m_lastCount && ports == m_lastPorts)
        return;

    // Devices are taken out one at a time under the lock, then closed and announced outside it.
    // Each removal emits configurationChanged.
    for (;;) {
        MIDIDevice *dev;
        {
            QMutexLocker lock(&m_lock);
            if (m_devices.isEmpty())
                break;
            dev = m_devices.takeFirst();
        }
        dev->closeOutput();
        emit deviceRemoved(dev->info());
        // Sends take the lock and no longer find it; anything still queued for
        // it on this thread runs before the deletion.
        dev->deleteLater();
        emit configurationChanged();
    }

    for (const auto &port : ports) {
        auto *dev = new MIDIDevice(MIDIDevice::Output, port.first, this);
        dev->setName(port.second);
        // Each device is appended before the next port is named, so makeUniqueName counts it and a
        // second port of the same product gets Name[1].
        dev->setUniqueName(makeUniqueName(port.second));
        dev->setUsable(!m_exclusions.contains(port.second));
        {
            QMutexLocker lock(&m_lock);
            m_devices.append(dev);
        }
        open(uint(port.first));
        emit deviceAdded(dev->info());
        emit configurationChanged();
    }
    m_lastCount = int(n);
    m_lastPorts = ports;
}

void MIDIOutput::slotDeviceValueChanged(uint, uchar)
{
}
