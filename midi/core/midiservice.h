#pragma once

#include "midi/core/mididevice.h"
#include "midi/core/midikey.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

class MIDIWorker;

// The process-wide entry to the hardware MIDI side, on the GUI thread. It
// re-emits the worker's signals here and offers names and sends to pages.
class MIDIService : public QObject
{
    Q_OBJECT
public:
    // Creates the service once and returns true; false when it already exists.
    // The window (the main window) receives device notifications.
    static bool create(QObject *window);
    // The service, or null before create().
    static MIDIService *instance();

    QObject *notificationWindow() const { return m_window; }
    MIDIWorker *worker() const { return m_worker; }

    QStringList inputs() const;
    QStringList outputs() const;
    // Status, data 1, data 2 and 0 in out[0..3]; returns out.
    static uchar *buildShortMessage(uchar channel, uint cc, uchar value, uint ccType, uchar *out);
    // To every output whose unique name equals name; message is packed.
    void sendToOutput(const QString &name, uint message);
    // To every output whose product name equals name.
    void sendMtc(const QString &name, qulonglong ms, int fps);

    int inputCount() const;
    int outputCount() const;
    int consoleCount() const;
    int mtcFrameRate() const;
    bool sendMessageAt(int position, uint channel, uint cc, uchar value, uint ccType);
    int sendMessageToName(const QString &name, uint channel, uint cc, uchar value, uint ccType);
    QStringList usableOutputNames() const;
    void requestRescan();
    uchar byteValue(int table, const QString &name) const;
    void setByteValue(int table, const QString &name, uchar value);

signals:
    void midiDeviceAdded(MIDIDeviceInfo device);
    void midiDeviceRemoved(QString qsDeviceName);
    void valueChanged(uint input, MIDIKey key, QVariant var);
    void valueChanged(uint input, uint channel, uint cc, uchar value, uint ccType);
    void mtcChanged(uint input, qulonglong time);

public slots:
    void onMidiDeviceAdded(MIDIDeviceInfo device);
    void onMidiDeviceRemoved(QString qsDeviceName);

private:
    explicit MIDIService(QObject *window);
    QPointer<QObject> m_window;
    MIDIWorker *m_worker;
};
