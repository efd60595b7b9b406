// The worker with its input and output plug-ins on the multimedia layer's
// device table: rescans, names, opening, settings, feedback, time code out
// and the hot-plug debounce.

#include "midi/core/mididevice.h"
#include "midi/core/midiinput.h"
#include "midi/core/midioutput.h"
#include "midi/core/midiworker.h"
#include "platform/winmm/midiregistry.h"
#include "midiworkerfixture.h"

#include <QtTest>

#include <memory>

// Registers the sent-message kind with Qt's meta-type system so that it can be held in a QVariant.
Q_DECLARE_METATYPE(MidiRegistry::Sent::Kind)

using MidiWorkerFixture::onWorker;

class TestMidiWorker : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;

private slots:
    // The device table is prepared once for the whole case, while init wipes the stored settings
    // before every test so that line settings written by one test cannot be read back by the next.
    void initTestCase() { reg = MidiWorkerFixture::prepareRegistry(); }
    void init() { QSettings().clear(); }
    // Every device added by a test is taken off the table again, so each test starts from an empty
    // table.
    void cleanup() { reg->removeAll(true); }

    void uniqueNamesAndExclusion()
    {
        for (int i = 0; i < 3; ++i)
            reg->addInput("USB MIDI", {true, nullptr});
        reg->addOutput("Microsoft GS Wavetable Synth", {true, nullptr});
        reg->addOutput("USB MIDI", {true, nullptr});
        // The worker lists the devices when it is built, so the names below are checked without
        // any rescan.
        MIDIWorker w;
        // Equal names get a suffix counted from 1 after the first, so three "USB MIDI" inputs
        // become "USB MIDI", "USB MIDI[1]" and "USB MIDI[2]".
        QCOMPARE(w.input()->inputs(), QStringList({"USB MIDI", "USB MIDI[1]", "USB MIDI[2]"}));
        // The plug-in still holds both outputs, but the synth is left out of the listed and usable
        // names, which keep only "USB MIDI".
        QCOMPARE(w.output()->deviceCount(), 2);
        QCOMPARE(w.output()->outputs(), QStringList({"USB MIDI"}));
        QCOMPARE(w.output()->usableNames(), QStringList({"USB MIDI"}));
        // The synth is still reachable by name.
        QCOMPARE(w.output()->sendToUniqueName("Microsoft GS Wavetable Synth", 0x90), 1);
        // Devices live on the worker thread, which is neither this one nor the
        // layer's callback thread.
        QThread *deviceThread = nullptr;
        // The device's thread is read on the worker, because the devices are created there.
        onWorker(&w, [&] { deviceThread = w.input()->device(0)->thread(); });
        QCOMPARE(deviceThread, w.workerThread());
        QVERIFY(deviceThread != QThread::currentThread());
        QCOMPARE(w.input()->name(), QString("MIDI Input"));
        QCOMPARE(w.output()->name(), QString("MIDI Input"));
        // Only the input plug-in offers a configuration dialog.
        QVERIFY(!w.output()->canConfigure());
        QVERIFY(w.input()->canConfigure());
    }

    void openOutcomes_data()
    {
        // Each row pairs an open result from the table with whether the input port should end up
        // open.
        QTest::addColumn<MMRESULT>("code");
        QTest::addColumn<bool>("open");
        QTest::newRow("ok") << MMSYSERR_NOERROR << true;
        QTest::newRow("allocated") << MMSYSERR_ALLOCATED << false;
        QTest::newRow("bad id") << MMSYSERR_BADDEVICEID << false;
        QTest::newRow("nomem") << MMSYSERR_NOMEM << false;
        // A code the table does not list is a failure too, not an open port.
        QTest::newRow("other") << MMSYSERR_ERROR << false;
        QTest::newRow("not enabled") << MMSYSERR_NOTENABLED << false;
    }
    void openOutcomes()
    {
        QFETCH(MMRESULT, code);
        QFETCH(bool, open);
        const auto id = reg->addInput("Keys", {true, nullptr});
        reg->setOpenError(id, code);
        MIDIWorker w;
        // Starting from the opposite of the expected value makes the comparison fail if the lambda
        // never ran.
        bool isOpen = !open;
        onWorker(&w, [&] { isOpen = w.input()->device(0)->isOpen(); });
        QCOMPARE(isOpen, open);
        // A failed open must leave no handle behind in the table.
        QCOMPARE(reg->openHandles(id), open ? 1 : 0);
        // Opening again reports the outcome, leaves at most one handle, and a
        // reopened port still reports each message once.
        bool opened = !open;
        // A second open on an already open port must not add a handle, and a failed one must
        // report false again.
        onWorker(&w, [&] { opened = w.input()->open(0); });
        QCOMPARE(opened, open);
        QCOMPARE(reg->openHandles(id), open ? 1 : 0);
        // Nothing arrives from a port that did not open.
        QSignalSpy spy(&w, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIWorker::signal_valueChanged));
        // The packed message reads from the low byte up: status 0x90 (note on, channel 1), note
        // 0x3C (60) and velocity 0x7F (127).
        reg->inject(id, 0x7F3C90);
        reg->drain();
        if (open) {
            QTRY_COMPARE(spy.count(), 1);
        } else {
            // The wait gives a stray delivery time to show up before asserting that none came.
            QTest::qWait(50);
            QCOMPARE(spy.count(), 0);
        }
    }

    void systemIndexNamesTheInput()
    {
        // The first input at system index 0 fails its capability query, so it is left out of the
        // list and Keys keeps system index 1.
        const auto broken = reg->addInput("Broken", {true, nullptr});
        reg->setCapsError(broken, MMSYSERR_NODRIVER);
        const auto keys = reg->addInput("Keys", {true, nullptr});
        MIDIWorker w;
        QCOMPARE(w.input()->inputs(), QStringList({"Keys"}));
        QSignalSpy spy(&w, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIWorker::signal_valueChanged));
        // The signal carries the system index, the zero-based channel, the note, the velocity and
        // the status with its channel bits cleared.
        reg->inject(keys, 0x7F3C99); // note on, channel 10, velocity 127
        QTRY_COMPARE(spy.count(), 1);
        const QList<QVariant> args = spy.takeFirst();
        QCOMPARE(args[0].toUInt(), 1u); // the system index, though at list position 0
        QCOMPARE(args[1].toUInt(), 9u);
        QCOMPARE(args[2].toUInt(), 60u);
        // Velocity 127 is reported as 255, the top of the uchar range.
        QCOMPARE(args[3].value<uchar>(), uchar(255));
        QCOMPARE(args[4].toUInt(), 0x90u);
        uchar channel = 0;
        // Line settings are looked up by system index, so index 1 finds Keys and index 0, the
        // broken device, is refused.
        QVERIFY(w.input()->lineSettings(1, &channel, nullptr));
        QVERIFY(!w.input()->lineSettings(0, &channel, nullptr));
        // No device has system index 7, so the open is refused.
        QVERIFY(!w.input()->open(7));
        // The index uint(-1) asks for the plug-in's general description rather than one device's.
        QVERIFY(w.input()->infoText(uint(-1)).contains("This plugin provides input support for various MIDI devices."));
        QVERIFY(w.input()->infoText(1).contains("<B>Keys</B><P>Device is working correctly.</P>"));
        QVERIFY(w.input()->infoText(1).contains("<B>Feedback Line:</B> None<BR/>"));
    }

    void settingsSurviveARescan()
    {
        reg->addInput("Keys", {true, nullptr});
        reg->addOutput("Out A", {true, nullptr});
        const auto outB = reg->addOutput("Out B", {true, nullptr});
        {
            MIDIWorker w;
            uchar channel = 99;
            int feedback = 99;
            // A fresh line reads channel 0 and feedback -1, and nothing is written to the
            // FeedBackLine key until a line is set.
            QVERIFY(w.input()->lineSettings(0, &channel, &feedback));
            QCOMPARE(int(channel), 0);
            QCOMPARE(feedback, -1);
            QVERIFY(!QSettings().contains("MIDIInput/Inputs/0/FeedBackLine"));
            QVERIFY(w.input()->setLine(0, 1, 16)); // from this thread: runs on the worker
            QCOMPARE(QSettings().value("MIDIInput/Inputs/0/FeedBackLine").toUInt(), 1u);
            // The rescan rebuilds the devices, so the values read afterwards must come from the
            // stored settings, not from the old device objects.
            onWorker(&w, [&] { w.input()->rescan(); });
            QSettings settings;
            QCOMPARE(settings.value("midiinput/0/feedbackid").toUInt(), 1u);
            QCOMPARE(settings.value("midiinput/0/midichannel").toInt(), 16);
            QVERIFY(w.input()->lineSettings(0, &channel, &feedback));
            QCOMPARE(int(channel), 16);
            QCOMPARE(feedback, 1);
            QVERIFY(w.input()->infoText(0).contains("<B>MIDI Channel:</B> Any<BR/>"));
            QVERIFY(w.input()->infoText(0).contains("MIDI Output 2: Out B"));
            // Feedback goes out on the chosen line, on channel 0 for "any".
            w.input()->feedBack(0, 129, 0);
            QTRY_COMPARE(reg->sent(outB).size(), 1);
            QCOMPARE(reg->sent(outB)[0].message, DWORD(0x000080));
            // No feedback line stored as 4294967295: none, and no FeedBackLine write.
            QVERIFY(w.input()->setLine(0, -1, 3));
        }
        QSettings settings;
        QCOMPARE(settings.value("midiinput/0/feedbackid").toUInt(), 4294967295u);
        // With the FeedBackLine group gone, the second worker reads channel 3 and no feedback line
        // back from what was stored under midiinput/0.
        settings.remove("MIDIInput");
        settings.sync();
        MIDIWorker again;
        int feedback = 0;
        uchar channel = 0;
        QVERIFY(again.input()->lineSettings(0, &channel, &feedback));
        QCOMPARE(feedback, -1);
        QCOMPARE(int(channel), 3);
        QVERIFY(!QSettings().contains("MIDIInput/Inputs/0/FeedBackLine"));
    }

    void outputListFollowsSwaps()
    {
        const auto a = reg->addOutput("Out A", {true, nullptr});
        MIDIWorker w;
        QCOMPARE(w.output()->outputs(), QStringList({"Out A"}));
        // Same count, another port: the list is rebuilt, and the old handle is gone.
        reg->remove(a, true);
        const auto b = reg->addOutput("Out B", {true, nullptr});
        onWorker(&w, [&] { w.output()->rescan(); });
        QCOMPARE(w.output()->outputs(), QStringList({"Out B"}));
        QCOMPARE(reg->openHandles(a), 0);
        QCOMPARE(reg->openHandles(b), 1);
        // Unchanged: nothing is reopened.
        QSignalSpy removed(w.output(), &MIDIOutput::deviceRemoved);
        onWorker(&w, [&] { w.output()->rescan(); });
        QCOMPARE(removed.count(), 0);
        reg->addOutput("Out C", {true, nullptr});
        onWorker(&w, [&] { w.output()->rescan(); });
        QCOMPARE(w.output()->outputs(), QStringList({"Out B", "Out C"}));
        // Adding a third port while B stays is expected to announce exactly one removal during the
        // rebuild.
        QCOMPARE(removed.count(), 1);
    }

    void mtcOutSequence()
    {
        const auto out = reg->addOutput("Clock", {true, nullptr});
        MIDIWorker w;
        using K = MidiRegistry::Sent::Kind;
        // Each step gives a time in milliseconds and the kinds of messages that sending it must
        // produce, in order.
        struct Step { qulonglong ms; QVector<K> kinds; };
        const Step steps[] = {
            {1000, {K::Reset, K::Long}},
            {1400, {}},
            {1800, QVector<K>(8, K::Short)},
            {5000, {K::Reset, K::Long}},
            {4000, {K::Reset, K::Long}}, // backwards
        };
        for (const Step &s : steps) {
            reg->clearSent(out);
            // Every step must reach exactly one output, the one named Clock.
            QCOMPARE(w.output()->sendMtcToName("Clock", s.ms, 25), 1);
            const auto log = reg->sent(out);
            QCOMPARE(log.size(), s.kinds.size());
            for (int i = 0; i < log.size(); ++i)
                QCOMPARE(log[i].kind, s.kinds[i]);
            if (s.ms == 1800) {
                for (int p = 0; p < 8; ++p) {
                    QCOMPARE(int(log[p].message & 0xFF), 0xF1);
                    // Each quarter frame keeps status 0xF1 in its low byte, and the high nibble of
                    // its data byte, bits 12 to 15 of the message, is the piece number 0 to 7.
                    QCOMPARE(int((log[p].message >> 12) & 0xF), p);
                }
            }
        }
        // The golden full frame, and a refused frame rate.
        reg->clearSent(out);
        // Sending a later time and then an earlier one makes the second call a backwards jump, so
        // the last message logged is a full frame for 1500 ms.
        w.output()->sendMtcToName("Clock", 1500 + 100000, 30);
        w.output()->sendMtcToName("Clock", 1500, 30);
        // At 30 frames per second 1500 ms is 1 second and 15 frames, which appear as 01 and 0f,
        // with the rate code for 30 held in the hour byte 60.
        QCOMPARE(reg->sent(out).last().bytes.toHex(' '), QByteArray("f0 7f 7f 01 01 60 00 01 0f f7"));
        reg->clearSent(out);
        w.output()->sendMtcToName("Clock", 90000, 0);
        w.output()->sendMtcToName("Clock", 90000, -30);
        // A rate of zero or below sends nothing at all, not even a reset.
        QCOMPARE(reg->sent(out).size(), 0);
        // An excluded output sends no time code.
        const auto synth = reg->addOutput("Microsoft GS Wavetable Synth", {true, nullptr});
        // The rescan puts the synth on the plug-in's table, so it is refused here because it is
        // excluded, not because it is unknown.
        onWorker(&w, [&] { w.output()->rescan(); });
        w.output()->sendMtcToName("Microsoft GS Wavetable Synth", 1000, 25);
        QCOMPARE(reg->sent(synth).size(), 0);
    }

    void mtcIn()
    {
        const auto in = reg->addInput("Clock In", {true, nullptr});
        MIDIWorker w;
        QSignalSpy spy(&w, &MIDIWorker::signal_mtcChanged);
        // 01:02:03 frame 4 at 25 fps, pieces 0..7, then a piece 8 that is ignored.
        const int nibbles[8] = {4, 0, 3, 0, 2, 0, 1, 2};
        for (int p = 0; p < 8; ++p)
            reg->inject(in, 0xF1 | DWORD((p * 16 + nibbles[p]) << 8));
        // Data byte 0x8F names piece 8, which is out of range and must neither add a second signal
        // nor disturb the decoded time.
        reg->inject(in, 0xF1 | DWORD(0x8F << 8));
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toUInt(), 0u);
        // 1 h 2 min 3 s is 3723 s, and 4 frames at 25 fps are 160 ms, which gives 3723160 ms.
        QCOMPARE(spy[0][1].toULongLong(), 3723160ull);
        QCOMPARE(w.input()->mtcFrameRate(), 25);
    }

    void hotPlugDebounce()
    {
        QObject window;
        MIDIWorker w;
        // Device notifications need a window object to be registered against.
        w.registerDeviceNotifications(&window);
        QSignalSpy rescans(&w, &MIDIWorker::rescanned);
        QSignalSpy added(&w, &MIDIWorker::signal_deviceAdded);
        QElapsedTimer sinceLast;
        for (int i = 0; i < 3; ++i) {
            // Each added input raises an arrival notification.
            reg->addInput(QString("Plug %1").arg(i)); // an arrival notification each
            QCoreApplication::processEvents();
            // The timer restarts after each arrival, so it measures from the last one only.
            sinceLast.start();
            QTest::qWait(100);
        }
        QTRY_COMPARE_WITH_TIMEOUT(rescans.count(), 1, 3000);
        // Not before the single shot's interval (less the coarse timer's slack).
        QVERIFY2(sinceLast.elapsed() >= 475, QByteArray::number(sinceLast.elapsed()));
        // A further wait shows that the three arrivals lead to no second rescan.
        QTest::qWait(800);
        QCOMPARE(rescans.count(), 1);
        QCOMPARE(w.input()->inputs().size(), 3);
        // A single rescan still announces each of the three new devices.
        QCOMPARE(added.count(), 3);
        // A USB stick's volume alone does not rescan.
        reg->volumeArrival(0);
        reg->volumeArrival(4);
        QTest::qWait(800);
        QCOMPARE(rescans.count(), 1);
    }

    void registrationFailureStillWorks()
    {
        QObject window;
        // The disk interface registration is made to fail before the worker registers its
        // notifications.
        reg->setRegistrationFailure(GUID_DEVINTERFACE_DISK, true);
        MIDIWorker w;
        // The debug message logged on the failed registration is expected here, so it does not
        // count as unexpected output.
        QTest::ignoreMessage(QtDebugMsg, "注册失败");
        w.registerDeviceNotifications(&window);
        reg->setRegistrationFailure(GUID_DEVINTERFACE_DISK, false);
        QSignalSpy rescans(&w, &MIDIWorker::rescanned);
        reg->addInput("Late");
        // A MIDI arrival still triggers a rescan, so the other registrations stay in place after
        // the disk one fails.
        QTRY_COMPARE_WITH_TIMEOUT(rescans.count(), 1, 3000);
        QCOMPARE(w.input()->inputs(), QStringList({"Late"}));
    }
};

// A core application without widgets is enough for these tests.
QTEST_GUILESS_MAIN(TestMidiWorker)
#include "tst_midiworker.moc"
