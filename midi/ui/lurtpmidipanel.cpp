/*
 * Implements the RTP-MIDI panel. Sessions and address-book peers live in LuRtpMIdiManager and
 * appear as tree rows whose UserRole holds their id, so every action looks its object up again by
 * id. Selecting a session loads its settings into the editors with their handlers disconnected,
 * then rebuilds the peer and participant trees. MIDI flows both ways: values from local inputs are
 * packed and sent on by the device's unique name, and messages the manager routes are handed to a
 * named local output. A login gate hides the panel until DecodeOperator reports a login.
 */
#include "midi/ui/lurtpmidipanel.h"
#include "ui_lurtpmidipanel.h"

#include "account/ui/lulogindlg.h"
#include "app/state/decodeoperator.h"
#include "midi/core/lumidisession.h"
#include "midi/core/lurtpmidimanager.h"
#include "midi/core/midiinput.h"
#include "midi/core/midiservice.h"
#include "midi/core/midiworker.h"
#include "midi/ui/lupeeradddlg.h"

#include <QMessageBox>
#include <QMutexLocker>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <QStyleOption>

LuRtpMidiPanel::LuRtpMidiPanel(QWidget *parent)
    : QWidget(parent), ui(new Ui::LuRtpMidiPanel)
{
    ui->setupUi(this);

    // The device lists are read once; later hot-plugs are not shown.
    MIDIService *service = MIDIService::instance();
    // The "--" first item gives each box an entry that names no device. Its text reaches the
    // session like any other choice.
    ui->comboBoxLiveMidi->addItem(QStringLiteral("--"));
    ui->comboBoxRoutingsMidi->addItem(QStringLiteral("--"));
    if (service) {
        ui->comboBoxLiveMidi->addItems(service->inputs());
        ui->comboBoxRoutingsMidi->addItems(service->outputs());
        // Only the five-argument overload is connected, because onMidiValueChanged needs ccType to
        // build the message.
        connect(service, QOverload<uint, uint, uint, uchar, uint>::of(&MIDIService::valueChanged), this,
                &LuRtpMidiPanel::onMidiValueChanged);
    }

    connect(ui->treeWidgetSession, &QTreeWidget::itemSelectionChanged, this,
            &LuRtpMidiPanel::onTreeSessionSelectChanged);
    connect(ui->toolButtonSessionAdd, &QToolButton::clicked, this, &LuRtpMidiPanel::onSessionAdded);
    connect(ui->toolButtonSessionRemove, &QToolButton::clicked, this, &LuRtpMidiPanel::onSessionRemoved);
    // Made through connectEditors so that the handles are kept for disconnectEditors.
    connectEditors();
    connect(ui->toolButtonPeerAdd, &QToolButton::clicked, this, &LuRtpMidiPanel::onSessionPeerAdded);
    connect(ui->toolButtonPeerRemove, &QToolButton::clicked, this, &LuRtpMidiPanel::onSessionPeerRemoved);
    connect(ui->toolButtonConnect, &QToolButton::clicked, this, &LuRtpMidiPanel::onSessionPeerConnectedClicked);
    connect(ui->toolButtonDisconnect, &QToolButton::clicked, this,
            &LuRtpMidiPanel::onSessionPeerDisConnectedClicked);

    // The first use of the manager initialises the RTP-MIDI layer.
    LuRtpMIdiManager *manager = LuRtpMIdiManager::instance();
    connect(manager, &LuRtpMIdiManager::sigConnectPeer, this, &LuRtpMidiPanel::onSessionPeerConnected);
    connect(manager, &LuRtpMIdiManager::sigPeerAbort, this, &LuRtpMidiPanel::onSessionPeerDisConnected);
    connect(manager, &LuRtpMIdiManager::sigPeerLatency, this, &LuRtpMidiPanel::onSessionPeerLatency);
    connect(manager, &LuRtpMIdiManager::sigRoutingMidi, this, &LuRtpMidiPanel::onRoutingMidiChanged);

    connect(ui->pushButton, &QPushButton::clicked, this, &LuRtpMidiPanel::onLoginClicked);
    connect(DecodeOperator::instance(), &DecodeOperator::sigTokenChanged, this, &LuRtpMidiPanel::onTokenChanged);
    // Called once so the gate matches the login state before any token change arrives.
    onTokenChanged();
}

LuRtpMidiPanel::~LuRtpMidiPanel()
{
    delete ui;
}

void LuRtpMidiPanel::connectEditors()
{
    // Each handle is stored so that disconnectEditors can cut exactly these six connections while
    // a session is loaded into the editors.
    m_editors[0] = connect(ui->checkBoxSessionEnable, &QCheckBox::stateChanged, this,
                           &LuRtpMidiPanel::onSessionChecked);
    m_editors[1] = connect(ui->spinBoxSessionPort, QOverload<int>::of(&QSpinBox::valueChanged), this,
                           &LuRtpMidiPanel::onSessionPortChanged);
    m_editors[2] = connect(ui->lineEditLocalName, &QLineEdit::editingFinished, this,
                           &LuRtpMidiPanel::onSessionLocalNameChanged);
    m_editors[3] = connect(ui->lineEditBonjourName, &QLineEdit::editingFinished, this,
                           &LuRtpMidiPanel::onSessionBonjourNameChanged);
    m_editors[4] = connect(ui->comboBoxLiveMidi, &QComboBox::currentTextChanged, this,
                           &LuRtpMidiPanel::onInputMidiChanged);
    m_editors[5] = connect(ui->comboBoxRoutingsMidi, &QComboBox::currentTextChanged, this,
                           &LuRtpMidiPanel::onOutputMidiChanged);
}

void LuRtpMidiPanel::disconnectEditors()
{
    // Once disconnected, edits no longer reach the session until connectEditors runs again.
    for (QMetaObject::Connection &c : m_editors)
        disconnect(c);
}

void LuRtpMidiPanel::setEditorsEnabled(bool enabled)
{
    // The enable check box and the two MIDI boxes are not touched here; onSessionChecked locks the
    // check box on its own.
    ui->spinBoxSessionPort->setEnabled(enabled);
    ui->lineEditBonjourName->setEnabled(enabled);
    ui->lineEditLocalName->setEnabled(enabled);
}

QString LuRtpMidiPanel::rowId(const QTreeWidgetItem *item)
{
    // A null item gives an empty id.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

LuMidiSession *LuRtpMidiPanel::selectedSession() const
{
    const QList<QTreeWidgetItem *> rows = ui->treeWidgetSession->selectedItems();
    // The session is found through the manager by the row's stored id; the row does not hold the
    // session itself.
    return rows.isEmpty() ? nullptr : LuRtpMIdiManager::instance()->findSession(rowId(rows.first()));
}

LuMidiPeer *LuRtpMidiPanel::selectedPeer(QTreeWidget *tree) const
{
    const QList<QTreeWidgetItem *> rows = tree->selectedItems();
    // Takes the tree to read, because peers are selected both in the address-book tree and in the
    // participants tree.
    return rows.isEmpty() ? nullptr : LuRtpMIdiManager::instance()->findPeer(rowId(rows.first()));
}

void LuRtpMidiPanel::onMidiValueChanged(uint input, uint channel, uint cc, uchar value, uint ccType)
{
    // Serialises calls to this slot on m_lock.
    QMutexLocker locker(&m_lock);
    MIDIService *service = MIDIService::instance();
    if (!service)
        return;
    uchar bytes[4];
    // The message is built into a four-byte buffer from the channel, controller, value and type.
    MIDIService::buildShortMessage(uchar(channel), cc, value, ccType, bytes);
    // The input number is the device's system index, which differs from its
    // place in the list once a port could not be read: look it up by index.
    const QList<MIDIDeviceInfo> devices = service->worker()->input()->deviceInfos();
    for (const MIDIDeviceInfo &device : devices) {
        if (device.index == int(input)) {
            // Three bytes: a fourth zero would reach peers as a stray data byte.
            LuRtpMIdiManager::instance()->sendMidi(device.uniqueName, bytes, 3);
            return;
        }
    }
}

void LuRtpMidiPanel::onInputMidiChanged(const QString &text)
{
    // The edit applies to whichever session is selected; with none selected, nothing changes.
    if (LuMidiSession *session = selectedSession())
        session->setInputMidi(text);
}

void LuRtpMidiPanel::onOutputMidiChanged(const QString &text)
{
    if (LuMidiSession *session = selectedSession())
        session->setRoutingMidi(text);
}

void LuRtpMidiPanel::onTreeSessionSelectChanged()
{
    LuMidiSession *session = selectedSession();
    if (!session)
        return;
    // Handlers are cut first. Otherwise setChecked would run onSessionChecked and enable or
    // disable the session, and the other setters would write the loaded values back.
    disconnectEditors();
    ui->checkBoxSessionEnable->setChecked(session->isEnabled());
    ui->spinBoxSessionPort->setValue(session->port());
    ui->lineEditBonjourName->setText(session->bonjourName());
    ui->lineEditLocalName->setText(session->localName());
    // A name the box does not hold leaves it as it is.
    const int input = ui->comboBoxLiveMidi->findText(session->inputMidi());
    if (input >= 0)
        ui->comboBoxLiveMidi->setCurrentIndex(input);
    const int output = ui->comboBoxRoutingsMidi->findText(session->routingMidi());
    if (output >= 0)
        ui->comboBoxRoutingsMidi->setCurrentIndex(output);
    // Both trees are rebuilt while the editors are still disconnected; connectEditors restores the
    // handlers last.
    refreshPeers();
    refreshParticipants();
    connectEditors();
}

void LuRtpMidiPanel::onSessionAdded()
{
    LuMidiSession *session = LuRtpMIdiManager::instance()->addSession();
    // The row shows the local name at creation and stores the id. Making it current runs
    // onTreeSessionSelectChanged, which loads the editors.
    auto *row = new QTreeWidgetItem(ui->treeWidgetSession, QStringList(session->localName()));
    row->setData(0, Qt::UserRole, session->id());
    ui->treeWidgetSession->setCurrentItem(row);
}

void LuRtpMidiPanel::onSessionRemoved()
{
    const QList<QTreeWidgetItem *> rows = ui->treeWidgetSession->selectedItems();
    if (rows.isEmpty())
        return;
    // The row is deleted only when the manager confirms the removal.
    if (LuRtpMIdiManager::instance()->removeSession(rowId(rows.first())))
        delete rows.first();
}

void LuRtpMidiPanel::onSessionChecked(int state)
{
    LuMidiSession *session = selectedSession();
    if (!session)
        return;
    LuRtpMIdiManager *manager = LuRtpMIdiManager::instance();
    const QString id = session->id();
    // Any state other than Checked, including PartiallyChecked, disables the session and frees the
    // editors.
    if (state != Qt::Checked) {
        manager->disableSession(id);
        setEditorsEnabled(true);
        return;
    }
    // Port and names stay locked while the session is enabled.
    setEditorsEnabled(false);
    // Enabling waits a second with the window live: the box stays locked so
    // that it cannot be unchecked while the session comes up, and the panel,
    // the session and the selection may all change meanwhile.
    ui->checkBoxSessionEnable->setEnabled(false);
    QPointer<LuRtpMidiPanel> self(this);
    const bool enabled = manager->createSession(id);
    // The panel may have been destroyed during the wait; nothing of it is touched then.
    if (!self)
        return;
    ui->checkBoxSessionEnable->setEnabled(true);
    if (enabled)
        return;
    // The failure is reported only if the session still exists; one removed during the wait fails
    // silently.
    const bool stillThere = manager->findSession(id);
    if (stillThere)
        QMessageBox::information(this, tr("提示"), tr("启用会话失败"), QMessageBox::Ok);
    // The message box runs its own event loop, so the panel is checked again afterwards.
    if (!self)
        return;
    setEditorsEnabled(true);
    // Only the box of that session is unchecked: after a change of selection
    // it shows another session, which must not be disabled by this failure.
    LuMidiSession *shown = selectedSession();
    if (shown && shown->id() == id) {
        // The blocker stops setChecked from re-entering onSessionChecked, which would otherwise
        // call disableSession.
        const QSignalBlocker blocker(ui->checkBoxSessionEnable);
        ui->checkBoxSessionEnable->setChecked(false);
    }
}

void LuRtpMidiPanel::onSessionPortChanged(int value)
{
    if (LuMidiSession *session = selectedSession())
        session->setPort(value);
}

void LuRtpMidiPanel::onSessionLocalNameChanged()
{
    // The session's row keeps the name it was made with.
    if (LuMidiSession *session = selectedSession())
        session->setLocalName(ui->lineEditLocalName->text());
}

void LuRtpMidiPanel::onSessionBonjourNameChanged()
{
    if (LuMidiSession *session = selectedSession())
        session->setBonjourName(ui->lineEditBonjourName->text());
}

void LuRtpMidiPanel::onSessionPeerAdded()
{
    // onOK ensures a non-empty name, a non-empty address and a nonzero port before exec returns
    // Accepted.
    LuPeerAddDlg dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    LuMidiPeer *peer = LuRtpMIdiManager::instance()->addPeer(dialog.peerName(), dialog.peerIP(), dialog.peerPort());
    auto *row = new QTreeWidgetItem(ui->treeWidgetSessionPeer, QStringList(peer->name));
    row->setData(0, Qt::UserRole, peer->id);
    // The tooltip reads address:port.
    row->setToolTip(0, QStringLiteral("%1:%2").arg(peer->address).arg(peer->port));
}

void LuRtpMidiPanel::onSessionPeerRemoved()
{
    const QList<QTreeWidgetItem *> rows = ui->treeWidgetSessionPeer->selectedItems();
    if (rows.isEmpty())
        return;
    // The row is deleted only when the manager confirms the removal.
    if (LuRtpMIdiManager::instance()->removePeer(rowId(rows.first())))
        delete rows.first();
}

void LuRtpMidiPanel::onSessionPeerConnectedClicked()
{
    LuMidiPeer *peer = selectedPeer(ui->treeWidgetSessionPeer);
    LuMidiSession *session = selectedSession();
    // Needs both a selected address-book peer and a selected session; the manager receives only
    // their ids.
    if (peer && session)
        LuRtpMIdiManager::instance()->connectPeer(session->id(), peer->id);
}

void LuRtpMidiPanel::onSessionPeerDisConnectedClicked()
{
    // Disconnect acts on the selected participant row, not on the address-book tree.
    if (LuMidiPeer *peer = selectedPeer(ui->treeWidgetParticipants))
        LuRtpMIdiManager::instance()->disconnectPeer(peer->id);
}

void LuRtpMidiPanel::onSessionPeerConnected(QString, QString)
{
    // Both trees are rebuilt because a peer attached to a session leaves the address-book tree and
    // appears among the participants.
    refreshPeers();
    refreshParticipants();
}

void LuRtpMidiPanel::onSessionPeerDisConnected(QString, QString)
{
    refreshPeers();
    refreshParticipants();
}

void LuRtpMidiPanel::onSessionPeerLatency(QString sessionID, QString peerID, int latency)
{
    LuMidiSession *session = selectedSession();
    // Latency for a session that is not shown is dropped, because the participants tree holds only
    // the selected session's peers.
    if (!session || session->id() != sessionID)
        return;
    for (int i = 0; i < ui->treeWidgetParticipants->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = ui->treeWidgetParticipants->topLevelItem(i);
        if (rowId(row) == peerID)
            row->setText(1, QStringLiteral("%1ms").arg(latency));
    }
}

void LuRtpMidiPanel::onRoutingMidiChanged(QString name, QByteArray message)
{
    MIDIService *service = MIDIService::instance();
    // Only messages of one to three bytes are forwarded.
    if (!service || message.isEmpty() || message.size() > 3)
        return;
    // Shorter messages are padded with zeros to three bytes; for example, two bytes gain one zero.
    message.append(QByteArray(3 - message.size(), '\0'));
    const auto byte = [&](int i) { return uint(uchar(message.at(i))); };
    // Packs byte 0 into bits 0 to 7, byte 1 into bits 8 to 15 and byte 2 into bits 16 to 23. For
    // example, bytes 90 3C 64 become 0x643C90.
    service->sendToOutput(name, byte(0) | byte(1) << 8 | byte(2) << 16);
}

void LuRtpMidiPanel::refreshPeers()
{
    // Without a selected session, the tree is left as it was.
    if (!selectedSession())
        return;
    QTreeWidget *tree = ui->treeWidgetSessionPeer;
    tree->clear();
    LuRtpMIdiManager *manager = LuRtpMIdiManager::instance();
    for (int i = 0; i < manager->peerCount(); ++i) {
        const LuMidiPeer *peer = manager->peerAt(i);
        // Peers already attached to a session are left out; they are listed among that session's
        // participants instead.
        if (peer->session)
            continue;
        auto *row = new QTreeWidgetItem(tree, QStringList(peer->name));
        row->setData(0, Qt::UserRole, peer->id);
        row->setToolTip(0, QStringLiteral("%1:%2").arg(peer->address).arg(peer->port));
    }
}

void LuRtpMidiPanel::refreshParticipants()
{
    LuMidiSession *session = selectedSession();
    if (!session)
        return;
    QTreeWidget *tree = ui->treeWidgetParticipants;
    tree->clear();
    for (const LuMidiPeer *peer : session->peers()) {
        auto *row = new QTreeWidgetItem(tree, QStringList{peer->name, QStringLiteral("???")});
        row->setData(0, Qt::UserRole, peer->id);
    }
}

void LuRtpMidiPanel::onLoginClicked()
{
    // The gate follows the next token change, not the dialog's result.
    LuLoginDlg dialog(this);
    dialog.exec();
}

void LuRtpMidiPanel::onTokenChanged(QString, QString)
{
    const bool login = DecodeOperator::instance()->isLogin();
    // The panel and the login prompt are shown alternately, so exactly one of them is visible.
    ui->widget->setVisible(login);
    ui->widgetLogin->setVisible(!login);
}

// A plain QWidget subclass draws its style-sheet background only when asked.
void LuRtpMidiPanel::paintEvent(QPaintEvent *event)
{
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    QWidget::paintEvent(event);
}
