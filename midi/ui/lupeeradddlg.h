#pragma once

#include <QDialog>

namespace Ui {
class LuPeerAddDlg;
}

// Asks for a peer of the RTP-MIDI address book: name, IPv4 address text and
// control port.
class LuPeerAddDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuPeerAddDlg(QWidget *parent = nullptr);
    ~LuPeerAddDlg() override;

    QString peerName() const;
    QString peerIP() const;
    int peerPort() const;
    void setPeerName(const QString &name);
    void setPeerIP(const QString &ip);
    void setPeerPort(int port);

public slots:
    void onOK();

private:
    Ui::LuPeerAddDlg *ui;
};
