// The virtual port layer as the port code and other programs see it: unique
// names, a callback thread per port, what a port sends reaches every client,
// and nothing calls back after a shutdown.

#include "platform/virtualmidi/virtualmidi.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Shared between the test thread and each port's callback thread. The lists are guarded by the
// mutex, and the flags and counters are atomic. pauseOnCommand is a plain bool, set before the
// port exists.
struct Seen
{
    std::mutex mutex;
    QList<QByteArray> commands;
    QList<std::thread::id> threads;
    // Counts callbacks that start after the test has set shutDown; the shutdown test expects it to
    // stay 0.
    std::atomic<int> afterShutdown{0};
    std::atomic<bool> shutDown{false};
    std::atomic<int> pauseResult{-1};
    bool pauseOnCommand = false;
};

// Records each command and the thread it arrived on. A null pointer is recorded as an empty
// QByteArray, which is how the shutdown test recognises the final empty command.
void callback(LPVM_MIDI_PORT port, const unsigned char *bytes, VM_DWORD length, VM_DWORD_PTR instance)
{
    auto *seen = reinterpret_cast<Seen *>(instance);
    if (seen->shutDown)
        ++seen->afterShutdown;
    {
        std::lock_guard<std::mutex> lock(seen->mutex);
        seen->commands.append(bytes ? QByteArray(reinterpret_cast<const char *>(bytes), int(length)) : QByteArray());
        seen->threads.append(std::this_thread::get_id());
    }
    // Pauses the port from inside its own callback on a data command and stores 1 or 0 from the
    // pause. The shutdown test expects 0, which shows the pause was cut short.
    if (bytes && seen->pauseOnCommand)
        seen->pauseResult = virtualMIDIPause(port, 20000) ? 1 : 0;
}

LPVM_MIDI_PORT create(const QString &name, Seen *seen)
{
    // The Seen pointer travels as the instance value, and callback casts it back.
    return virtualMIDICreatePortEx2(reinterpret_cast<const char16_t *>(name.utf16()), callback,
                                    reinterpret_cast<VM_DWORD_PTR>(seen), 65535, 15);
}

QByteArray hex(const char *text)
{
    // Turns the readable hex strings in the test tables into raw bytes.
    return QByteArray::fromHex(text);
}

} // namespace

class TestVirtualMidi : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // With the system backend off, only the in-process ports exist, so names and counts are
        // under the test's control.
        VirtualMidiControl::setSystemBackendEnabled(false);
    }

    void splitMessages_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("note") << hex("903c64") << QStringList{"903c64"};
        // Running status: after a complete message, bare data bytes reuse the previous status
        // byte, so "403f" becomes "90403f".
        QTest::newRow("running status") << hex("903c64403f") << QStringList{"903c64", "90403f"};
        QTest::newRow("incomplete tail dropped") << hex("903c64803c") << QStringList{"903c64"};
        QTest::newRow("stray zero after message") << hex("903c6400") << QStringList{"903c64"};
        QTest::newRow("program change") << hex("c005c006") << QStringList{"c005", "c006"};
        QTest::newRow("sysex whole") << hex("f07e7f0901f7") << QStringList{"f07e7f0901f7"};
        QTest::newRow("real-time inside") << hex("90f83c64") << QStringList{"f8", "903c64"};
        QTest::newRow("unterminated sysex") << hex("f0010203903c64") << QStringList{"903c64"};
        QTest::newRow("data without status") << hex("3c64") << QStringList{};
    }
    void splitMessages()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QStringList, messages);
        QStringList got;
        for (const QByteArray &m : virtualMidiSplitMessages(stream))
            got << QString::fromLatin1(m.toHex());
        QCOMPARE(got, messages);
        // The second argument caps message length. This sysex is five bytes against a limit of 4,
        // so it is dropped entirely.
        QVERIFY(virtualMidiSplitMessages(hex("f0010203f7"), 4).isEmpty()); // over the sysex limit
    }

    void duplicateAndInvalidNamesAreRefused()
    {
        Seen seen;
        LPVM_MIDI_PORT a = create("Dup", &seen);
        QVERIFY(a);
        // A successful create leaves the last error at 0.
        QCOMPARE(virtualMIDIGetLastError(), VM_DWORD(0));
        QVERIFY(!create("Dup", &seen));
        QCOMPARE(virtualMIDIGetLastError(), VM_ERROR_ALREADY_EXISTS);
        QVERIFY(!create("", &seen));
        QCOMPARE(virtualMIDIGetLastError(), VM_ERROR_INVALID_PARAMETER);
        // A name one character over the maximum length is refused; the error code is not checked
        // for this case.
        QVERIFY(!create(QString(VM_MAX_NAME_LENGTH + 1, 'x'), &seen));
        // Makes the next create fail with the given code, so any error value reported by the layer
        // reaches virtualMIDIGetLastError.
        VirtualMidiControl::failNextCreate(1234);
        QVERIFY(!create("Other", &seen));
        QCOMPARE(virtualMIDIGetLastError(), VM_DWORD(1234));
        QVERIFY(virtualMIDIShutdown(a));
        // The name is free again once the port is gone.
        LPVM_MIDI_PORT b = create("Dup", &seen);
        QVERIFY(b);
        QVERIFY(virtualMIDIShutdown(b));
        // The count of 0 shows the refused creates left no port behind.
        QCOMPARE(VirtualMidiControl::portCount(), 0);
    }

    void commandsReachTheCallbackOnThePortsThread()
    {
        Seen one, two;
        LPVM_MIDI_PORT a = create("One", &one);
        LPVM_MIDI_PORT b = create("Two", &two);
        QVERIFY(a && b);
        auto client = VirtualMidiClient::attach("One");
        QVERIFY(client);
        QVERIFY(!VirtualMidiClient::attach("Nobody"));
        QVERIFY(client->sendIntoPort(hex("903c64403f")));
        // A lone data byte with no status forms no message, so the send is refused.
        QVERIFY(!client->sendIntoPort(hex("3c")));
        auto other = VirtualMidiClient::attach("Two");
        QVERIFY(other->sendIntoPort(hex("b00710")));
        // Delivery happens on the ports' own threads, so the counts are polled.
        QTRY_COMPARE(one.commands.size(), 2);
        QTRY_COMPARE(two.commands.size(), 1);
        QCOMPARE(one.commands, (QList<QByteArray>{hex("903c64"), hex("90403f")}));
        // Callbacks never run on the sending thread. Both commands for one port share that port's
        // thread, and different ports use different threads.
        QVERIFY(one.threads[0] != std::this_thread::get_id());
        QCOMPARE(one.threads[0], one.threads[1]);
        QVERIFY(one.threads[0] != two.threads[0]);

        // What the port sends goes to every client of that port only.
        auto second = VirtualMidiClient::attach("One");
        // The trailing 0x80 is an incomplete message and is dropped, so each client receives only
        // the complete three bytes.
        QVERIFY(virtualMIDISendData(a, reinterpret_cast<const unsigned char *>("\x90\x3c\x64\x80"), 4));
        QCOMPARE(client->receive(2000), hex("903c64"));
        QCOMPARE(second->receive(2000), hex("903c64"));
        // Nothing else is queued for the first client, and the client of the other port received
        // nothing.
        QCOMPARE(client->pending(), 0);
        QCOMPARE(other->pending(), 0);

        QVERIFY(virtualMIDIShutdown(a));
        QVERIFY(virtualMIDIShutdown(b));
    }

    void shutdownEndsCallbacksAndCutsAPauseShort()
    {
        Seen seen;
        seen.pauseOnCommand = true;
        LPVM_MIDI_PORT a = create("Paused", &seen);
        auto client = VirtualMidiClient::attach("Paused");
        QVERIFY(client->sendIntoPort(hex("903c64")));
        QTRY_COMPARE(seen.commands.size(), 1); // now pausing for up to 20 s
        QElapsedTimer clock;
        clock.start();
        // Shutdown has to wake the paused callback. Finishing well under the 20 s pause shows it
        // did.
        QVERIFY(virtualMIDIShutdown(a));
        // Set only after shutdown returns; any callback counted from here on came after shutdown.
        seen.shutDown = true;
        QVERIFY(clock.elapsed() < 15000);
        QCOMPARE(seen.pauseResult.load(), 0);
        QCOMPARE(seen.commands.size(), 2);
        QCOMPARE(seen.commands.last(), QByteArray()); // the empty command
        QVERIFY(!client->sendIntoPort(hex("903c64")));
        QVERIFY(!virtualMIDISendData(a, reinterpret_cast<const unsigned char *>("\x90\x3c\x64"), 3));
        // A closed port's handle is rejected with the invalid-handle error.
        QCOMPARE(virtualMIDIGetLastError(), VM_ERROR_INVALID_HANDLE);
        QVERIFY(!virtualMIDIShutdown(a));
        // Gives a stray late callback 50 ms to show up before the count is checked.
        QTest::qWait(50);
        QCOMPARE(seen.afterShutdown.load(), 0);
    }

    void failedShutdownKeepsThePort()
    {
        Seen seen;
        LPVM_MIDI_PORT a = create("Sticky", &seen);
        // Makes the next shutdown of this port fail with code 31. The port then stays usable,
        // clients can still attach, and the second shutdown removes it.
        VirtualMidiControl::failNextShutdown("Sticky", 31);
        QVERIFY(!virtualMIDIShutdown(a));
        QCOMPARE(virtualMIDIGetLastError(), VM_DWORD(31));
        QVERIFY(VirtualMidiClient::attach("Sticky"));
        QVERIFY(virtualMIDIShutdown(a));
    }
};

QTEST_GUILESS_MAIN(TestVirtualMidi)
#include "tst_virtualmidi.moc"
