/*
 * Implements the MIDI input plug-in. It keeps a list of MIDIDevice inputs, found by rescan or
 * added one by one, and forwards their signals with each device's system index as the input
 * number. m_lock guards m_devices for queries from any thread, while adding, removing and changing
 * lines are tied to the plug-in's own thread. Devices are opened as soon as they join the list and
 * closed before removal, and each change emits deviceAdded or deviceRemoved plus
 * configurationChanged. configure hands off to an optional hook set from outside.
 */
#include "midi/core/midiinput.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>

namespace {
std::function<void(MIDIInput *)> &configureHook()
{
    // A function-local static created on first use; until setMidiInputConfigureHook stores a
    // function, configure does nothing.
    static std::function<void(MIDIInput *)> hook;
    return hook;
}
} // namespace

void setMidiInputConfigureHook(std::function<void(MIDIInput *)> hook)
{
    configureHook() = std::move(hook);
}

MIDIInput::MIDIInput(QObject *parent)
    : QLCInPlugin(parent)
{
    // Registration lets MIDIDeviceInfo travel through queued signal connections.
    qRegisterMetaType<MIDIDeviceInfo>("MIDIDeviceInfo");
}

MIDIInput::~MIDIInput()
{
    removeAllDevices();
}

void MIDIInput::init()
{
    rescan();
}

QString MIDIInput::name()
{
    return QStringLiteral("MIDI Input");
}

MIDIDevice *MIDIInput::deviceLocked(uint input) const
{
    // Searches by system index, not list position, and callers must hold m_lock.
    for (MIDIDevice *device : m_devices)
        if (device->index() == int(input))
            return device;
    return nullptr;
}

MIDIDevice *MIDIInput::device(uint input)
{
    QMutexLocker lock(&m_lock);
    return deviceLocked(input);
}

bool MIDIInput::open(uint input)
{
    MIDIDevice *dev = device(input);
    if (!dev)
        return false;
    // Unique: a device opened again must not report twice.
    connect(dev, &MIDIDevice::valueChanged, this, &MIDIInput::slotDeviceValueChanged, Qt::UniqueConnection);
    connect(dev, &MIDIDevice::mtcChanged, this, &MIDIInput::slotMTCChanged, Qt::UniqueConnection);
    return dev->open();
}

void MIDIInput::close(uint input)
{
    MIDIDevice *dev = device(input);
    if (!dev) {
        qDebug() << name() << "has no input number:" << input;
        return;
    }
    // Only valueChanged is disconnected; the mtcChanged connection made in open stays.
    disconnect(dev, &MIDIDevice::valueChanged, this, &MIDIInput::slotDeviceValueChanged);
    dev->close();
}

QStringList MIDIInput::inputs()
{
    QMutexLocker lock(&m_lock);
    QStringList names;
    for (const MIDIDevice *device : m_devices)
        names << device->uniqueName();
    return names;
}

QString MIDIInput::infoText(uint input)
{
    QString str = QStringLiteral("<HTML><HEAD><TITLE>%1</TITLE></HEAD><BODY>").arg(name());
    // uint(-1) asks for the plug-in's own description instead of one device's.
    if (input == uint(-1)) {
        str += QStringLiteral("<H3>%1</H3>").arg(name());
        str += QStringLiteral("<P>") + tr("This plugin provides input support for various MIDI devices.")
               + QStringLiteral("</P>");
    } else {
        QMutexLocker lock(&m_lock);
        if (MIDIDevice *dev = deviceLocked(input))
            str += dev->infoText();
    }
    str += QStringLiteral("</BODY></HTML>");
    return str;
}

void MIDIInput::configure()
{
    if (configureHook())
        configureHook()(this);
}

bool MIDIInput::canConfigure()
{
    return true;
}

void MIDIInput::feedBack(uint input, uint channel, uchar value)
{
    // The lock is held while sending, so the device cannot leave the list meanwhile.
    QMutexLocker lock(&m_lock);
    if (MIDIDevice *dev = deviceLocked(input))
        dev->sendFeedback(channel, value);
}

QList<MIDIDeviceInfo> MIDIInput::deviceInfos()
{
    QMutexLocker lock(&m_lock);
    QList<MIDIDeviceInfo> infos;
    for (const MIDIDevice *device : m_devices)
        infos << device->info();
    return infos;
}

int MIDIInput::deviceCount()
{
    QMutexLocker lock(&m_lock);
    return m_devices.size();
}

int MIDIInput::consoleCount()
{
    QMutexLocker lock(&m_lock);
    int n = 0;
    for (const MIDIDevice *device : m_devices)
        n += device->isConsole() ? 1 : 0;
    return n;
}

bool MIDIInput::isConsole(uint input, MIDIDeviceInfo *info)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceLocked(input);
    if (!dev)
        return false;
    if (info)
        *info = dev->info();
    return dev->isConsole();
}

bool MIDIInput::lineSettings(uint input, uchar *channel, int *feedbackId)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceLocked(input);
    if (!dev)
        return false;
    if (channel)
        *channel = dev->midiChannel();
    if (feedbackId)
        *feedbackId = dev->feedbackId();
    return true;
}

int MIDIInput::mtcFrameRate()
{
    QMutexLocker lock(&m_lock);
    for (const MIDIDevice *device : m_devices)
        if (device->mtcFrameRate() > 0)
            return device->mtcFrameRate();
    return 0;
}

QString MIDIInput::makeUniqueName(const QString &productName)
{
    QMutexLocker lock(&m_lock);
    int count = 0;
    for (const MIDIDevice *device : m_devices)
        count += device->name() == productName ? 1 : 0;
    // Counts devices already listed with this name: the first is named plainly, the second gets
    // [1], and the third gets [2].
    return count == 0 ? productName : QStringLiteral("%1[%2]").arg(productName).arg(count);
}

bool MIDIInput::setLine(uint input, int feedbackId, uchar channel)
{
    // From another thread the call waits until the plug-in's thread has run setLineHere and passes
    // its result back; done stays false if the call cannot be made.
    if (QThread::currentThread() == thread())
        return setLineHere(input, feedbackId, channel);
    bool done = false;
    QMetaObject::invokeMethod(this, "setLineHere", Qt::BlockingQueuedConnection, Q_RETURN_ARG(bool, done),
                              Q_ARG(uint, input), Q_ARG(int, feedbackId), Q_ARG(uchar, channel));
    return done;
}

bool MIDIInput::setLineHere(uint input, int feedbackId, uchar channel)
{
    QMutexLocker lock(&m_lock);
    MIDIDevice *dev = deviceLocked(input);
    if (!dev)
        return false;
    // setFeedbackId moves an open feedback output to the new line, while the channel only affects
    // later feedback messages.
    dev->setFeedbackId(feedbackId);
    dev->setMidiChannel(channel);
    return true;
}

bool MIDIInput::addDevice(MIDIDevice *device)
{
    // Refused off the plug-in's thread or for a device living on another thread, so reparenting
    // and connections stay on one thread.
    if (!device || device->role() != MIDIDevice::Input || QThread::currentThread() != thread()
        || device->thread() != thread())
        return false;
    if (device->uniqueName().isEmpty())
        device->setUniqueName(makeUniqueName(device->name()));
    {
        QMutexLocker lock(&m_lock);
        // Refused for the same object or for another device with the same system index.
        if (m_devices.contains(device) || deviceLocked(uint(device->index())))
            return false;
        device->setParent(this);
        m_devices.append(device);
    }
    // The result of open is not checked, so a device stays listed even if its port did not open.
    open(uint(device->index()));
    emit deviceAdded(device->info());
    emit configurationChanged();
    return true;
}

bool MIDIInput::removeDevice(MIDIDevice *device)
{
    if (!device || QThread::currentThread() != thread())
        return false;
    {
        QMutexLocker lock(&m_lock);
        if (!m_devices.contains(device))
            return false;
    }
    // Unlike close, this also removes the mtcChanged connection.
    disconnect(device, &MIDIDevice::valueChanged, this, &MIDIInput::slotDeviceValueChanged);
    disconnect(device, &MIDIDevice::mtcChanged, this, &MIDIInput::slotMTCChanged);
    device->close();
    {
        QMutexLocker lock(&m_lock);
        m_devices.removeOne(device);
    }
    // The info is copied before deletion, so receivers get plain values rather than the object.
    emit deviceRemoved(device->info());
    // Immediately, as a rescan does: the close event it posted goes with it.
    delete device;
    emit configurationChanged();
    return true;
}

void MIDIInput::removeAllDevices()
{
    // The whole loop, signal emission included, runs under m_lock.
    QMutexLocker lock(&m_lock);
    while (!m_devices.isEmpty()) {
        MIDIDevice *dev = m_devices.takeFirst();
        dev->close();
        emit deviceRemoved(dev->info());
        delete dev;
        emit configurationChanged();
    }
}

void MIDIInput::rescan()
{
    // Every device is dropped and rebuilt, so device pointers taken before a rescan are gone
    // afterwards.
    removeAllDevices();
    const UINT n = midiInGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIINCAPSW caps;
        // Ports whose capabilities cannot be read are skipped, and later ports keep their own
        // system index i.
        if (midiInGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
            continue;
        const QString productName = QString::fromWCharArray(caps.szPname);
        auto *dev = new MIDIDevice(MIDIDevice::Input, int(i), this);
        dev->setName(productName);
        // The new device is not in the list yet, so it does not count itself when the name is made
        // unique.
        dev->setUniqueName(makeUniqueName(productName));
        // The console flag comes from a substring match on the product name.
        dev->setConsole(productName.contains(QLatin1String("Lumaret VQ64")));
        {
            QMutexLocker lock(&m_lock);
            m_devices.append(dev);
        }
        open(i);
        emit deviceAdded(dev->info());
        emit configurationChanged();
    }
}

void MIDIInput::slotDeviceValueChanged(uint channel, uint cc, uchar value, uint ccType)
{
    auto *dev = qobject_cast<MIDIDevice *>(sender());
    if (!dev)
        return;
    // The input number passed on is the device's system index.
    emit valueChanged(uint(dev->index()), channel, cc, value, ccType);
}

void MIDIInput::slotMTCChanged(qulonglong time)
{
    auto *dev = qobject_cast<MIDIDevice *>(sender());
    if (!dev)
        return;
    emit mtcChanged(uint(dev->index()), time);
}
