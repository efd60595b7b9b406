// The loopback port page built directly: the sign-in gate, ports added under
// the default or a typed name, duplicates and driver refusals reported, the
// once-a-second counters, the counting switch, and removal.

#include "midi/core/lumidivirtual.h"
#include "midi/ui/luloopmidi.h"
#include "midiuifixture.h"
#include "tests/support/modalanswerer.h"
#include "ui_luloopmidi.h"
#include "src/lumaretresources.h"

#include <QTranslator>
#include <QtTest>

using namespace MidiUiFixture;

class TestLuLoopMidi : public QObject
{
    Q_OBJECT
    LuMidiVirtualManager *ports = nullptr;

    // Collects column c of every top-level row, top to bottom.
    static QStringList column(QTreeWidget *tree, int c)
    {
        QStringList list;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            list << tree->topLevelItem(i)->text(c);
        return list;
    }
    // Types the name and presses "+", as a user would.
    static void add(LuLoopMidi &page, const QString &name)
    {
        page.form()->lineEditName->setText(name);
        page.form()->toolButtonAdd->click();
    }

private slots:
    void initTestCase()
    {
        prepare();
        ports = LuMidiVirtualManager::instance();
        // The page's contents are only shown to a signed-in user, so the tests start signed in.
        signIn(true);
    }
    void cleanup()
    {
        // Every port is removed, including those made directly through the manager, so that names
        // and default numbering start afresh in the next test.
        for (const QString &name : ports->portNames())
            QVERIFY(ports->removePort(name));
        // The sign-in test signs out, so the state is restored after each test.
        signIn(true);
    }

    void form()
    {
        LuLoopMidi page;
        QCOMPARE(page.objectName(), QString("LuLoopMidi"));
        QCOMPARE(page.size(), QSize(673, 609));
        QTreeWidget *tree = page.form()->treeWidget;
        QCOMPARE(tree->columnCount(), 3);
        QCOMPARE(tree->headerItem()->text(1), QString("总数据"));
        QCOMPARE(tree->columnWidth(0), 250);
        QCOMPARE(page.form()->toolButtonClose->text(), QString("■"));
    }

    // The English catalogue has no entries for the page.
    void textsStayChineseInEnglish()
    {
        // The resources must be registered before the catalogue can be loaded from its resource
        // path.
        lumaretInitResources();
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/src/Resources/qm/lumaretassist_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&english));
        LuLoopMidi page;
        // The texts are set when the page is built, so removing the translator afterwards does not
        // change what is checked.
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(page.form()->treeWidget->headerItem()->text(2), QString("速率"));
        QCOMPARE(page.form()->label->text(), QString("端口名称"));
        QCOMPARE(page.form()->pushButton->text(), QString("登录"));
    }

    void signInGateFollowsTokenChanges()
    {
        signIn(false);
        LuLoopMidi page;
        Ui::LuLoopMidi *f = page.form();
        QVERIFY(f->widget->isHidden() && !f->widgetLogin->isHidden());
        // The login state alone is not enough: the contents stay hidden until a user and a token
        // are set as well.
        DecodeOperator::instance()->setLoginState(true);
        QVERIFY(f->widget->isHidden());
        DecodeOperator::instance()->setUserIdAndToken("user", "token");
        QVERIFY(!f->widget->isHidden() && f->widgetLogin->isHidden());
        DecodeOperator::instance()->setLoginState(false);
        QVERIFY(f->widget->isHidden() && !f->widgetLogin->isHidden());
        // The sign-in dialog is rejected as soon as it opens, so the click does not block.
        ModalAnswerer login(ModalAnswerer::reject());
        f->pushButton->click();
        QVERIFY(login.answered());
        QCOMPARE(login.modalClass(), QString("LuLoginDlg"));
    }

    void addNamesAndDuplicates()
    {
        LuLoopMidi page;
        Ui::LuLoopMidi *f = page.form();
        add(page, "");
        add(page, "");
        // The first default name has no number and the second gets " 1".
        QCOMPARE(column(f->treeWidget, 0), QStringList({"loopMidi Port", "loopMidi Port 1"}));
        QCOMPARE(column(f->treeWidget, 1), QStringList({"0", "0"}));
        QCOMPARE(column(f->treeWidget, 2), QStringList({"0 byte", "0 byte"}));
        QCOMPARE(ports->portNames(), QStringList({"loopMidi Port", "loopMidi Port 1"}));

        // A port that is not the page's (a session's) counts for the number and the namespace.
        QVERIFY(ports->createPort("Session Port"));
        // The default number counts every port, so with three ports already made the new one is
        // "loopMidi Port 3", although the page itself lists only two.
        add(page, "");
        QCOMPARE(column(f->treeWidget, 0).last(), QString("loopMidi Port 3"));
        const struct
        {
            const char *name;
        } duplicates[] = {{"loopMidi Port"}, {"Session Port"}};
        for (const auto &d : duplicates) {
            ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok));
            add(page, d.name);
            QVERIFY(box.answered());
            QCOMPARE(box.modalTitle(), QString("提示"));
            QCOMPARE(box.modalText(), QString("存在名称一样的端口"));
        }
        QCOMPARE(f->treeWidget->topLevelItemCount(), 3);

        // The proposal counts the ports listed, so after a removal it can be taken.
        f->treeWidget->setCurrentItem(f->treeWidget->topLevelItem(0));
        f->toolButtonRemove->click();
        // After the removal three ports remain, so the proposal is "loopMidi Port 3", the name of
        // a port that already exists.
        QCOMPARE(ports->defaultPortName(), QString("loopMidi Port 3"));
        {
            ModalAnswerer box(ModalAnswerer::clickButton(QMessageBox::Ok));
            add(page, "");
            QVERIFY(box.answered());
            QCOMPARE(box.modalText(), QString("存在名称一样的端口"));
        }
        QCOMPARE(f->treeWidget->topLevelItemCount(), 2);

        // The driver refuses: its reason is shown and nothing is listed.
        VirtualMidiControl::failNextCreate(VM_ERROR_INVALID_PARAMETER);
        ModalAnswerer refused(ModalAnswerer::clickButton(QMessageBox::Ok));
        add(page, "Refused");
        QVERIFY(refused.answered());
        QCOMPARE(refused.modalText(), QString("创建虚拟端口失败 87"));
        QCOMPARE(f->treeWidget->topLevelItemCount(), 2);
        QVERIFY(!ports->findPort("Refused"));
    }

    void selectionFillsTheName()
    {
        LuLoopMidi page;
        Ui::LuLoopMidi *f = page.form();
        add(page, "One");
        add(page, "Two");
        f->treeWidget->setCurrentItem(f->treeWidget->topLevelItem(0));
        // Selecting a row copies the port's name into the name field.
        QCOMPARE(f->lineEditName->text(), QString("One"));
        // Leaving the edited field changes nothing until "+".
        f->lineEditName->setText("Three");
        // editingFinished is emitted by hand, because setText does not emit it.
        emit f->lineEditName->editingFinished();
        QCOMPARE(ports->portNames(), QStringList({"One", "Two"}));
        QCOMPARE(f->treeWidget->topLevelItem(0)->text(0), QString("One"));
    }

    void countersAndCountingSwitch()
    {
        LuLoopMidi page;
        Ui::LuLoopMidi *f = page.form();
        add(page, "Counted");
        // Reports of ports without a row are ignored.
        QVERIFY(ports->createPort("Not Mine"));
        QTreeWidgetItem *row = f->treeWidget->topLevelItem(0);
        auto client = VirtualMidiClient::attach("Counted");
        auto other = VirtualMidiClient::attach("Not Mine");
        QVERIFY(client && other);
        QVERIFY(other->sendIntoPort(QByteArray::fromHex("903c64")));
        QVERIFY(client->sendIntoPort(QByteArray::fromHex("903c64")));
        // The port sends the message straight back, so the client reads its own bytes.
        QCOMPARE(client->receive(2000), QByteArray::fromHex("903c64"));
        // One 3-byte message gives a total of 3 and a rate of 3 bytes in the next one-second
        // report.
        QTRY_COMPARE_WITH_TIMEOUT(row->text(1), QString("3"), 2500);
        QCOMPARE(row->text(2), QString("3 byte"));
        QCOMPARE(f->treeWidget->topLevelItemCount(), 1);
        // Idle: the rate returns to 0 while the total stays.
        QTRY_COMPARE_WITH_TIMEOUT(row->text(2), QString("0 byte"), 2500);
        QCOMPARE(row->text(1), QString("3"));

        // Counting off: red name, frozen total, the echo goes on.
        f->treeWidget->setCurrentItem(row);
        f->toolButtonClose->click();
        QCOMPARE(row->foreground(0).color(), QColor(Qt::red));
        // Switching counting off disables the port's counting, but the echo still works.
        QVERIFY(!ports->findPort("Counted")->isEnabled());
        QVERIFY(client->sendIntoPort(QByteArray::fromHex("b00740")));
        QCOMPARE(client->receive(2000), QByteArray::fromHex("b00740"));
        QSignalSpy reports(ports, &LuMidiVirtualManager::sigRecvData);
        // Waiting for at least four reports from the two ports makes sure a report after the send
        // has been handled, so the frozen total is really checked.
        QTRY_VERIFY_WITH_TIMEOUT(reports.size() >= 4, 3000); // two rounds of both ports
        QCOMPARE(row->text(1), QString("3"));
        QCOMPARE(row->text(2), QString("0 byte"));
        // And on again: black, counting.
        f->toolButtonClose->click();
        QCOMPARE(row->foreground(0).color(), QColor(Qt::black));
        QVERIFY(client->sendIntoPort(QByteArray::fromHex("b00741")));
        // The bytes sent while counting was off are not counted, so one more 3-byte message brings
        // the total from 3 to 6.
        QTRY_COMPARE_WITH_TIMEOUT(row->text(1), QString("6"), 2500);
    }

    void removal()
    {
        LuLoopMidi page;
        Ui::LuLoopMidi *f = page.form();
        add(page, "Kept");
        add(page, "Gone");
        // Nothing selected: nothing happens.
        f->toolButtonRemove->click();
        f->toolButtonClose->click();
        QCOMPARE(ports->portNames().size(), 2);
        // A removal the driver refuses keeps the row and the port.
        f->treeWidget->setCurrentItem(f->treeWidget->topLevelItem(0));
        // The driver's refusal to shut the port down leaves both the row and the port in place.
        VirtualMidiControl::failNextShutdown("Kept", VM_ERROR_PIPE_NOT_CONNECTED);
        f->toolButtonRemove->click();
        QCOMPARE(f->treeWidget->topLevelItemCount(), 2);
        QVERIFY(ports->findPort("Kept"));
        f->treeWidget->setCurrentItem(f->treeWidget->topLevelItem(1));
        f->toolButtonRemove->click();
        QCOMPARE(column(f->treeWidget, 0), QStringList{"Kept"});
        QCOMPARE(ports->portNames(), QStringList{"Kept"});
        // Once the port is gone, no client can attach to it.
        QVERIFY(!VirtualMidiClient::attach("Gone"));
    }
};

QTEST_MAIN(TestLuLoopMidi)
#include "tst_luloopmidi.moc"
