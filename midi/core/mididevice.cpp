/*
 * Wraps one Windows multimedia MIDI port as a Qt object. An input device reads its driver
 * capabilities and its stored channel and feedback line when built. open registers
 * midiInputCallback, which turns each incoming message into a MIDIInputEvent posted to the device.
 * customEvent then emits valueChanged, mtcChanged or deviceClosed on the device's own thread. The
 * same object can hold an output handle, opened lazily on the feedback line, through which
 * feedback, short messages and MIDI time code are sent.
 */
#include "midi/core/mididevice.h"
#include "midi/core/midicodec.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

#include <cstdio>

// Each registration returns a distinct type number at static initialisation, which customEvent
// compares against.
const QEvent::Type MIDIInputEvent::PortClosed = QEvent::Type(QEvent::registerEventType());
const QEvent::Type MIDIInputEvent::ShortMessage = QEvent::Type(QEvent::registerEventType());
const QEvent::Type MIDIInputEvent::MtcQuarterFrame = QEvent::Type(QEvent::registerEventType());

namespace {
// saveSettings stores a feedback id of -1 as quint32, and it reads back as this value;
// loadSettings skips it so the id stays -1.
constexpr quint32 kNoFeedback = 4294967295u;

QString channelKey(int index)
{
    return QStringLiteral("/midiinput/%1/midichannel").arg(index);
}
QString feedbackKey(int index)
{
    return QStringLiteral("/midiinput/%1/feedbackid").arg(index);
}
} // namespace

MIDIDevice::MIDIDevice(Role role, int index, QObject *parent)
    : QObject(parent)
    , m_role(role)
    , m_index(index)
{
    // Only inputs query the driver; an output is marked available without any check.
    if (m_role == Input) {
        readCapabilities();
        loadSettings();
    } else {
        m_available = true;
    }
}

MIDIDevice::~MIDIDevice()
{
    if (m_role == Input) {
        saveSettings();
        close();
    }
    // Runs for both roles and does nothing when no output handle is held.
    closeOutput();
}

MIDIDeviceInfo MIDIDevice::info() const
{
    MIDIDeviceInfo i;
    i.index = m_index;
    i.name = m_name;
    i.uniqueName = m_uniqueName;
    i.input = m_role == Input;
    i.console = m_console;
    return i;
}

void MIDIDevice::readCapabilities()
{
    MIDIINCAPSW caps;
    const MMRESULT result = midiInGetDevCapsW(UINT(m_index), &caps, sizeof caps);
    // Device numbers in the log messages are one-based.
    const int n = m_index + 1;
    switch (result) {
    case MMSYSERR_NOERROR:
        m_available = true;
        break;
    case MMSYSERR_BADDEVICEID:
        qDebug() << "MIDI IN device" << n << "has bad device ID";
        break;
    case MMSYSERR_INVALPARAM:
        qDebug() << "Invalid params for MIDI IN device" << n;
        break;
    case MMSYSERR_NODRIVER:
        qDebug() << "MIDI IN device" << n << "has no driver";
        break;
    case MMSYSERR_NOMEM:
        qDebug() << "Out of memory while opening MIDI IN" << n;
        break;
    default:
        break;
    }
}

void MIDIDevice::loadSettings()
{
    QSettings settings;
    const QVariant feedback = settings.value(feedbackKey(m_index));
    bool ok = false;
    const uint id = feedback.toUInt(&ok);
    // No output is open during construction, so setFeedbackId only records the id here and opens
    // no port.
    if (feedback.isValid() && ok && id != kNoFeedback)
        setFeedbackId(int(id));
    const QVariant channel = settings.value(channelKey(m_index));
    // A missing channel setting means channel 0, and only the low byte of the stored number is
    // kept.
    m_midiChannel = channel.isValid() ? uchar(channel.toInt() & 0xFF) : 0;
}

void MIDIDevice::saveSettings()
{
    QSettings settings;
    settings.setValue(feedbackKey(m_index), quint32(m_feedbackId));
    settings.setValue(channelKey(m_index), int(m_midiChannel));
}

bool MIDIDevice::open()
{
    // Opening again starts afresh: a refused reopen must not strand the
    // handle that is open now.
    close();
    HMIDIIN handle = nullptr;
    // The device pointer is passed as the callback's instance value, which midiInputCallback casts
    // back.
    const MMRESULT result = midiInOpen(&handle, UINT(m_index), reinterpret_cast<DWORD_PTR>(&midiInputCallback),
                                       reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION);
    const QString prefix = QStringLiteral("Unable to open %1:").arg(m_name);
    switch (result) {
    case MMSYSERR_NOERROR:
        m_inputHandle = handle;
        qDebug() << QStringLiteral("%1 opened.").arg(m_name);
        // Incoming messages are delivered only after midiInStart.
        midiInStart(m_inputHandle);
        return true;
    case MMSYSERR_ALLOCATED:
        qDebug() << prefix << "Resource is already allocated.";
        break;
    case MMSYSERR_BADDEVICEID:
        qDebug() << prefix << "Bad device ID.";
        break;
    case MMSYSERR_INVALFLAG:
        qDebug() << prefix << "Invalid flags.";
        break;
    case MMSYSERR_INVALPARAM:
        qDebug() << prefix << "Invalid parameters.";
        break;
    case MMSYSERR_NOMEM:
        qDebug() << prefix << "Out of memory.";
        break;
    default:
        qDebug() << prefix << "error" << result;
        break;
    }
    // Only a successful open counts; a failed one leaves no handle behind.
    m_inputHandle = nullptr;
    return false;
}

void MIDIDevice::close()
{
    if (!m_inputHandle)
        return;
    // On any of the listed errors the handle is kept, so isOpen stays true and a later close can
    // try again.
    const MMRESULT result = midiInClose(m_inputHandle);
    switch (result) {
    case MIDIERR_STILLPLAYING:
        qDebug() << QStringLiteral("Unable to close %1: Buffer not empty").arg(m_name);
        return;
    case MMSYSERR_INVALHANDLE:
        qDebug() << QStringLiteral("Unable to close %1: Invalid handle").arg(m_name);
        return;
    case MMSYSERR_NOMEM:
        qDebug() << QStringLiteral("Unable t close %1: Out of memory").arg(m_name);
        return;
    default:
        break;
    }
    qDebug() << QStringLiteral("%1 closed successfully.").arg(m_name);
    m_inputHandle = nullptr;
    // A successful input close also closes the feedback output.
    closeOutput();
}

void MIDIDevice::midiInputCallback(HMIDIIN, UINT msg, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR)
{
    // Only decodes and posts; postEvent takes ownership of each event, and the handling happens in
    // customEvent on the device's thread.
    auto *device = reinterpret_cast<MIDIDevice *>(instance);
    if (msg == MIM_DATA) {
        const quint32 packed = quint32(param1);
        int piece = 0, nibble = 0;
        // Checked first because decodeShortMessage rejects status 0xF1; the piece travels in cc
        // and the nibble in value.
        if (isMtcQuarterFrame(statusOf(packed), packed, &piece, &nibble)) {
            QCoreApplication::postEvent(device, new MIDIInputEvent(MIDIInputEvent::MtcQuarterFrame, device, 0,
                                                                   piece, uchar(nibble), 0xF1));
            return;
        }
        ValueChange v;
        // Everything but note off, note on, polyphonic pressure and control change is dropped
        // here.
        if (!decodeShortMessage(statusOf(packed), data1Of(packed), data2Of(packed), &v))
            return;
        QCoreApplication::postEvent(device, new MIDIInputEvent(MIDIInputEvent::ShortMessage, device, int(v.channel),
                                                               int(v.cc), v.value, int(v.ccType)));
    } else if (msg == MIM_CLOSE) {
        // customEvent clears the handle and reports the closed port when this event arrives.
        QCoreApplication::postEvent(device, new MIDIInputEvent(MIDIInputEvent::PortClosed, device, 0, 0, 0, 0));
    }
}

void MIDIDevice::customEvent(QEvent *event)
{
    // The cast is only used after the type matches one of the three registered kinds.
    auto *e = static_cast<MIDIInputEvent *>(event);
    if (event->type() == MIDIInputEvent::ShortMessage) {
        emit valueChanged(uint(e->channel), uint(e->cc), e->value, uint(e->ccType));
        event->accept();
    } else if (event->type() == MIDIInputEvent::PortClosed) {
        // The port has closed, so the handle is dropped without calling midiInClose.
        m_inputHandle = nullptr;
        emit deviceClosed();
    } else if (event->type() == MIDIInputEvent::MtcQuarterFrame) {
        // Pieces come from the high nibble of any 0xF1 data byte, so values 8 to 15 are ignored.
        if (e->cc < 0 || e->cc > 7)
            return;
        m_mtcNibbles[e->cc] = uchar(e->value & 0x0F);
        // A time is reported once per eight pieces, when piece 7 arrives, built from whatever
        // pieces 0 to 6 last stored.
        if (e->cc == 7)
            emit mtcChanged(decodeMtc());
    }
}

qulonglong MIDIDevice::decodeMtc()
{
    // Also sets the received frame rate read by mtcFrameRate, which stays 0 until the first piece
    // 7.
    return decodeMtcNibbles(m_mtcNibbles, &m_mtcInRate);
}

void MIDIDevice::setFeedbackId(int id)
{
    bool wasOpen = false;
    // An open feedback output is closed so it can move to the new line; if the close fails, the
    // handle stays and no new line is opened.
    if (m_outputHandle) {
        wasOpen = true;
        if (midiOutClose(m_outputHandle) == MMSYSERR_NOERROR)
            m_outputHandle = nullptr;
    }
    m_feedbackId = id;
    QSettings settings;
    // Written at once under its own key, which is separate from the one saveSettings writes on
    // destruction.
    settings.setValue(QStringLiteral("/MIDIInput/Inputs/%1/FeedBackLine").arg(m_index), quint32(id));
    // Without a previously open output nothing opens here, and ensureOutputOpen opens the line on
    // the next send; -1 opens nothing.
    if (wasOpen && id != -1 && !m_outputHandle) {
        HMIDIOUT handle = nullptr;
        if (midiOutOpen(&handle, UINT(id), 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            m_outputHandle = handle;
    }
}

bool MIDIDevice::ensureOutputOpen()
{
    // Opens the feedback line on first use; with no line (-1) or a failed open, the handle stays
    // null.
    if (m_feedbackId != -1 && !m_outputHandle) {
        HMIDIOUT handle = nullptr;
        if (midiOutOpen(&handle, UINT(m_feedbackId), 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            m_outputHandle = handle;
    }
    return m_outputHandle != nullptr;
}

MMRESULT MIDIDevice::sendFeedback(uint pluginChannel, uchar value)
{
    ensureOutputOpen();
    ShortMessage m;
    if (!encodeFeedback(pluginChannel, value, m_midiChannel, &m))
        return MMSYSERR_NOERROR;
    return midiOutShortMsg(m_outputHandle, m.packed());
}

QStringList MIDIDevice::feedbackLines()
{
    QStringList lines;
    const UINT n = midiOutGetNumDevs();
    for (UINT i = 0; i < n; ++i) {
        MIDIOUTCAPSW caps;
        // Outputs whose capabilities cannot be read are left out, so a list position need not
        // equal the device index.
        if (midiOutGetDevCapsW(i, &caps, sizeof caps) == MMSYSERR_NOERROR)
            lines << QStringLiteral("MIDI Output %1: %2").arg(i + 1).arg(QString::fromWCharArray(caps.szPname));
    }
    return lines;
}

QString MIDIDevice::infoText() const
{
    QString str = QStringLiteral("<B>%1</B>").arg(m_name);
    if (!m_available) {
        str += QStringLiteral("<P>") + tr("MIDI Input is not available.") + QStringLiteral("</P>");
        return str;
    }
    str += QStringLiteral("<P>") + tr("Device is working correctly.") + QStringLiteral("</P>");
    str += QStringLiteral("<P>");
    str += QStringLiteral("<B>%1:</B> ").arg(tr("MIDI Channel"));
    // Channels above 15 display as Any, and 0 to 15 display as 1 to 16.
    str += QStringLiteral("%1<BR/>").arg(m_midiChannel > 15 ? tr("Any") : QString::number(m_midiChannel + 1));
    str += QStringLiteral("<B>%1:</B> ").arg(tr("Feedback Line"));
    const QStringList lines = feedbackLines();
    // The line is picked by list position, and a feedback id outside the list shows None.
    str += QStringLiteral("%1<BR/>").arg(m_feedbackId >= 0 && m_feedbackId < lines.size() ? lines.at(m_feedbackId)
                                                                                           : tr("None"));
    str += QStringLiteral("</P>");
    return str;
}

void MIDIDevice::openOutput()
{
    // The feedback id becomes the device's own index, so later sends through ensureOutputOpen
    // reopen this same port.
    m_feedbackId = m_index;
    if (!m_outputHandle && m_index != -1) {
        HMIDIOUT handle = nullptr;
        if (midiOutOpen(&handle, UINT(m_index), 0, 0, CALLBACK_NULL) == MMSYSERR_NOERROR)
            m_outputHandle = handle;
    }
}

void MIDIDevice::closeOutput()
{
    // The handle is cleared only when the close succeeds.
    if (m_outputHandle && midiOutClose(m_outputHandle) == MMSYSERR_NOERROR)
        m_outputHandle = nullptr;
}

MMRESULT MIDIDevice::sendShortMessage(uint message)
{
    ensureOutputOpen();
    return midiOutShortMsg(m_outputHandle, message);
}

MMRESULT MIDIDevice::sendMessage(uint channel, uint cc, uchar value, uint ccType)
{
    ensureOutputOpen();
    return midiOutShortMsg(m_outputHandle, encodeShortMessage(ccType, cc, value, channel).packed());
}

void MIDIDevice::sendMtc(qulonglong ms, int fps)
{
    if (!m_usable || fps <= 0)
        return;
    // Quarter frames need a previous send at most 500 ms earlier. A first send, a jump forward of
    // more than 500 ms or any step back sends a full frame, because a step back makes the unsigned
    // difference wrap to a huge number. A send at 0 leaves the marker at 0, so the next call sends
    // a full frame again.
    if (m_lastMtcSend != 0 && ms - m_lastMtcSend <= 500)
        sendMtcQuarterFrames(ms, fps);
    else
        sendMtcFullFrame(ms, fps);
    m_lastMtcSend = ms;
}

void MIDIDevice::sendMtcFullFrame(qulonglong ms, int fps)
{
    m_mtcOutRate = uchar(fps);
    uchar bytes[10];
    MtcTime t;
    if (!mtcFullFrame(ms, fps, bytes) || !splitMtcTime(ms, fps, &t))
        return;
    ensureOutputOpen();
    // The layer copies long messages before returning, so the header is free
    // again here; elsewhere it would have to be done (MHDR_DONE) first.
    for (int i = 0; i < 10; ++i)
        m_fullFrame[i] = char(bytes[i]);
    // Stops anything pending on the port before the member header is zeroed, prepared and sent
    // again.
    midiOutReset(m_outputHandle);
    m_header = MIDIHDR();
    m_header.lpData = m_fullFrame;
    m_header.dwBufferLength = 10;
    midiOutPrepareHeader(m_outputHandle, &m_header, sizeof m_header);
    midiOutLongMsg(m_outputHandle, &m_header, sizeof m_header);
    // Logs the sent time to standard output.
    std::printf("send full mtc: %d %d %d %d\n", t.hours, t.minutes, t.seconds, t.frames);
}

void MIDIDevice::sendMtcQuarterFrames(qulonglong ms, int fps)
{
    m_mtcOutRate = uchar(fps);
    ++m_quarterCalls;
    // The counter goes back to 0 once it passes 0xFFFFFFFF.
    if (m_quarterCalls > 0xFFFFFFFFull)
        m_quarterCalls = 0;
    // Odd calls return early, so the eight pieces go out on every second call: calls 1 and 3 send
    // nothing, while calls 2 and 4 send.
    if (m_quarterCalls % 2 == 1)
        return;
    quint32 pieces[8];
    MtcTime t;
    if (!mtcQuarterFrames(ms, fps, pieces) || !splitMtcTime(ms, fps, &t))
        return;
    ensureOutputOpen();
    // All eight pieces go out together and describe one and the same time.
    for (quint32 piece : pieces)
        midiOutShortMsg(m_outputHandle, piece);
    std::printf("send quarter mtc: %d %d %d %d\n", t.hours, t.minutes, t.seconds, t.frames);
}
