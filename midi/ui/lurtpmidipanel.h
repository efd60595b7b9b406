#pragma once

// The page of RTP-MIDI sessions and peers: a view over LuRtpMIdiManager that
// also carries MIDI between the hardware ports and the sessions. Rows keep
// the session or peer id in Qt::UserRole of column 0; every action looks the
// object up again and does nothing when it is gone.

#include <QByteArray>
#include <QMetaObject>
#include <QMutex>
#include <QString>
#include <QWidget>

namespace Ui {
class LuRtpMidiPanel;
}
class LuMidiSession;
class LuMidiPeer;
class QTreeWidget;
class QTreeWidgetItem;

class LuRtpMidiPanel : public QWidget
{
    Q_OBJECT
public:
    explicit LuRtpMidiPanel(QWidget *parent = nullptr);
    ~LuRtpMidiPanel() override;

    Ui::LuRtpMidiPanel *form() const { return ui; }

public slots:
    // Hardware input to the network.
    void onMidiValueChanged(uint input, uint channel, uint cc, uchar value, uint ccType);
    void onInputMidiChanged(const QString &text);
    void onOutputMidiChanged(const QString &text);
    void onTreeSessionSelectChanged();
    void onSessionAdded();
    void onSessionRemoved();
    void onSessionChecked(int state);
    void onSessionPortChanged(int value);
    void onSessionLocalNameChanged();
    void onSessionBonjourNameChanged();
    void onSessionPeerAdded();
    void onSessionPeerRemoved();
    void onSessionPeerConnectedClicked();
    void onSessionPeerDisConnectedClicked();
    void onSessionPeerConnected(QString sessionID, QString peerID);
    void onSessionPeerDisConnected(QString sessionID, QString peerID);
    void onSessionPeerLatency(QString sessionID, QString peerID, int latency);
    // A message from a peer for the hardware output named name: one complete
    // message of at most three bytes.
    void onRoutingMidiChanged(QString name, QByteArray message);
    void onLoginClicked();
    void onTokenChanged(QString userId = QString(), QString token = QString());

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LuMidiSession *selectedSession() const;
    LuMidiPeer *selectedPeer(QTreeWidget *tree) const;
    static QString rowId(const QTreeWidgetItem *item);
    void connectEditors();
    void disconnectEditors();
    void setEditorsEnabled(bool enabled);
    void refreshPeers();
    void refreshParticipants();

    Ui::LuRtpMidiPanel *ui;
    QMutex m_lock;
    QMetaObject::Connection m_editors[6];
};
