// The multimedia MIDI layer driven through its device table: indexes and
// capabilities, the error codes of every call, the callback thread and the
// close guarantee, output logs, cables and device notifications.

#include "platform/winmm/midiregistry.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Received
{
    std::mutex mutex;
    std::vector<std::pair<UINT, DWORD_PTR>> messages;
    std::vector<std::thread::id> threads;
    // Number of callbacks running at this moment; noCallbackAfterClose expects 0 as soon as close
    // returns.
    std::atomic<int> inCallback{0};
    // Adds a 20 ms sleep to each data callback, so a close can overlap a callback that is still
    // running.
    std::atomic<bool> slow{false};
    std::atomic<bool> afterClose{false};
    std::atomic<bool> closed{false};
};

// Has the shape of a midiIn callback function; for data messages, p1 carries the packed short
// message.
void callback(HMIDIIN, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR)
{
    auto *r = reinterpret_cast<Received *>(instance);
    // Marks a data message that arrived after the test set closed.
    if (r->closed && msg == MIM_DATA)
        r->afterClose = true;
    ++r->inCallback;
    if (r->slow && msg == MIM_DATA)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> lock(r->mutex);
        r->messages.emplace_back(msg, p1);
        r->threads.push_back(std::this_thread::get_id());
    }
    --r->inCallback;
}

// Returns an empty string when the caps query fails, for example for an index past the end.
QString inName(UINT i)
{
    MIDIINCAPSW caps;
    if (midiInGetDevCapsW(i, &caps, sizeof caps) != MMSYSERR_NOERROR)
        return QString();
    return QString::fromWCharArray(caps.szPname);
}

} // namespace

class TestWinmm : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;

private slots:
    void initTestCase()
    {
        // Turns the system backend off, so every device comes from this test's table.
        MidiRegistry::setSystemBackendEnabled(false);
        reg = MidiRegistry::instance();
        QVERIFY(!reg->systemBackendActive());
    }
    // Empties the table after each test, so the next one starts from index 0 with no open handles.
    void cleanup() { reg->removeAll(true); }

    // Inputs and outputs are numbered separately by position among devices of that kind. With A, B
    // and C as inputs, removing A moves B to index 0 and C to index 1, and index 2 becomes
    // invalid.
    void indexesAreDenseAndShift()
    {
        const auto a = reg->addInput("A", {true, nullptr});
        reg->addOutput("Out", {true, nullptr});
        const auto b = reg->addInput("B", {true, nullptr});
        reg->addInput("C", {true, nullptr});
        QCOMPARE(midiInGetNumDevs(), 3u);
        QCOMPARE(midiOutGetNumDevs(), 1u);
        QCOMPARE(inName(1), QString("B"));
        reg->remove(a, true);
        QCOMPARE(midiInGetNumDevs(), 2u);
        QCOMPARE(inName(0), QString("B"));
        QCOMPARE(inName(1), QString("C"));
        MIDIINCAPSW caps;
        QCOMPARE(midiInGetDevCapsW(2, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
        // A caps size smaller than the structure is refused before any device lookup.
        QCOMPARE(midiInGetDevCapsW(0, &caps, 3), MMSYSERR_INVALPARAM);
        // The error set on B appears at index 0 after the shift, so injected errors follow the
        // device, not its index.
        reg->setCapsError(b, MMSYSERR_NODRIVER);
        QCOMPARE(midiInGetDevCapsW(0, &caps, sizeof caps), MMSYSERR_NODRIVER);
        // A long product name is cut to the caps field, terminated.
        reg->addOutput(QString(40, 'x'), {true, nullptr});
        MIDIOUTCAPSW out;
        QCOMPARE(midiOutGetDevCapsW(1, &out, sizeof out), MMSYSERR_NOERROR);
        QCOMPARE(QString::fromWCharArray(out.szPname).size(), MAXPNAMELEN - 1);
    }

    void openErrors_data()
    {
        QTest::addColumn<MMRESULT>("code");
        // One row per code, named by its numeric value; each code must come back unchanged from
        // midiInOpen.
        for (MMRESULT c : {MMSYSERR_ALLOCATED, MMSYSERR_BADDEVICEID, MMSYSERR_INVALFLAG, MMSYSERR_INVALPARAM,
                           MMSYSERR_NOMEM, MMSYSERR_ERROR})
            QTest::addRow("%u", c) << c;
    }
    void openErrors()
    {
        QFETCH(MMRESULT, code);
        const auto id = reg->addInput("In", {true, nullptr});
        reg->setOpenError(id, code);
        Received r;
        // A non-null starting value, so any write by the failed open shows in the comparison.
        HMIDIIN h = reinterpret_cast<HMIDIIN>(0x1);
        QCOMPARE(midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), code);
        // A failed open does not touch the caller's variable.
        QCOMPARE(h, reinterpret_cast<HMIDIIN>(0x1));
        // A failed open registers no handle on the device.
        QCOMPARE(reg->openHandles(id), 0);
    }

    void inputIsExclusiveAndHandlesAreChecked()
    {
        reg->addInput("In", {true, nullptr});
        Received r;
        HMIDIIN h = nullptr, h2 = nullptr;
        QCOMPARE(midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
        // An input allows only one open at a time. The later attempts also test a bad flag and an
        // index past the end.
        QCOMPARE(midiInOpen(&h2, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), MMSYSERR_ALLOCATED);
        QCOMPARE(midiInOpen(&h2, 0, DWORD_PTR(&callback), DWORD_PTR(&r), 0x12345), MMSYSERR_INVALFLAG);
        QCOMPARE(midiInOpen(&h2, 5, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), MMSYSERR_BADDEVICEID);
        QCOMPARE(midiInClose(h), MMSYSERR_NOERROR);
        // After a close, the handle is dead for close, start and even for output calls.
        QCOMPARE(midiInClose(h), MMSYSERR_INVALHANDLE);
        QCOMPARE(midiInStart(h), MMSYSERR_INVALHANDLE);
        QCOMPARE(midiOutShortMsg(reinterpret_cast<HMIDIOUT>(h), 0x90), MMSYSERR_INVALHANDLE);
    }

    void callbacksRunInOrderOnTheLayersThread()
    {
        const auto id = reg->addInput("In", {true, nullptr});
        Received r;
        HMIDIIN h = nullptr;
        QCOMPARE(midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
        // inject returns how many callbacks it queued: 0 before start, 1 after.
        QCOMPARE(reg->inject(id, 0x90), 0); // not started: nothing is delivered
        QCOMPARE(midiInStart(h), MMSYSERR_NOERROR);
        // Each message carries its index in the third byte. For example, i = 5 gives 0x003C90 |
        // 0x050000 = 0x053C90, so the check below can confirm order.
        for (DWORD i = 0; i < 100; ++i)
            QCOMPARE(reg->inject(id, 0x003C90 | (i << 16)), 1);
        // After drain, the assertions rely on all 100 messages having reached the callback.
        reg->drain();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            QCOMPARE(int(r.messages.size()), 100);
            for (DWORD i = 0; i < 100; ++i) {
                QCOMPARE(r.messages[i].first, MIM_DATA);
                QCOMPARE(DWORD(r.messages[i].second), 0x003C90 | (i << 16));
                QCOMPARE(r.threads[i], reg->callbackThreadId());
            }
            QVERIFY(reg->callbackThreadId() != std::this_thread::get_id());
        }
        QCOMPARE(midiInClose(h), MMSYSERR_NOERROR);
        std::lock_guard<std::mutex> lock(r.mutex);
        // Closing adds MIM_CLOSE, delivered on the closing thread rather than the layer's callback
        // thread.
        QCOMPARE(r.messages.back().first, MIM_CLOSE);
        QCOMPARE(r.threads.back(), std::this_thread::get_id()); // synchronous on the closing thread
    }

    void noCallbackAfterClose()
    {
        const auto id = reg->addInput("In", {true, nullptr});
        Received r;
        r.slow = true;
        HMIDIIN h = nullptr;
        QCOMPARE(midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION), MMSYSERR_NOERROR);
        midiInStart(h);
        for (int i = 0; i < 20; ++i)
            reg->inject(id, 0x7F3C90);
        // Waits until a slow callback is in progress, so the close overlaps it.
        QTRY_VERIFY(r.inCallback.load() > 0); // close while a callback runs
        QCOMPARE(midiInClose(h), MMSYSERR_NOERROR);
        // Close returns only once the running callback has finished.
        QCOMPARE(r.inCallback.load(), 0);
        r.closed = true;
        // An injection after close must never reach the callback; afterClose stays false.
        reg->inject(id, 0x7F3C90);
        reg->drain();
        QVERIFY(!r.afterClose);
        std::lock_guard<std::mutex> lock(r.mutex);
        // Twenty data messages plus MIM_CLOSE would make 21 entries. Fewer shows that messages
        // still queued at close were discarded.
        QVERIFY(r.messages.size() < 21); // queued messages were dropped
    }

    void closeErrorKeepsTheHandle()
    {
        const auto id = reg->addInput("In", {true, nullptr});
        Received r;
        HMIDIIN h = nullptr;
        midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION);
        reg->setCloseError(id, MIDIERR_STILLPLAYING);
        // A failed close keeps the handle valid, so the retry after clearing the error succeeds.
        QCOMPARE(midiInClose(h), MIDIERR_STILLPLAYING);
        reg->setCloseError(id, MMSYSERR_NOERROR);
        QCOMPARE(midiInClose(h), MMSYSERR_NOERROR);
    }

    void outputsLogWhatTheyAreSent()
    {
        const auto id = reg->addOutput("Out", {true, nullptr});
        HMIDIOUT a = nullptr, b = nullptr;
        QCOMPARE(midiOutOpen(&a, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
        // Outputs can be opened more than once; asking for a function callback with none supplied
        // is refused with a flag error.
        QCOMPARE(midiOutOpen(&b, 0, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR); // outputs share
        QCOMPARE(midiOutOpen(&b, 0, 0, 0, CALLBACK_FUNCTION), MMSYSERR_INVALFLAG);
        QCOMPARE(midiOutShortMsg(a, 0x643C90), MMSYSERR_NOERROR);
        QCOMPARE(midiOutReset(b), MMSYSERR_NOERROR);
        char bytes[3] = {char(0xF0), 0x01, char(0xF7)};
        MIDIHDR header;
        header.lpData = bytes;
        header.dwBufferLength = 3;
        // A long message is refused until its header has been prepared.
        QCOMPARE(midiOutLongMsg(a, &header, sizeof header), MIDIERR_UNPREPARED);
        QCOMPARE(midiOutPrepareHeader(a, &header, sizeof header), MMSYSERR_NOERROR);
        QCOMPARE(midiOutLongMsg(a, &header, sizeof header), MMSYSERR_NOERROR);
        // After sending, the header is marked done.
        QVERIFY(header.dwFlags & MHDR_DONE);
        // The device log keeps short, reset and long entries in call order, each with a monotonic
        // timestamp.
        const auto log = reg->sent(id);
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0].kind, MidiRegistry::Sent::Short);
        QCOMPARE(log[0].message, DWORD(0x643C90));
        QCOMPARE(log[1].kind, MidiRegistry::Sent::Reset);
        QCOMPARE(log[2].kind, MidiRegistry::Sent::Long);
        QCOMPARE(log[2].bytes, QByteArray(bytes, 3));
        QVERIFY(log[0].monotonicNs <= log[2].monotonicNs);
        // Removing the device leaves both handles open. Sends then fail with NODRIVER, but each
        // handle still closes once.
        reg->remove(id, true);
        QCOMPARE(midiOutShortMsg(a, 0x90), MMSYSERR_NODRIVER);
        QCOMPARE(midiOutClose(a), MMSYSERR_NOERROR);
        QCOMPARE(midiOutClose(a), MMSYSERR_INVALHANDLE);
        QCOMPARE(midiOutClose(b), MMSYSERR_NOERROR);
    }

    void cableFeedsAnInputThroughTheCallbackThread()
    {
        const auto out = reg->addOutput("Out", {true, nullptr});
        const auto in = reg->addInput("In", {true, nullptr});
        // Links the output to the input, so messages sent to the output reach the input's
        // callback.
        reg->cable(out, in);
        Received r;
        HMIDIIN h = nullptr;
        midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION);
        midiInStart(h);
        HMIDIOUT o = nullptr;
        midiOutOpen(&o, 0, 0, 0, CALLBACK_NULL);
        midiOutShortMsg(o, 0x7F07B0);
        reg->drain();
        {
            std::lock_guard<std::mutex> lock(r.mutex);
            QCOMPARE(int(r.messages.size()), 1);
            QCOMPARE(DWORD(r.messages[0].second), DWORD(0x7F07B0));
            // Cabled messages arrive on the layer's callback thread, like injected ones.
            QCOMPARE(r.threads[0], reg->callbackThreadId());
        }
        midiOutClose(o);
        midiInClose(h);
    }

    void byteStreamsSplitWithRunningStatus()
    {
        const auto id = reg->addInput("In", {true, nullptr});
        Received r;
        HMIDIIN h = nullptr;
        midiInOpen(&h, 0, DWORD_PTR(&callback), DWORD_PTR(&r), CALLBACK_FUNCTION);
        midiInStart(h);
        // note on, running status note on, clock in the middle, sysex, program
        // change, quarter frame, and an incomplete tail.
        const QByteArray stream = QByteArray::fromHex("903c64" "3e00" "f8" "f07e01f7" "c505" "f132" "b007");
        // Short messages are packed with the first byte lowest: "903c64" becomes 0x643C90, and
        // running status "3e00" becomes 0x003E90. Only four short messages come out; the clock,
        // the sysex and the incomplete tail are not among them.
        QCOMPARE(reg->injectBytes(id, stream), 4);
        reg->drain();
        std::lock_guard<std::mutex> lock(r.mutex);
        QCOMPARE(int(r.messages.size()), 4);
        QCOMPARE(DWORD(r.messages[0].second), DWORD(0x643C90));
        QCOMPARE(DWORD(r.messages[1].second), DWORD(0x003E90));
        QCOMPARE(DWORD(r.messages[2].second), DWORD(0x05C5));
        QCOMPARE(DWORD(r.messages[3].second), DWORD(0x32F1));
    }

    void notificationsReachRegisteredWindowsQueued()
    {
        QObject window;
        QVector<DeviceChange> seen;
        // Failing the HID class makes exactly one registration return null, and refused counts it.
        reg->setRegistrationFailure(GUID_DEVINTERFACE_HID, true);
        int refused = 0;
        for (int c = 0; c < DeviceInterfaceClassCount; ++c)
            refused += RegisterDeviceNotificationW(&window, c) ? 0 : 1;
        reg->setRegistrationFailure(GUID_DEVINTERFACE_HID, false);
        QCOMPARE(refused, 1);
        setDeviceChangeHandler(&window, [&seen](const DeviceChange &c) { seen << c; });
        reg->addInput("USB MIDI"); // not silent
        // The arrival is posted, not called from inside addInput, so it shows up only once the
        // event loop runs.
        QVERIFY(seen.isEmpty()); // queued, never from inside the call
        QTRY_COMPARE(seen.size(), 1);
        QCOMPARE(seen[0].event, DBT_DEVICEARRIVAL);
        QCOMPARE(seen[0].deviceType, DBT_DEVTYP_DEVICEINTERFACE);
        QCOMPARE(seen[0].name, QString("USB MIDI"));
        reg->volumeArrival(0);
        QTRY_COMPARE(seen.size(), 2);
        QCOMPARE(seen[1].deviceType, DBT_DEVTYP_VOLUME);
        // The refused class is not delivered.
        reg->raiseInterfaceChange(true, "keyboard", GUID_DEVINTERFACE_HID);
        reg->removeAll(false);
        QTRY_COMPARE(seen.size(), 3);
        QCOMPARE(seen[2].event, DBT_DEVICEREMOVECOMPLETE);
    }
};

QTEST_GUILESS_MAIN(TestWinmm)
#include "tst_winmm.moc"
