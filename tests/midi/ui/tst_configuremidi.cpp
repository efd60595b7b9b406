// The MIDI input configuration dialogs on a worker with devices from the
// multimedia layer's table: the list, the line dialog, and rows following
// removals and additions.

#include "midi/core/midiinput.h"
#include "midi/core/midiworker.h"
#include "midi/ui/configuremidiinput.h"
#include "tests/support/modalanswerer.h"
#include "platform/winmm/midiregistry.h"

#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

class TestConfigureMidi : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;

    // Returns the first four column texts of row i, or an empty list when there is no such row.
    static QStringList row(QTreeWidget *tree, int i)
    {
        QStringList texts;
        QTreeWidgetItem *item = tree->topLevelItem(i);
        for (int c = 0; item && c < 4; ++c)
            texts << item->text(c);
        return texts;
    }

private slots:
    void initTestCase()
    {
        // The system backend is switched off so that only the devices added by the tests exist,
        // and the names set here decide where the settings are stored.
        MidiRegistry::setSystemBackendEnabled(false);
        QCoreApplication::setOrganizationName("Velmora");
        QCoreApplication::setApplicationName("LumaretAssist");
        reg = MidiRegistry::instance();
    }
    void init()
    {
        // Every test starts with no stored settings and with two inputs and two outputs, the synth
        // among them.
        QSettings().clear();
        reg->addInput("Keys", {true, nullptr});
        reg->addInput("Pads", {true, nullptr});
        reg->addOutput("Microsoft GS Wavetable Synth", {true, nullptr});
        reg->addOutput("Out B", {true, nullptr});
    }
    void cleanup() { reg->removeAll(true); }

    void listAndForms()
    {
        MIDIWorker w;
        ConfigureMIDIInput dialog(nullptr, w.input());
        QCOMPARE(dialog.objectName(), QString("ConfigureMIDIInput"));
        QCOMPARE(dialog.windowTitle(), QString("Configure MIDI Input Plugin"));
        QTreeWidget *tree = dialog.form()->m_tree;
        QCOMPARE(tree->headerItem()->text(3), QString("Feedback line"));
        QCOMPARE(tree->topLevelItemCount(), 2);
        // Channel 0 is shown one-based as "Channel 1", and a line without feedback shows "None".
        QCOMPARE(row(tree, 0), QStringList({"1", "Keys", "Channel 1", "None"}));
        QVERIFY(w.input()->setLine(1, 1, 16));
        // Setting a line does not update the open list, so the dialog is refreshed by hand.
        dialog.refreshList();
        QCOMPARE(row(tree, 1), QStringList({"2", "Pads", "Any Channel", "MIDI Output 2: Out B"}));

        ConfigureMIDILine line(&dialog, w.input(), 1);
        QCOMPARE(line.windowTitle(), QString("Configure MIDI Input Line"));
        QComboBox *feedback = line.form()->m_feedBackCombo;
        QCOMPARE(feedback->count(), 2); // the synth is offered too
        QCOMPARE(feedback->itemText(0), QString("MIDI Output 1: Microsoft GS Wavetable Synth"));
        QCOMPARE(feedback->currentIndex(), 1);
        // The channel list holds the 16 channels followed by "Any Channel", for 17 entries.
        QCOMPARE(line.form()->m_midiChannelCombo->count(), 17);
        QCOMPARE(line.form()->m_midiChannelCombo->currentText(), QString("Any Channel"));
    }

    void lineDialogAcceptAndCancel()
    {
        MIDIWorker w;
        {
            ConfigureMIDILine line(nullptr, w.input(), 0);
            // A line without feedback selects no entry at all.
            QCOMPARE(line.form()->m_feedBackCombo->currentIndex(), -1);
            line.form()->m_midiChannelCombo->setCurrentIndex(4);
            // Rejecting the dialog leaves the stored channel and feedback as they were.
            line.reject();
        }
        uchar channel = 0;
        int fb = 0;
        QVERIFY(w.input()->lineSettings(0, &channel, &fb));
        QCOMPARE(int(channel), 0);
        QCOMPARE(fb, -1);
        {
            // Accepted without a feedback choice: stays without one.
            ConfigureMIDILine line(nullptr, w.input(), 0);
            line.form()->m_midiChannelCombo->setCurrentIndex(4);
            line.accept();
        }
        QVERIFY(w.input()->lineSettings(0, &channel, &fb));
        // The stored channel is the channel list index, so index 4 is stored as 4.
        QCOMPARE(int(channel), 4);
        QCOMPARE(fb, -1);
        {
            ConfigureMIDILine line(nullptr, w.input(), 0);
            line.form()->m_feedBackCombo->setCurrentIndex(1);
            line.accept();
        }
        QVERIFY(w.input()->lineSettings(0, &channel, &fb));
        QCOMPARE(fb, 1);
        // Choosing a feedback entry writes the line both to the plug-in and to the FeedBackLine
        // key.
        QCOMPARE(QSettings().value("MIDIInput/Inputs/0/FeedBackLine").toUInt(), 1u);
    }

    void editRunsTheLineDialogForTheRowsInput()
    {
        MIDIWorker w;
        ConfigureMIDIInput dialog(nullptr, w.input());
        QTreeWidget *tree = dialog.form()->m_tree;
        // With no current row the edit opens no dialog, which matters because the answerer is not
        // set up yet and a modal dialog would block.
        dialog.slotEditClicked(); // no current row: nothing
        tree->setCurrentItem(tree->topLevelItem(1));
        // The answerer picks entry 16, "Any Channel", in whichever line dialog opens, and accepts
        // it.
        ModalAnswerer answer([](QWidget *modal) {
            auto *line = qobject_cast<ConfigureMIDILine *>(modal);
            if (!line)
                return;
            line->form()->m_midiChannelCombo->setCurrentIndex(16);
            line->accept();
        });
        dialog.form()->m_editButton->click();
        QVERIFY(answer.answered());
        QCOMPARE(answer.modalClass(), QString("ConfigureMIDILine"));
        QCOMPARE(row(tree, 1), QStringList({"2", "Pads", "Any Channel", "None"}));
        // The other row is unchanged, so only the selected row's input was edited.
        QCOMPARE(row(tree, 0), QStringList({"1", "Keys", "Channel 1", "None"}));
    }

    void rowsFollowRemovalsAndAdditions()
    {
        MIDIWorker w;
        ConfigureMIDIInput dialog(nullptr, w.input());
        QTreeWidget *tree = dialog.form()->m_tree;
        // A removal announced by value deletes the row even after the device is gone.
        MIDIDeviceInfo gone;
        gone.name = "Pads";
        // The removal is matched by name, so an info that carries only the name is enough to drop
        // the row.
        dialog.slotDeviceRemoved(gone);
        QCOMPARE(tree->topLevelItemCount(), 1);
        reg->addInput("Late", {true, nullptr});
        dialog.form()->m_refreshButton->click(); // rescans on the worker thread
        // The refresh rescans on the worker, and the rows arrive later, so the count is polled:
        // Pads comes back from the table along with Late.
        QTRY_COMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(row(tree, 2), QStringList({"3", "Late", "Channel 1", "None"}));
    }

    // One device added or removed on the worker thread reaches the dialog
    // through the plug-in's announcements.
    void rowsFollowSingleDevices()
    {
        MIDIWorker w;
        ConfigureMIDIInput dialog(nullptr, w.input());
        QTreeWidget *tree = dialog.form()->m_tree;
        QCOMPARE(tree->topLevelItemCount(), 2);
        reg->addInput("Late", {true, nullptr});
        bool ok = false;
        QMetaObject::invokeMethod(
            w.input(),
            [&] {
                // The device is created inside the queued call so that it is made on the input
                // plug-in's thread.
                auto *dev = new MIDIDevice(MIDIDevice::Input, 2);
                dev->setName("Late");
                dev->setMidiChannel(16);
                ok = w.input()->addDevice(dev);
            },
            Qt::BlockingQueuedConnection);
        QVERIFY(ok);
        // The dialog hears of the new row through a queued announcement, so the count is polled.
        QTRY_COMPARE(tree->topLevelItemCount(), 3);
        // The channel set on the device, 16, is shown as "Any Channel".
        QCOMPARE(row(tree, 2), QStringList({"3", "Late", "Any Channel", "None"}));
        QMetaObject::invokeMethod(
            w.input(), [&] { ok = w.input()->removeDevice(w.input()->device(1)); }, Qt::BlockingQueuedConnection);
        QVERIFY(ok);
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(row(tree, 0).value(1), QString("Keys"));
        QCOMPARE(row(tree, 1).value(1), QString("Late"));
    }
};

// A full application is used because the dialogs are widgets.
QTEST_MAIN(TestConfigureMidi)
#include "tst_configuremidi.moc"
