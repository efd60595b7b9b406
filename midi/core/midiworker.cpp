/*
 * Runs the MIDI input and output plug-ins on a thread of their own and links them to the rest of
 * the program. The constructor builds and scans both plug-ins on the creating thread, then moves
 * itself, its timer and the plug-ins to m_thread and starts it. Device notifications emit
 * RequestStartTimer, and restarting the single-shot 500 ms timer makes slotTimeout rescan both
 * plug-ins once per burst. Input values are passed on raw, or are mapped to control changes for
 * console inputs.
 */
#include "midi/core/midiworker.h"
#include "midi/core/midiinput.h"
#include "midi/core/midioutput.h"

#include <QCoreApplication>
#include <QDebug>
#include <QTimer>

MIDIWorker::MIDIWorker()
    : m_rescanTimer(new QTimer(this))
    , m_keys(0.01)
{
    qRegisterMetaType<MIDIDeviceInfo>("MIDIDeviceInfo");
    qRegisterMetaType<MIDIKey>("MIDIKey");

    m_input = new MIDIInput;
    // init scans before the connections below exist, so devices present at start are not
    // announced.
    m_input->init();
    connect(m_input, &MIDIInput::deviceAdded, this, &MIDIWorker::onDeviceAdded);
    connect(m_input, &MIDIInput::deviceRemoved, this, &MIDIWorker::onDeviceRemoved);
    connect(m_input, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIInput::valueChanged), this,
            &MIDIWorker::slot_onValueChanged);
    connect(m_input, &MIDIInput::mtcChanged, this, &MIDIWorker::slot_onMTCchanged);

    m_output = new MIDIOutput;
    m_output->init();
    connect(m_output, &MIDIOutput::deviceAdded, this, &MIDIWorker::onDeviceAdded);
    connect(m_output, &MIDIOutput::deviceRemoved, this, &MIDIWorker::onDeviceRemoved);

    // The timer has this object as parent, so it moves to m_thread with the worker. The plug-ins
    // have no parent, so they are moved and deleted separately.
    m_rescanTimer->setSingleShot(true);
    m_rescanTimer->setInterval(500);
    connect(m_rescanTimer, &QTimer::timeout, this, &MIDIWorker::slotTimeout);
    connect(this, &MIDIWorker::RequestStartTimer, this, [this] {
        // Restarting on every request pushes the rescan to 500 ms after the last request of a
        // burst.
        if (m_rescanTimer->isActive())
            m_rescanTimer->stop();
        m_rescanTimer->start();
    });

    if (QCoreApplication::instance())
        QCoreApplication::instance()->installNativeEventFilter(this);
    moveToThread(&m_thread);
    m_input->moveToThread(&m_thread);
    m_output->moveToThread(&m_thread);
    m_thread.setObjectName(QStringLiteral("MIDI worker"));
    m_thread.start(QThread::InheritPriority);
}

MIDIWorker::~MIDIWorker()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
    if (m_thread.isRunning())
        QMetaObject::invokeMethod(m_rescanTimer, "stop", Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    // The plug-ins are deleted only after the thread has finished, so none of their slots is still
    // running.
    delete m_input;
    delete m_output;
}

void MIDIWorker::registerDeviceNotifications(QObject *window)
{
    for (int c = 0; c < DeviceInterfaceClassCount; ++c) {
        if (!RegisterDeviceNotificationW(window, c))
            qDebug() << "注册失败";
    }
    setDeviceChangeHandler(window, [this](const DeviceChange &change) { handleDeviceChange(change); });
}

bool MIDIWorker::nativeEventFilter(const QByteArray &, void *, long *)
{
    return false;
}

void MIDIWorker::handleDeviceChange(const DeviceChange &change)
{
    if (change.event != DBT_DEVICEARRIVAL && change.event != DBT_DEVICEREMOVECOMPLETE)
        return;
    const bool arrival = change.event == DBT_DEVICEARRIVAL;
    if (change.deviceType == DBT_DEVTYP_VOLUME) {
        // Volume events never trigger a rescan; they are only logged, and only when their flags
        // are 0.
        if (change.volumeFlags == 0) {
            if (arrival)
                qDebug() << "USB_Arrived and The USBDisk is: " << "u盘";
            else
                qDebug() << "USB_Removed";
        }
        return;
    }
    if (arrival)
        qDebug() << "插入midi设备" << change.name;
    else
        qDebug() << "移除midi设备：" << change.name;
    emit RequestStartTimer();
}

void MIDIWorker::slotTimeout()
{
    m_input->rescan();
    m_output->rescan();
    emit rescanned();
}

void MIDIWorker::onDeviceAdded(MIDIDeviceInfo device)
{
    emit signal_deviceAdded(device);
}

void MIDIWorker::onDeviceRemoved(MIDIDeviceInfo device)
{
    emit signal_deviceRemoved(device.name);
}

void MIDIWorker::slot_onValueChanged(uint input, uint channel, uint cc, uchar value, uint ccType)
{
    MIDIDeviceInfo info;
    const bool console = m_input->isConsole(input, &info);
    if (info.index < 0)
        return; // no device for this input
    if (!console) {
        emit signal_valueChanged(uint(info.index), channel, cc, value, ccType);
        return;
    }
    MIDIKey key;
    QVariant var;
    if (m_keys.map(cc, value, &key, &var))
        emit signal_valueChanged(uint(info.index), key, var);
}

void MIDIWorker::slot_onMTCchanged(uint input, qulonglong time)
{
    MIDIDeviceInfo info;
    // This is called only to fill info; whether the input is a console does not matter for time
    // code.
    m_input->isConsole(input, &info);
    if (info.index >= 0)
        emit signal_mtcChanged(uint(info.index), time);
}

uchar MIDIWorker::byteValue(int table, const QString &name) const
{
    // Only tables 0 and 1 exist. Other tables read 0 and ignore writes, and an unknown name reads
    // 0.
    return table == 0 || table == 1 ? m_byteTables[table].value(name, 0) : 0;
}

void MIDIWorker::setByteValue(int table, const QString &name, uchar value)
{
    if (table == 0 || table == 1)
        m_byteTables[table].insert(name, value);
}
