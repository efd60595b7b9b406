// Adding and removing one device at a time on the input and output plug-ins,
// against ports of the multimedia layer's device table that appeared after
// the worker's last rescan.

#include "midi/core/mididevice.h"
#include "midi/core/midiinput.h"
#include "midi/core/midioutput.h"
#include "midi/core/midiworker.h"
#include "platform/winmm/midiregistry.h"
#include "midiworkerfixture.h"

#include <QtTest>

#include <atomic>
#include <thread>

using MidiWorkerFixture::onWorker;

// Each slot starts from cleared settings and an empty registry, so it builds its own ports and its
// own MIDIWorker.
class TestMidiSingleDevice : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;

private slots:
    void initTestCase() { reg = MidiWorkerFixture::prepareRegistry(); }
    void init() { QSettings().clear(); }
    // The flag passed to removeAll is the same one passed to remove later in this file.
    void cleanup() { reg->removeAll(true); }

    void inputAddedOpensAndReports()
    {
        reg->addInput("Keys", {true, nullptr});
        // Only Keys is listed after the worker is built, so the later ports need addDevice to
        // appear.
        MIDIWorker w;
        // Ports that came without a notification: no rescan lists them.
        const auto pads = reg->addInput("Pads", {true, nullptr});
        const auto keys2 = reg->addInput("Keys", {true, nullptr});
        QCOMPARE(w.input()->inputs(), QStringList({"Keys"}));

        QSignalSpy added(w.input(), &MIDIInput::deviceAdded);
        QSignalSpy announced(&w, &MIDIWorker::signal_deviceAdded);
        QSignalSpy changed(w.input(), &QLCInPlugin::configurationChanged);
        QSignalSpy values(&w, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIWorker::signal_valueChanged));
        bool ok = false;
        // Index 1 is the system index Pads got from the registry. One addDevice call must open the
        // port and emit deviceAdded, configurationChanged and the worker's signal once each.
        onWorker(&w, [&] {
            auto *dev = new MIDIDevice(MIDIDevice::Input, 1);
            dev->setName("Pads");
            ok = w.input()->addDevice(dev);
        });
        QVERIFY(ok);
        QCOMPARE(w.input()->inputs(), QStringList({"Keys", "Pads"}));
        QCOMPARE(added.count(), 1);
        QCOMPARE(added[0][0].value<MIDIDeviceInfo>().index, 1);
        QCOMPARE(added[0][0].value<MIDIDeviceInfo>().uniqueName, QString("Pads"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(announced.count(), 1); // on to the service
        QCOMPARE(reg->openHandles(pads), 1);
        // Owned by the plug-in, and its input reaches the worker by system index.
        QObject *parent = nullptr;
        // The parent is read inside onWorker, the same way device() is called throughout this
        // file.
        onWorker(&w, [&] { parent = w.input()->device(1)->parent(); });
        QCOMPARE(parent, static_cast<QObject *>(w.input()));
        // A note on, channel 1, data 127 must arrive tagged with input 1, the system index, and
        // value 255.
        reg->inject(pads, 0x7F3C91);
        QTRY_COMPARE(values.count(), 1);
        QCOMPARE(values[0][0].toUInt(), 1u);
        QCOMPARE(values[0][1].toUInt(), 1u);
        QCOMPARE(values[0][3].value<uchar>(), uchar(255));

        // A second port of a listed product name is numbered.
        onWorker(&w, [&] {
            // Keys at system index 2 repeats a listed name, so it is listed as Keys[1].
            auto *dev = new MIDIDevice(MIDIDevice::Input, 2);
            dev->setName("Keys");
            ok = w.input()->addDevice(dev);
        });
        QVERIFY(ok);
        QCOMPARE(w.input()->inputs(), QStringList({"Keys", "Pads", "Keys[1]"}));
        QCOMPARE(reg->openHandles(keys2), 1);
        QCOMPARE(added.count(), 2);
    }

    void inputAddRefusals()
    {
        reg->addInput("Keys", {true, nullptr});
        const auto extra = reg->addInput("Extra", {true, nullptr});
        MIDIWorker w;
        QSignalSpy added(w.input(), &MIDIInput::deviceAdded);
        bool nullRefused = false, listedRefused = false, takenRefused = false, roleRefused = false;
        // The refusals are a null pointer, the device already listed at 0, a new device at index 1
        // where Extra is listed, and an output-role device. The stack devices are destroyed when
        // the lambda ends.
        onWorker(&w, [&] {
            nullRefused = !w.input()->addDevice(nullptr);
            listedRefused = !w.input()->addDevice(w.input()->device(0));
            MIDIDevice sameIndex(MIDIDevice::Input, 1);
            takenRefused = !w.input()->addDevice(&sameIndex);
            MIDIDevice output(MIDIDevice::Output, 5);
            roleRefused = !w.input()->addDevice(&output);
        });
        QVERIFY(nullRefused);
        QVERIFY(listedRefused);
        QVERIFY(takenRefused);
        QVERIFY(roleRefused);
        // From a thread that is not the plug-in's: refused, nothing touched.
        MIDIDevice here(MIDIDevice::Input, 7);
        // Both calls come from the test thread and must fail without reparenting the device.
        QVERIFY(!w.input()->addDevice(&here));
        QVERIFY(!w.input()->removeDevice(&here));
        QCOMPARE(here.parent(), nullptr);
        QCOMPARE(added.count(), 0);
        // Both scanned ports stay listed, and Extra keeps its single handle.
        QCOMPARE(w.input()->deviceCount(), 2);
        QCOMPARE(reg->openHandles(extra), 1);
    }

    void inputRemovedClosesSavesAndDeletes()
    {
        const auto keys = reg->addInput("Keys", {true, nullptr});
        const auto pads = reg->addInput("Pads", {true, nullptr});
        MIDIWorker w;
        QCOMPARE(reg->openHandles(pads), 1);
        QSignalSpy removed(w.input(), &MIDIInput::deviceRemoved);
        QSignalSpy announced(&w, &MIDIWorker::signal_deviceRemoved);
        QSignalSpy changed(w.input(), &QLCInPlugin::configurationChanged);
        QSignalSpy values(&w, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIWorker::signal_valueChanged));
        std::atomic<bool> destroyed{false};
        bool ok = false, unlistedRefused = false, unlistedKept = false;
        // The destroyed hook is connected before removal so its flag shows whether deletion
        // happened inside removeDevice.
        onWorker(&w, [&] {
            MIDIDevice *dev = w.input()->device(1);
            connect(dev, &QObject::destroyed, [&destroyed] { destroyed = true; });
            // This channel must be saved on removal under midiinput/1/midichannel, keyed by system
            // index.
            dev->setMidiChannel(5);
            ok = w.input()->removeDevice(dev);
            // A device that was never listed stays the caller's.
            QPointer<MIDIDevice> stray = new MIDIDevice(MIDIDevice::Input, 1);
            unlistedRefused = !w.input()->removeDevice(stray);
            unlistedKept = !stray.isNull();
            // The refused stray is still alive and must be deleted here.
            delete stray;
        });
        QVERIFY(ok);
        QVERIFY(unlistedRefused);
        QVERIFY(unlistedKept);
        QVERIFY(destroyed); // at once, not later
        QCOMPARE(w.input()->inputs(), QStringList({"Keys"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][0].value<MIDIDeviceInfo>().name, QString("Pads"));
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced[0][0].toString(), QString("Pads"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reg->openHandles(pads), 0);
        QCOMPARE(QSettings().value("midiinput/1/midichannel").toInt(), 5);
        // The removed port is silent; the other one still reports.
        reg->inject(pads, 0x7F3C90);
        reg->inject(keys, 0x7F3D90);
        QTRY_COMPARE(values.count(), 1);
        // Draining and a short wait give any late delivery from Pads the chance to show before the
        // count is checked again.
        reg->drain();
        QTest::qWait(20);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values[0][0].toUInt(), 0u);
        QCOMPARE(values[0][2].toUInt(), 0x3Du);
        // After removal, lineSettings has nothing for index 1.
        QVERIFY(!w.input()->lineSettings(1, nullptr, nullptr));
    }

    void outputAddedOpensAndIsReachable()
    {
        reg->addOutput("Out A", {true, nullptr});
        MIDIWorker w;
        const auto b = reg->addOutput("Out B", {true, nullptr});
        const auto synth = reg->addOutput("Microsoft GS Wavetable Synth", {true, nullptr});
        QSignalSpy added(w.output(), &MIDIOutput::deviceAdded);
        QSignalSpy changed(w.output(), &QLCOutPlugin::configurationChanged);
        bool okB = false, okSynth = false, takenRefused = false, roleRefused = false, listedRefused = false;
        // Adding the same pointer a second time is refused.
        onWorker(&w, [&] {
            auto *dev = new MIDIDevice(MIDIDevice::Output, 1);
            dev->setName("Out B");
            okB = w.output()->addDevice(dev);
            listedRefused = !w.output()->addDevice(dev);
            auto *s = new MIDIDevice(MIDIDevice::Output, 2);
            s->setName("Microsoft GS Wavetable Synth");
            okSynth = w.output()->addDevice(s);
            MIDIDevice sameIndex(MIDIDevice::Output, 1);
            sameIndex.setName("Out B");
            // Index 1 is now held by Out B, so a second device at that index is refused; it stays
            // unowned and dies with the lambda.
            takenRefused = !w.output()->addDevice(&sameIndex);
            MIDIDevice input(MIDIDevice::Input, 9);
            roleRefused = !w.output()->addDevice(&input);
        });
        QVERIFY(okB);
        QVERIFY(okSynth);
        QVERIFY(listedRefused);
        QVERIFY(takenRefused);
        QVERIFY(roleRefused);
        QCOMPARE(added.count(), 2);
        QCOMPARE(added[0][0].value<MIDIDeviceInfo>().index, 1);
        QCOMPARE(added[0][0].value<MIDIDeviceInfo>().input, false);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(w.output()->deviceCount(), 3);
        // The synth is listed and opened, but not offered and not usable.
        QCOMPARE(w.output()->outputs(), QStringList({"Out A", "Out B"}));
        QCOMPARE(w.output()->usableNames(), QStringList({"Out A", "Out B"}));
        QCOMPARE(reg->openHandles(b), 1);
        QCOMPARE(reg->openHandles(synth), 1);
        // sendToUniqueName returns 1 when a listed output took the message, and 0 when none has
        // that name.
        QCOMPARE(w.output()->sendToUniqueName("Out B", 0x643C90), 1);
        const auto log = reg->sent(b);
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0].message, DWORD(0x643C90));
        MIDIDevice here(MIDIDevice::Output, 7);
        QVERIFY(!w.output()->addDevice(&here));
    }

    void outputRemovedIsUnreachableAndDeletedLater()
    {
        reg->addOutput("Out A", {true, nullptr});
        const auto b = reg->addOutput("Out B", {true, nullptr});
        MIDIWorker w;
        QCOMPARE(reg->openHandles(b), 1);
        QSignalSpy removed(w.output(), &MIDIOutput::deviceRemoved);
        QSignalSpy changed(w.output(), &QLCOutPlugin::configurationChanged);
        std::atomic<bool> destroyed{false};
        bool ok = false, stillThere = false, unlistedRefused = false;
        onWorker(&w, [&] {
            MIDIDevice *dev = nullptr;
            // Devices are looked up among the plug-in's direct children by system index, since the
            // plug-in owns them.
            const auto children = w.output()->findChildren<MIDIDevice *>(QString(), Qt::FindDirectChildrenOnly);
            for (MIDIDevice *c : children)
                if (c->index() == 1)
                    dev = c;
            // With no device at index 1 the flags stay false, so the checks below fail.
            if (!dev)
                return;
            connect(dev, &QObject::destroyed, [&destroyed] { destroyed = true; });
            ok = w.output()->removeDevice(dev);
            // Output removal closes the port at once but defers deletion, unlike the input side,
            // which deletes during removeDevice.
            stillThere = !destroyed; // deletion waits for the event loop
            MIDIDevice stray(MIDIDevice::Output, 1);
            unlistedRefused = !w.output()->removeDevice(&stray);
        });
        QVERIFY(ok);
        QVERIFY(stillThere);
        QVERIFY(unlistedRefused);
        // The device goes once the worker's event loop runs; QTRY_VERIFY waits for it.
        QTRY_VERIFY(destroyed);
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed[0][0].value<MIDIDeviceInfo>().uniqueName, QString("Out B"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reg->openHandles(b), 0);
        QCOMPARE(w.output()->outputs(), QStringList({"Out A"}));
        QCOMPARE(w.output()->sendToUniqueName("Out B", 0x643C90), 0);
        QVERIFY(reg->sent(b).isEmpty());
    }

    void outputNumbersAreSystemIndexes()
    {
        const auto broken = reg->addOutput("Broken", {true, nullptr});
        // Broken holds system index 0, but its caps query fails, so only Out B at system index 1
        // is listed.
        reg->setCapsError(broken, MMSYSERR_NODRIVER);
        const auto b = reg->addOutput("Out B", {true, nullptr});
        MIDIWorker w;
        // Listed at position 0, named by its system index 1.
        QCOMPARE(w.output()->outputs(), QStringList({"Out B"}));
        QCOMPARE(reg->openHandles(b), 1);
        QString name0 = "unset", name1;
        onWorker(&w, [&] {
            // device() takes a system index: 0 has no device and 1 is Out B.
            name0 = w.output()->device(0) ? w.output()->device(0)->name() : QString();
            name1 = w.output()->device(1) ? w.output()->device(1)->name() : QString();
        });
        QVERIFY(name0.isEmpty());
        QCOMPARE(name1, QString("Out B"));
        QVERIFY(w.output()->infoText(1).contains("<B>Out B</B>"));
        // infoText also takes a system index; index 0 gives no bold name.
        QVERIFY(!w.output()->infoText(0).contains("<B>"));
        // close(0) leaves Out B's handle alone, while close and open on 1 drop and restore it.
        onWorker(&w, [&] { w.output()->close(0); });
        QCOMPARE(reg->openHandles(b), 1);
        onWorker(&w, [&] { w.output()->close(1); });
        QCOMPARE(reg->openHandles(b), 0);
        onWorker(&w, [&] { w.output()->open(1); });
        QCOMPARE(reg->openHandles(b), 1);
        // Sends by list position still address position 0.
        QVERIFY(w.output()->sendMessageAt(0, 0, 7, 200, 0xB0));
        QCOMPARE(reg->sent(b).size(), 1);
    }

    // Sends from this thread while the worker rebuilds the list: each port
    // ends with exactly one open handle (a lazy open in a send must not race
    // the rescan's open and leak a second handle).
    void sendsDuringRescansOpenOnce()
    {
        const auto a = reg->addOutput("Out A", {true, nullptr});
        MIDIWorker w;
        std::atomic<bool> stop{false};
        std::atomic<int> sends{0};
        MIDIOutput *out = w.output();
        std::atomic<int> sendsDuringRescans{0};
        // The sender's running count of accepted sends shows whether sends really overlapped each
        // rescan.
        std::thread sender([&] {
            while (!stop) {
                sends += out->sendToUniqueName("Out A", 0x643C90);
            }
        });
        // Joined on every way out, a failed comparison included.
        struct Joiner {
            std::atomic<bool> &stop;
            std::thread &t;
            // Declared after the sender, so it is destroyed first and joins the thread before
            // std::thread's destructor would see it still joinable and terminate.
            ~Joiner() { stop = true; t.join(); }
        } joiner{stop, sender};
        // A loaded machine may not schedule the sender at once: the rescans
        // below only prove something while sends really run beside them.
        QTRY_VERIFY_WITH_TIMEOUT(sends > 0, 10000);
        // Each round adds an output, rescans, removes it and rescans again, and Out A must still
        // hold exactly one handle.
        for (int i = 0; i < 100; ++i) {
            const int before = sends;
            const auto extra = reg->addOutput("Extra", {true, nullptr});
            onWorker(&w, [&] { w.output()->rescan(); });
            reg->remove(extra, true);
            onWorker(&w, [&] { w.output()->rescan(); });
            QCOMPARE(reg->openHandles(a), 1);
            // A round counts only if at least one send got through while it ran.
            if (sends > before)
                ++sendsDuringRescans;
        }
        // At least one round must overlap with sends, or the handle checks prove nothing.
        QVERIFY(sendsDuringRescans > 0);
    }
};

QTEST_GUILESS_MAIN(TestMidiSingleDevice)
#include "tst_midisingledevice.moc"
