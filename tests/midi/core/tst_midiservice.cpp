// The service end to end: input injected on the multimedia layer's callback
// thread reaches MIDIService's signals on the GUI thread; sends by name reach
// the outputs; a VQ64 console gives control changes only.

#include "midi/core/midiservice.h"
#include "midi/core/midiworker.h"
#include "platform/winmm/midiregistry.h"

#include <QtTest>

// All slots share one registry and one service in declaration order. Ports added in initTestCase
// persist, and the hot-plug slot adds a third input last.
class TestMidiService : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;
    // These are registry handles used to inject input and to read each output's sent log.
    MidiRegistry::PortId keys = 0, console = 0, out = 0, synth = 0;
    QObject window;

private slots:
    void initTestCase()
    {
        // With the system backend off only the ports added here exist, so the keys port is input 0
        // and the console input 1.
        MidiRegistry::setSystemBackendEnabled(false);
        // Both names are set before QSettings is first used, so stored values land under the names
        // set here.
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("LumaretAssist");
        reg = MidiRegistry::instance();
        keys = reg->addInput("Test Keys", {true, nullptr});
        console = reg->addInput("X Lumaret VQ64 Y", {true, nullptr});
        out = reg->addOutput("Out", {true, nullptr});
        synth = reg->addOutput("Microsoft GS Wavetable Synth", {true, nullptr});

        // create succeeds once; a second call fails and the first instance stays in place.
        QVERIFY(!MIDIService::instance());
        QVERIFY(MIDIService::create(&window));
        QVERIFY(!MIDIService::create(&window));
        QVERIFY(MIDIService::instance());
        QCOMPARE(MIDIService::instance()->notificationWindow(), &window);
    }

    void listsAndCounts()
    {
        MIDIService *s = MIDIService::instance();
        // The synth output counts in outputCount but is left out of outputs() and
        // usableOutputNames(); only the console-named input counts in consoleCount.
        QCOMPARE(s->inputs(), QStringList({"Test Keys", "X Lumaret VQ64 Y"}));
        QCOMPARE(s->outputs(), QStringList({"Out"}));
        QCOMPARE(s->inputCount(), 2);
        QCOMPARE(s->outputCount(), 2);
        QCOMPARE(s->consoleCount(), 1);
        QCOMPARE(s->usableOutputNames(), QStringList({"Out"}));
        // Byte values are kept per index and name with default 0, so writing index 1 leaves index
        // 0 unchanged.
        QCOMPARE(s->byteValue(0, "x"), uchar(0));
        s->setByteValue(1, "x", 7);
        QCOMPARE(s->byteValue(1, "x"), uchar(7));
        QCOMPARE(s->byteValue(0, "x"), uchar(0));
    }

    void inputReachesValueChangedOnTheGuiThread_data()
    {
        // Packed words have the status in the low byte. Values arrive doubled: data 100 gives 200,
        // 0x40 gives 128 and 0x7F gives 255. A note off reports 0.
        QTest::addColumn<uint>("message");
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<uint>("channel");
        QTest::addColumn<uint>("cc");
        QTest::addColumn<int>("value");
        QTest::addColumn<uint>("ccType");
        QTest::newRow("note on") << 0x643C90u << true << 0u << 60u << 200 << 0x90u;
        QTest::newRow("note on full") << 0x7F3C93u << true << 3u << 60u << 255 << 0x90u;
        QTest::newRow("controller") << 0x4007B5u << true << 5u << 7u << 128 << 0xB0u;
        QTest::newRow("note off") << 0x403C80u << true << 0u << 60u << 0 << 0x80u;
        QTest::newRow("pitch wheel") << 0x4000E0u << false << 0u << 0u << 0 << 0u;
        QTest::newRow("program change") << 0x10C5u << false << 0u << 0u << 0 << 0u;
    }
    void inputReachesValueChangedOnTheGuiThread()
    {
        QFETCH(uint, message);
        QFETCH(bool, arrives);
        MIDIService *s = MIDIService::instance();
        QList<QList<QVariant>> got;
        bool onGuiThread = true;
        auto c = connect(s, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIService::valueChanged), this,
                         [&](uint input, uint channel, uint cc, uchar value, uint ccType) {
                             // The lambda runs in the receiver's thread, the test object's, and
                             // records whether that always held.
                             onGuiThread = onGuiThread && QThread::currentThread() == thread();
                             got.append({input, channel, cc, int(value), ccType});
                         });
        QCOMPARE(reg->inject(keys, message), 1);
        // A marker behind it: once the marker is through, the message would be too.
        reg->inject(keys, 0x017FB0);
        QTRY_VERIFY(!got.isEmpty() && got.last()[2].toUInt() == 127u);
        disconnect(c);
        QVERIFY(onGuiThread);
        QCOMPARE(got.size(), arrives ? 2 : 1);
        if (!arrives)
            return;
        // Input 0 is the keys port.
        QCOMPARE(got[0][0].toUInt(), 0u);
        QTEST(got[0][1].toUInt(), "channel");
        QTEST(got[0][2].toUInt(), "cc");
        QTEST(got[0][3].toInt(), "value");
        QTEST(got[0][4].toUInt(), "ccType");
    }

    void consoleGivesControlChangesOnly()
    {
        MIDIService *s = MIDIService::instance();
        // The console's messages must arrive only through the MIDIKey overload. Notes and
        // controllers both name the key by their first data byte, so 0x5B is Mode (91).
        QSignalSpy plain(s, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIService::valueChanged));
        QSignalSpy keyed(s, QOverload<uint, MIDIKey, QVariant>::of(&MIDIService::valueChanged));
        struct Step { DWORD message; bool announced; int key; QVariant value; };
        const Step steps[] = {
            {0x4001B0, true, 1, 128 / 255.0}, // cc 1 data 64
            {0x4001B0, false, 0, {}},         // the same again
            {0x000290, false, 0, {}},         // cc 2 data 0 first
            {0x010290, true, 2, 2 / 255.0},   // then data 1
            {0x7F5BB0, true, 91, 1},          // Mode pressed
            {0x005B80, true, 91, 0},          // released by note off
            {0x7F4EB0, false, 0, {}},         // key 78 has no control
        };
        for (const Step &st : steps)
            reg->inject(console, st.message);
        // Marker: button U1 (124) is always announced.
        reg->inject(console, 0x7F7CB0);
        // The U1 marker is 0x7C; announcements are then matched in order, skipping steps that must
        // stay silent.
        QTRY_VERIFY(!keyed.isEmpty() && keyed.last()[1].value<MIDIKey>().key() == 124);
        QList<QList<QVariant>> expected;
        int i = 0;
        for (const Step &st : steps) {
            if (!st.announced)
                continue;
            QVERIFY2(i < keyed.size(), "missing announcement");
            const QList<QVariant> &args = keyed.at(i++);
            QCOMPARE(args[0].toUInt(), 1u);
            QCOMPARE(args[1].value<MIDIKey>().key(), st.key);
            QCOMPARE(args[2].type(), st.value.type());
            QCOMPARE(args[2], st.value);
        }
        // The one extra announcement is the marker.
        QCOMPARE(keyed.size(), i + 1);
        // Key 1 is the analog AT1, group 4.
        QCOMPARE(keyed[0][1].value<MIDIKey>().group(), 4);
        QCOMPARE(plain.count(), 0);
    }

    void buildShortMessage()
    {
        uchar out[4] = {9, 9, 9, 9};
        // Returns the buffer it filled. A note on with value 0 is written as note off 0x80, value
        // 255 halves to 0x7F, channel 2 is or-ed into the status and the fourth byte is 0.
        QCOMPARE(MIDIService::buildShortMessage(0, 60, 0, 0x90, out), out);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4).toHex(' '), QByteArray("80 3c 00 00"));
        MIDIService::buildShortMessage(2, 7, 255, 0xB0, out);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4).toHex(' '), QByteArray("b2 07 7f 00"));
    }

    void sendsByName()
    {
        MIDIService *s = MIDIService::instance();
        reg->clearSent(out);
        reg->clearSent(synth);
        s->sendToOutput("Out", 0x643C90);
        // The wavetable synth is missing from outputs() but still takes a send under its full
        // exact name.
        s->sendToOutput("out", 0x643C91); // exact names only
        s->sendToOutput("Microsoft GS Wavetable Synth", 0x01);
        QCOMPARE(reg->sent(out).size(), 1);
        QCOMPARE(reg->sent(out)[0].message, DWORD(0x643C90));
        QCOMPARE(reg->sent(synth).size(), 1);
        s->sendMtc("Out", 1500, 30);
        QCOMPARE(reg->sent(out).last().bytes.toHex(' '), QByteArray("f0 7f 7f 01 01 60 00 01 0f f7"));
        s->sendMtc("Out", 1600, 0); // refused, no division by zero
        // The refused call leaves the count where the accepted MTC send left it.
        QCOMPARE(reg->sent(out).size(), 3);
        // Index 0 is the Out port. Value 200 halves to 0x64 on channel 1, and index 5 has no
        // output.
        QVERIFY(s->sendMessageAt(0, 1, 7, 200, 0xB0));
        QCOMPARE(reg->sent(out).last().message, DWORD(0x6407B1));
        QVERIFY(!s->sendMessageAt(5, 1, 7, 200, 0xB0));
    }

    void hotPlugThroughTheService()
    {
        MIDIService *s = MIDIService::instance();
        QSignalSpy added(s, &MIDIService::midiDeviceAdded);
        QSignalSpy removed(s, &MIDIService::midiDeviceRemoved);
        // This port is added with a notification, so the service rescans. The two existing inputs
        // are reported removed and added again, and the new port comes last at index 2.
        reg->addInput("Late Keys"); // notifies
        QTRY_COMPARE_WITH_TIMEOUT(s->inputs().size(), 3, 3000);
        QTRY_VERIFY(added.count() >= 3);
        QCOMPARE(removed.count(), 2); // every input is closed and reopened
        QCOMPARE(removed[0][0].toString(), QString("Test Keys"));
        QCOMPARE(added.last()[0].value<MIDIDeviceInfo>().uniqueName, QString("Late Keys"));
        QCOMPARE(added.last()[0].value<MIDIDeviceInfo>().index, 2);
    }
};

QTEST_GUILESS_MAIN(TestMidiService)
#include "tst_midiservice.moc"
