#pragma once

#include "midi/core/mididevice.h"
#include "midi/core/qlcoutplugin.h"

#include <QList>
#include <QMutex>
#include <QPair>

// The system's MIDI outputs, opened once listed; sends come from the GUI
// thread under the list lock.
class MIDIOutput : public QLCOutPlugin
{
    Q_OBJECT
public:
    explicit MIDIOutput(QObject *parent = nullptr);
    ~MIDIOutput() override;

    void init() override;
    QString name() override;
    void open(uint output) override;
    void close(uint output) override;
    QStringList outputs() override;
    void configure() override;
    QString infoText(uint output) override;
    void writeData(uint output, const QByteArray &data) override;
    bool canConfigure() override;

    // The device of a system index, or null. Not for use across threads: the
    // pointer is valid on the worker thread until the next rescan.
    MIDIDevice *device(uint output);
    QList<MIDIDeviceInfo> deviceInfos();
    int deviceCount();
    QStringList usableNames();
    QString makeUniqueName(const QString &name);
    QStringList exclusions() const { return m_exclusions; }

    // Send operations by name, list position or for all; they hold the lock.
    int sendToUniqueName(const QString &uniqueName, uint message);
    int sendMtcToName(const QString &name, qulonglong ms, int fps);
    bool sendMessageAt(int position, uint channel, uint cc, uchar value, uint ccType);
    int sendMessageToName(const QString &name, uint channel, uint cc, uchar value, uint ccType);
    bool sendFeedbackAt(int position, uint pluginChannel, uchar value);

    // One device at a time, on the plug-in's thread. addDevice takes over a
    // device of the output role living on this thread, marks it usable by the
    // exclusion list, lists and opens it and announces it; an empty unique
    // name is filled in. It refuses a device already listed or a system index
    // already taken. removeDevice closes and unlists it, announces it and
    // deletes it later, so a send that found it under the lock has finished.
    // Both return false when they change nothing. A rescan that sees the same
    // system ports as the last one leaves such changes in place.
    bool addDevice(MIDIDevice *device);
    bool removeDevice(MIDIDevice *device);

public slots:
    // Rebuilds the list when the (index, name) list of the system's outputs
    // changed: a swapped port is noticed, not only a changed count.
    void rescan();
    void slotDeviceValueChanged(uint channel, uchar value);

signals:
    void deviceAdded(MIDIDeviceInfo device);
    void deviceRemoved(MIDIDeviceInfo device);

private:
    MIDIDevice *deviceAt(int position) const;
    MIDIDevice *deviceLocked(uint output) const;

    QList<MIDIDevice *> m_devices;
    QList<QPair<int, QString>> m_lastPorts;
    int m_lastCount = 0;
    QStringList m_exclusions;
    QMutex m_lock;
};
