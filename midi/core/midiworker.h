#pragma once

#include "midi/core/mididevice.h"
#include "midi/core/midikey.h"
#include "platform/winmm/winmm.h"

#include <QAbstractNativeEventFilter>
#include <QMap>
#include <QObject>
#include <QThread>
#include <QVariant>

class MIDIInput;
class MIDIOutput;
class QTimer;

// Owns the input and output plug-ins on a thread of its own, follows device
// changes (a rescan 500 ms after the last one) and turns input into value
// changes, or for a VQ64 console input into control changes.
class MIDIWorker : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    MIDIWorker();
    // Stops the thread and deletes the plug-ins (the program never does; tests do).
    ~MIDIWorker() override;

    MIDIInput *input() const { return m_input; }
    MIDIOutput *output() const { return m_output; }
    QThread *workerThread() { return &m_thread; }

    // Registers the window for the nine device interface classes; a refusal
    // is written to the debug output and the others still register.
    void registerDeviceNotifications(QObject *window);
    // Windows delivers WM_DEVICECHANGE here; elsewhere the notifications
    // arrive through handleDeviceChange, and this passes everything on.
    bool nativeEventFilter(const QByteArray &eventType, void *message, long *result) override;
    // One device notification, on the GUI thread.
    void handleDeviceChange(const DeviceChange &change);

    uchar byteValue(int table, const QString &name) const;
    void setByteValue(int table, const QString &name, uchar value);
    double changeThreshold() const { return m_keys.threshold(); }

signals:
    void signal_deviceAdded(MIDIDeviceInfo device);
    void signal_deviceRemoved(QString qsDeviceName);
    void signal_valueChanged(uint input, MIDIKey key, QVariant var);
    void signal_valueChanged(uint input, uint channel, uint cc, uchar value, uint ccType);
    void RequestStartTimer();
    void signal_mtcChanged(uint input, qulonglong time);
    // After each timer-driven rescan (for observers that count rescans).
    void rescanned();

public slots:
    void slot_onValueChanged(uint input, uint channel, uint cc, uchar value, uint ccType);
    void slot_onMTCchanged(uint input, qulonglong time);
    void slotTimeout();
    void onDeviceAdded(MIDIDeviceInfo device);
    void onDeviceRemoved(MIDIDeviceInfo device);

private:
    MIDIInput *m_input;
    MIDIOutput *m_output;
    QThread m_thread;
    QTimer *m_rescanTimer;
    MIDIKeyMapper m_keys;
    QMap<QString, uchar> m_byteTables[2];
};
