// The RTP-MIDI page built directly: the sign-in gate, sessions added, edited,
// enabled (and failing to) and removed, peers added through the dialog and
// connected over loopback to a second session, and the two MIDI roads: a
// hardware input to a peer, and a peer to a hardware output.

#include "midi/core/lumidisession.h"
#include "midi/core/lumidivirtual.h"
#include "midi/core/lurtpmidimanager.h"
#include "midi/core/midiservice.h"
#include "midi/ui/lupeeradddlg.h"
#include "midi/ui/lurtpmidipanel.h"
#include "midiuifixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_lupeeradddlg.h"
#include "ui_lurtpmidipanel.h"
#include "src/lumaretresources.h"

#include <QHostInfo>
#include <QTranslator>
#include <QtTest>

using namespace MidiUiFixture;

class TestLuRtpMidiPanel : public QObject
{
    Q_OBJECT
    MidiRegistry *reg = nullptr;
    MidiRegistry::PortId keys = 0, otherKeys = 0, out = 0;
    LuRtpMIdiManager *m = nullptr;

    static QTreeWidgetItem *row(QTreeWidget *tree, int i) { return tree->topLevelItem(i); }
    static QString id(QTreeWidgetItem *item) { return item->data(0, Qt::UserRole).toString(); }
    static QStringList texts(QTreeWidget *tree, int column = 0)
    {
        QStringList list;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            list << tree->topLevelItem(i)->text(column);
        return list;
    }
    // Selects the session row of a session.
    static void select(LuRtpMidiPanel &page, LuMidiSession *session)
    {
        QTreeWidget *tree = page.form()->treeWidgetSession;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (id(row(tree, i)) == session->id())
                tree->setCurrentItem(row(tree, i));
    }
    static void setName(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }
    // Adds a session through the page and enables it on a free port pair.
    LuMidiSession *enabledSession(LuRtpMidiPanel &page, const QString &name, int avoid = -1)
    {
        Ui::LuRtpMidiPanel *f = page.form();
        f->toolButtonSessionAdd->click();
        LuMidiSession *s = m->sessions().last();
        f->spinBoxSessionPort->setValue(freePair(avoid));
        setName(f->lineEditBonjourName, name);
        f->checkBoxSessionEnable->click();
        return s;
    }
    // Sessions A and B enabled, a peer of B added through the dialog and connected to A.
    void connectedPair(LuRtpMidiPanel &page, LuMidiSession **a, LuMidiSession **b)
    {
        Ui::LuRtpMidiPanel *f = page.form();
        *a = enabledSession(page, "Session A");
        *b = enabledSession(page, "Session B", (*a)->port());
        QVERIFY((*a)->isEnabled() && (*b)->isEnabled());
        const int portB = (*b)->port();
        ModalAnswerer dialog([portB](QWidget *w) {
            auto *d = qobject_cast<LuPeerAddDlg *>(w);
            QVERIFY(d);
            d->setPeerName("to B");
            d->setPeerIP("127.0.0.1");
            d->setPeerPort(portB);
            d->findChild<QPushButton *>("pushButtonOK")->click();
        });
        f->toolButtonPeerAdd->click();
        QVERIFY(dialog.answered());
        QCOMPARE(texts(f->treeWidgetSessionPeer), QStringList{"to B"});
        QCOMPARE(row(f->treeWidgetSessionPeer, 0)->toolTip(0), QString("127.0.0.1:%1").arg(portB));
        select(page, *a);
        f->treeWidgetSessionPeer->setCurrentItem(row(f->treeWidgetSessionPeer, 0));
        f->toolButtonConnect->click();
        QCOMPARE((*a)->peerCount(), 1);
        QTRY_VERIFY((*b)->peerCount() == 1 && rtpPeerState((*b)->peerAt(0)->rtpPeer) == RTP_PEER_ACTIVE);
        QTRY_COMPARE(rtpPeerState((*a)->peerAt(0)->rtpPeer), int(RTP_PEER_ACTIVE));
    }

private slots:
    void initTestCase()
    {
        prepare();
        reg = MidiRegistry::instance();
        // An input whose caps cannot be read takes system index 0, so the
        // input numbers of the others differ from their places in the list.
        const MidiRegistry::PortId broken = reg->addInput("Broken", {true, nullptr});
        reg->setCapsError(broken, MMSYSERR_NODRIVER);
        keys = reg->addInput("Test Keys", {true, nullptr});
        otherKeys = reg->addInput("Other Keys", {true, nullptr});
        out = reg->addOutput("Test Out", {true, nullptr});
        QVERIFY(MIDIService::create(nullptr));
        QCOMPARE(MIDIService::instance()->inputs(), QStringList({"Test Keys", "Other Keys"}));
        m = LuRtpMIdiManager::instance();
        m->setEnableWaitMs(50);
        signIn(true);
    }
    void cleanup()
    {
        while (!m->sessions().isEmpty())
            QVERIFY(m->removeSession(m->sessions().first()->id()));
        while (m->peerCount())
            QVERIFY(m->removePeer(m->peerAt(0)->id));
        for (const QString &name : LuMidiVirtualManager::instance()->portNames())
            QVERIFY(LuMidiVirtualManager::instance()->removePort(name));
        reg->clearSent(out);
        m->setEnableWaitMs(50);
        signIn(true);
    }

    void formAndDeviceLists()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        QCOMPARE(page.objectName(), QString("LuRtpMidiPanel"));
        QCOMPARE(page.size(), QSize(1030, 697));
        QCOMPARE(f->comboBoxLiveMidi->count(), 3);
        QCOMPARE(f->comboBoxLiveMidi->itemText(0), QString("--"));
        QCOMPARE(f->comboBoxLiveMidi->itemText(2), QString("Other Keys"));
        QCOMPARE(f->comboBoxRoutingsMidi->count(), 2);
        QCOMPARE(f->comboBoxRoutingsMidi->itemText(1), QString("Test Out"));
        QCOMPARE(f->treeWidgetParticipants->headerItem()->text(1), QString("延迟"));
        // A control port of 65535 would put the data port at 0, where no peer sends.
        QCOMPARE(f->spinBoxSessionPort->maximum(), 65534);
        QCOMPARE(f->spinBoxSessionPort->value(), 5004);
        // The lists are read once: a device plugged in later is not offered.
        const MidiRegistry::PortId late = reg->addOutput("Late Out", {true, nullptr});
        LuRtpMidiPanel second;
        QCOMPARE(second.form()->comboBoxRoutingsMidi->count(), 2);
        reg->remove(late, true);
    }

    // The English catalogue has no entries for the page or the dialog.
    void textsStayChineseInEnglish()
    {
        lumaretInitResources();
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        LuRtpMidiPanel page;
        LuPeerAddDlg dialog;
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(page.form()->groupBox->title(), QString("Midi会话"));
        QCOMPARE(page.form()->label_7->text(), QString("此功能需要登录后使用，请登录"));
        QCOMPARE(page.form()->toolButtonDisconnect->text(), QString("断开连接"));
        QCOMPARE(dialog.windowTitle(), QString("添加对等会话"));
        QCOMPARE(dialog.findChild<QPushButton *>("pushButtonCancel")->text(), QString("取消"));
    }

    void signInGateFollowsTokenChanges()
    {
        signIn(false);
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        QVERIFY(f->widget->isHidden());
        QVERIFY(!f->widgetLogin->isHidden());
        // The sign-in flag alone changes nothing: the page follows the token.
        DecodeOperator::instance()->setLoginState(true);
        QVERIFY(f->widget->isHidden());
        DecodeOperator::instance()->setUserIdAndToken("user", "token");
        QVERIFY(!f->widget->isHidden());
        QVERIFY(f->widgetLogin->isHidden());
        QCOMPARE(page.form(), f); // not rebuilt
        DecodeOperator::instance()->setLoginState(false);
        QVERIFY(f->widget->isHidden());
        QVERIFY(!f->widgetLogin->isHidden());

        // The button opens the sign-in dialog on the page; its result is not used.
        ModalAnswerer login(ModalAnswerer::reject());
        f->pushButton->click();
        QVERIFY(login.answered());
        QCOMPARE(login.modalClass(), QString("LuLoginDlg"));
        QVERIFY(f->widget->isHidden());
    }

    void sessionsAddedEditedAndRemoved()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        // With nothing selected the row buttons do nothing.
        f->toolButtonSessionRemove->click();
        f->toolButtonConnect->click();
        f->toolButtonDisconnect->click();
        f->toolButtonPeerRemove->click();
        f->checkBoxSessionEnable->click();
        QVERIFY(m->sessions().isEmpty());

        const QString host = QHostInfo::localHostName();
        f->toolButtonSessionAdd->click();
        f->toolButtonSessionAdd->click();
        QCOMPARE(texts(f->treeWidgetSession), QStringList({host, host + "(1)"}));
        LuMidiSession *first = m->sessions().at(0);
        LuMidiSession *second = m->sessions().at(1);
        QCOMPARE(f->treeWidgetSession->currentItem(), row(f->treeWidgetSession, 1));
        QCOMPARE(id(row(f->treeWidgetSession, 1)), second->id());
        QCOMPARE(f->lineEditLocalName->text(), host + "(1)");

        // The editors write into the selected session.
        f->spinBoxSessionPort->setValue(6000);
        setName(f->lineEditLocalName, "Local");
        setName(f->lineEditBonjourName, "Bonjour");
        f->comboBoxLiveMidi->setCurrentText("Test Keys");
        f->comboBoxRoutingsMidi->setCurrentText("Test Out");
        QCOMPARE(second->port(), 6000);
        QCOMPARE(second->localName(), QString("Local"));
        QCOMPARE(second->bonjourName(), QString("Bonjour"));
        QCOMPARE(second->inputMidi(), QString("Test Keys"));
        QCOMPARE(second->routingMidi(), QString("Test Out"));
        // The row keeps the name it was made with.
        QCOMPARE(row(f->treeWidgetSession, 1)->text(0), host + "(1)");

        // Selecting shows the other session without writing into either.
        select(page, first);
        QCOMPARE(f->spinBoxSessionPort->value(), 5004);
        QCOMPARE(f->lineEditBonjourName->text(), host);
        QCOMPARE(f->comboBoxLiveMidi->currentText(), QString("--"));
        QCOMPARE(first->inputMidi(), QString("--"));
        QCOMPARE(second->port(), 6000);
        QCOMPARE(second->inputMidi(), QString("Test Keys"));
        select(page, second);
        QCOMPARE(f->comboBoxRoutingsMidi->currentText(), QString("Test Out"));

        // A session gone behind the page's back: its row does nothing.
        QVERIFY(m->removeSession(second->id()));
        f->spinBoxSessionPort->setValue(7000);
        f->toolButtonSessionRemove->click();
        QCOMPARE(f->treeWidgetSession->topLevelItemCount(), 2);
        select(page, first);
        f->toolButtonSessionRemove->click();
        QVERIFY(m->sessions().isEmpty());
        QCOMPARE(f->treeWidgetSession->topLevelItemCount(), 1);
    }

    void enableAndDisable()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        LuMidiSession *s = enabledSession(page, "Enabled");
        QVERIFY(s->isEnabled());
        QVERIFY(LuMidiVirtualManager::instance()->findPort("Enabled"));
        QVERIFY(f->checkBoxSessionEnable->isChecked());
        QVERIFY(f->checkBoxSessionEnable->isEnabled());
        QVERIFY(!f->spinBoxSessionPort->isEnabled());
        QVERIFY(!f->lineEditBonjourName->isEnabled());
        QVERIFY(!f->lineEditLocalName->isEnabled());
        f->checkBoxSessionEnable->click();
        QVERIFY(!s->isEnabled());
        QVERIFY(!LuMidiVirtualManager::instance()->findPort("Enabled"));
        QVERIFY(f->spinBoxSessionPort->isEnabled() && f->lineEditLocalName->isEnabled());
    }

    void enablingFails()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        // A port of the session's name exists already: the session cannot make its own.
        QVERIFY(LuMidiVirtualManager::instance()->createPort("Taken"));
        f->toolButtonSessionAdd->click();
        LuMidiSession *s = m->sessions().last();
        f->spinBoxSessionPort->setValue(freePair());
        setName(f->lineEditBonjourName, "Taken");
        ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok));
        f->checkBoxSessionEnable->click();
        QVERIFY(box.answered());
        QCOMPARE(box.modalTitle(), QString("提示"));
        QCOMPARE(box.modalText(), QString("启用会话失败"));
        QVERIFY(!f->checkBoxSessionEnable->isChecked());
        QVERIFY(f->spinBoxSessionPort->isEnabled() && f->lineEditBonjourName->isEnabled());
        QVERIFY(!s->isEnabled());
        QCOMPARE(m->sessions(), QList<LuMidiSession *>{s});
        // Another name: it comes up.
        setName(f->lineEditBonjourName, "Free");
        f->checkBoxSessionEnable->click();
        QVERIFY(s->isEnabled());
    }

    // The second of enabling runs the event loop: the page stays usable, so
    // the box, the selection and the session itself may change meanwhile.
    void changesWhileEnabling()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        m->setEnableWaitMs(300);
        f->toolButtonSessionAdd->click();
        LuMidiSession *s = m->sessions().last();
        f->spinBoxSessionPort->setValue(freePair());
        setName(f->lineEditBonjourName, "Slow");
        // Unchecking during the wait cannot leave an enabled session shown unchecked.
        QTimer::singleShot(100, f->checkBoxSessionEnable, &QCheckBox::click);
        f->checkBoxSessionEnable->click();
        QVERIFY(s->isEnabled());
        QVERIFY(f->checkBoxSessionEnable->isChecked());
        QVERIFY(f->checkBoxSessionEnable->isEnabled());

        // A failure while another, enabled session is shown leaves that one enabled.
        f->toolButtonSessionAdd->click();
        LuMidiSession *failing = m->sessions().last();
        f->spinBoxSessionPort->setValue(freePair(s->port()));
        setName(f->lineEditBonjourName, "Slow"); // taken by the first session's port
        QTimer::singleShot(100, &page, [&] { select(page, s); });
        ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok));
        f->checkBoxSessionEnable->click();
        QVERIFY(box.answered());
        QVERIFY(!failing->isEnabled());
        QVERIFY(s->isEnabled());
        QCOMPARE(f->checkBoxSessionEnable->isChecked(), true);

        // A session removed during the wait: no message, and its row goes.
        f->toolButtonSessionAdd->click();
        LuMidiSession *removed = m->sessions().last();
        const QString removedId = removed->id();
        f->spinBoxSessionPort->setValue(freePair(s->port()));
        setName(f->lineEditBonjourName, "Removed");
        QTimer::singleShot(100, f->toolButtonSessionRemove, &QToolButton::click);
        ModalAnswerer none(ModalAnswerer::clickButton(QMessageBox::Ok), 500);
        f->checkBoxSessionEnable->click();
        QVERIFY(!m->findSession(removedId));
        QVERIFY(!none.answered());
        QCOMPARE(f->treeWidgetSession->topLevelItemCount(), 2);
        QVERIFY(!LuMidiVirtualManager::instance()->findPort("Removed"));
    }

    void peerDialogChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("empty name") << "" << "127.0.0.1" << 5004 << false;
        QTest::newRow("empty address") << "dest" << "" << 5004 << false;
        QTest::newRow("port 0") << "dest" << "127.0.0.1" << 0 << false;
        QTest::newRow("any address text") << "dest" << "not an address" << 1 << true;
    }
    void peerDialogChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(int, port);
        QFETCH(bool, accepted);
        LuPeerAddDlg dialog;
        QCOMPARE(dialog.windowTitle(), QString("添加对等会话"));
        QCOMPARE(dialog.peerName(), QString("dest"));
        QCOMPARE(dialog.peerPort(), 5004);
        QVERIFY(!dialog.peerIP().isEmpty());
        // A peer's data port is one above its control port.
        QCOMPARE(dialog.findChild<QSpinBox *>("spinBoxPort")->maximum(), 65534);
        dialog.setPeerName(name);
        dialog.setPeerIP(ip);
        dialog.setPeerPort(port);
        ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok), accepted ? 300 : 10000);
        dialog.onOK();
        QCOMPARE(box.answered(), !accepted);
        if (!accepted)
            QCOMPARE(box.modalText(), QString("数据不能为空"));
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    }

    void peersConnectOverLoopback()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        // Cancelling the dialog adds nothing.
        ModalAnswerer cancel(ModalAnswerer::reject());
        f->toolButtonPeerAdd->click();
        QVERIFY(cancel.answered());
        QCOMPARE(m->peerCount(), 0);

        // The participant row reads "???" when it appears.
        QStringList latencyAtConnect;
        connect(m, &LuRtpMIdiManager::sigConnectPeer, &page, [&] {
            latencyAtConnect << texts(f->treeWidgetParticipants, 1);
        });
        LuMidiSession *a = nullptr;
        LuMidiSession *b = nullptr;
        connectedPair(page, &a, &b);
        QVERIFY(latencyAtConnect.contains("???"));
        LuMidiPeer *peer = a->peerAt(0);
        const QString peerId = peer->id;
        QCOMPARE(f->treeWidgetSessionPeer->topLevelItemCount(), 0);
        QCOMPARE(texts(f->treeWidgetParticipants), QStringList{"to B"});
        QCOMPARE(id(row(f->treeWidgetParticipants, 0)), peer->id);
        // Latency over loopback, reported by the clock sync.
        QTRY_VERIFY(row(f->treeWidgetParticipants, 0)->text(1).endsWith("ms"));
        bool ok = false;
        row(f->treeWidgetParticipants, 0)->text(1).chopped(2).toInt(&ok);
        QVERIFY(ok);
        // B lists A's session, which invited itself.
        select(page, b);
        QCOMPARE(texts(f->treeWidgetParticipants), QStringList{"Session A"});

        // Disconnecting from A puts the record back into the address book.
        select(page, a);
        f->treeWidgetParticipants->setCurrentItem(row(f->treeWidgetParticipants, 0));
        f->toolButtonDisconnect->click();
        QCOMPARE(a->peerCount(), 0);
        QCOMPARE(f->treeWidgetParticipants->topLevelItemCount(), 0);
        QCOMPARE(texts(f->treeWidgetSessionPeer), QStringList{"to B"});
        QTRY_COMPARE(b->peerCount(), 0);
        // Removing it takes it out of the book.
        f->treeWidgetSessionPeer->setCurrentItem(row(f->treeWidgetSessionPeer, 0));
        f->toolButtonPeerRemove->click();
        QVERIFY(!m->findPeer(peerId));
        QVERIFY(!texts(f->treeWidgetSessionPeer).contains("to B"));
    }

    void hardwareInputToPeer()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        LuMidiSession *a = nullptr;
        LuMidiSession *b = nullptr;
        connectedPair(page, &a, &b);
        auto clientB = VirtualMidiClient::attach("Session B");
        QVERIFY(clientB);
        select(page, a);
        f->comboBoxLiveMidi->setCurrentText("Test Keys");
        QCOMPARE(a->inputMidi(), QString("Test Keys"));

        // "Test Keys" is input number 1 and first in the list: found by its number.
        reg->inject(keys, 0x00643C90);
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("903c64"));
        reg->inject(keys, 0x000007B2); // controller 7 to 0 on channel 3
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("b20700"));
        // An input no session is fed by is not sent.
        reg->inject(otherKeys, 0x00643C90);
        QCOMPARE(next(*clientB, 300), QByteArray());
    }

    void peerToHardwareOutput()
    {
        LuRtpMidiPanel page;
        Ui::LuRtpMidiPanel *f = page.form();
        LuMidiSession *a = nullptr;
        LuMidiSession *b = nullptr;
        connectedPair(page, &a, &b);
        select(page, a);
        f->comboBoxLiveMidi->setCurrentText("Test Keys");
        select(page, b);
        f->comboBoxRoutingsMidi->setCurrentText("Test Out");
        QCOMPARE(b->routingMidi(), QString("Test Out"));
        auto clientB = VirtualMidiClient::attach("Session B");
        QVERIFY(clientB);

        reg->inject(keys, 0x00643C90);
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("903c64"));
        QTRY_COMPARE(reg->sent(out).size(), 1);
        QCOMPARE(reg->sent(out).first().message, DWORD(0x00643C90));

        // With "--" nothing reaches any output.
        f->comboBoxRoutingsMidi->setCurrentText("--");
        reg->inject(keys, 0x00003C80);
        QCOMPARE(next(*clientB, 3000), QByteArray::fromHex("803c00"));
        QTest::qWait(50);
        QCOMPARE(reg->sent(out).size(), 1);
    }

    void routedMessagesArePacked_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("packed"); // -1: nothing sent
        QTest::newRow("note on") << QByteArray::fromHex("913c7f") << 0x7F3C91;
        QTest::newRow("program change") << QByteArray::fromHex("c105") << 0x05C1;
        QTest::newRow("tune request") << QByteArray::fromHex("f6") << 0xF6;
        QTest::newRow("empty") << QByteArray() << -1;
        QTest::newRow("longer than a short message") << QByteArray::fromHex("f07e7f0601f7") << -1;
    }
    void routedMessagesArePacked()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, packed);
        LuRtpMidiPanel page;
        page.onRoutingMidiChanged("Test Out", message);
        reg->drain();
        const auto sent = reg->sent(out);
        QCOMPARE(sent.size(), packed < 0 ? 0 : 1);
        if (packed >= 0)
            QCOMPARE(sent.first().message, DWORD(packed));
        // Another name reaches no output.
        page.onRoutingMidiChanged("Nobody", QByteArray::fromHex("903c64"));
        QCOMPARE(reg->sent(out).size(), sent.size());
    }
};

QTEST_MAIN(TestLuRtpMidiPanel)
#include "tst_lurtpmidipanel.moc"
