#pragma once

// One system MIDI port, input or output. Lives on the MIDI worker thread;
// the input callback only posts events to it.

#include "platform/winmm/winmm.h"

#include <QEvent>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>

class MIDIDevice;

// What crosses threads about a device: its system index and names, by value.
// A device object itself may be deleted by the next rescan.
struct MIDIDeviceInfo
{
    int index = -1;
    QString name;
    QString uniqueName;
    bool input = true;
    bool console = false;
};
Q_DECLARE_METATYPE(MIDIDeviceInfo)

class MIDIInputEvent : public QEvent
{
public:
    static const QEvent::Type PortClosed;
    static const QEvent::Type ShortMessage;
    static const QEvent::Type MtcQuarterFrame;

    MIDIInputEvent(QEvent::Type type, MIDIDevice *device, int channel, int cc, uchar value, int ccType)
        : QEvent(type)
        , device(device)
        , channel(channel)
        , cc(cc)
        , value(value)
        , ccType(ccType)
    {
    }

    MIDIDevice *device;
    int channel;
    int cc;
    uchar value;
    int ccType;
};

class MIDIDevice : public QObject
{
    Q_OBJECT
public:
    enum Role { Input, Output };

    // An input device reads its capabilities and settings here.
    MIDIDevice(Role role, int index, QObject *parent = nullptr);
    ~MIDIDevice() override;

    Role role() const { return m_role; }
    int index() const { return m_index; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString uniqueName() const { return m_uniqueName; }
    void setUniqueName(const QString &name) { m_uniqueName = name; }
    bool isAvailable() const { return m_available; }
    bool isConsole() const { return m_console; }
    void setConsole(bool console) { m_console = console; }
    bool isUsable() const { return m_usable; }
    void setUsable(bool usable) { m_usable = usable; }
    uchar midiChannel() const { return m_midiChannel; }
    void setMidiChannel(uchar channel) { m_midiChannel = channel; }
    int feedbackId() const { return m_feedbackId; }
    MIDIDeviceInfo info() const;

    // Input role.
    bool open();
    void close();
    bool isOpen() const { return m_inputHandle != nullptr; }
    void setFeedbackId(int id);
    MMRESULT sendFeedback(uint pluginChannel, uchar value);
    QString infoText() const;
    qulonglong decodeMtc();
    int mtcFrameRate() const { return m_mtcInRate; }

    // Output role.
    void openOutput();
    void closeOutput();
    bool isOutputOpen() const { return m_outputHandle != nullptr; }
    MMRESULT sendShortMessage(uint message);
    MMRESULT sendMessage(uint channel, uint cc, uchar value, uint ccType);
    // Full frame after a jump (or the first time), else quarter frames on
    // every second call. fps <= 0 is refused.
    void sendMtc(qulonglong ms, int fps);

    // The feedback lines a user can choose: every output whose capabilities
    // read, "MIDI Output %1: %2" with its index + 1 and its name.
    static QStringList feedbackLines();

signals:
    void valueChanged(uint channel, uint cc, uchar value, uint ccType);
    void deviceClosed();
    void mtcChanged(qulonglong time);

protected:
    void customEvent(QEvent *event) override;

private:
    static void midiInputCallback(HMIDIIN handle, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR param2);
    void readCapabilities();
    void loadSettings();
    void saveSettings();
    bool ensureOutputOpen();
    void sendMtcFullFrame(qulonglong ms, int fps);
    void sendMtcQuarterFrames(qulonglong ms, int fps);

    Role m_role;
    int m_index;
    QString m_name;
    QString m_uniqueName;
    bool m_available = false;
    bool m_console = false;
    bool m_usable = false;
    HMIDIIN m_inputHandle = nullptr;
    uchar m_midiChannel = 0;
    int m_feedbackId = -1;
    HMIDIOUT m_outputHandle = nullptr;
    uchar m_mtcNibbles[8] = {};
    int m_mtcInRate = 0;
    uchar m_mtcOutRate = 30;
    qulonglong m_lastMtcSend = 0;
    quint64 m_quarterCalls = 0;
    char m_fullFrame[10] = {};
    MIDIHDR m_header;
};
