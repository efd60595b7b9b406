#pragma once

#include "midi/core/mididevice.h"
#include "midi/core/qlcinplugin.h"

#include <QList>
#include <QMutex>
#include <functional>

// The system's MIDI inputs. Every rescan closes and deletes all devices and
// opens them again. Input numbers are system indexes; devices are looked up
// by system index everywhere.
class MIDIInput : public QLCInPlugin
{
    Q_OBJECT
public:
    explicit MIDIInput(QObject *parent = nullptr);
    ~MIDIInput() override;

    void init() override;
    QString name() override;
    bool open(uint input) override;
    void close(uint input) override;
    QStringList inputs() override;
    QString infoText(uint input) override;
    void configure() override;
    bool canConfigure() override;
    void feedBack(uint input, uint channel, uchar value) override;

    // The device of a system index, or null. Not for use across threads: the
    // pointer is valid on the worker thread until the next rescan.
    MIDIDevice *device(uint input);
    // Snapshots, safe from any thread.
    QList<MIDIDeviceInfo> deviceInfos();
    int deviceCount();
    int consoleCount();
    bool isConsole(uint input, MIDIDeviceInfo *info = nullptr);
    // The MIDI channel and feedback id of an input; false when there is none.
    bool lineSettings(uint input, uchar *channel, int *feedbackId);
    int mtcFrameRate();
    QString makeUniqueName(const QString &name);

    // Sets the feedback line and MIDI channel of an input on the plug-in's
    // thread (waiting for it when called from another). False when the input
    // is gone.
    bool setLine(uint input, int feedbackId, uchar channel);

    // One device at a time, on the plug-in's thread. addDevice takes over a
    // device of the input role living on this thread, lists it, opens it and
    // announces it; an empty unique name is filled in. It refuses a device
    // already listed or a system index already taken (an index names one
    // input). removeDevice closes, unlists, announces and deletes it (its
    // settings are saved). Both return false when they change nothing.
    bool addDevice(MIDIDevice *device);
    bool removeDevice(MIDIDevice *device);

public slots:
    void rescan();
    void slotDeviceValueChanged(uint channel, uint cc, uchar value, uint ccType);
    void slotMTCChanged(qulonglong time);

signals:
    void deviceAdded(MIDIDeviceInfo device);
    void deviceRemoved(MIDIDeviceInfo device);
    void mtcChanged(uint device, qulonglong time);

private:
    Q_INVOKABLE bool setLineHere(uint input, int feedbackId, uchar channel);
    void removeAllDevices();
    MIDIDevice *deviceLocked(uint input) const;

    QList<MIDIDevice *> m_devices;
    QMutex m_lock;
};

// The configuration dialog lives above this library; its library installs it.
void setMidiInputConfigureHook(std::function<void(MIDIInput *)> hook);
