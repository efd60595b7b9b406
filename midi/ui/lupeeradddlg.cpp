/*
 * Implements the peer dialog. The getters and setters read and write its name field, address field
 * and port spin box, and onOK accepts only when all three are filled.
 */
#include "midi/ui/lupeeradddlg.h"
#include "ui_lupeeradddlg.h"

#include <QMessageBox>

LuPeerAddDlg::LuPeerAddDlg(QWidget *parent)
    : QDialog(parent), ui(new Ui::LuPeerAddDlg)
{
    ui->setupUi(this);
    connect(ui->pushButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->pushButtonOK, &QPushButton::clicked, this, &LuPeerAddDlg::onOK);
}

LuPeerAddDlg::~LuPeerAddDlg()
{
    delete ui;
}

QString LuPeerAddDlg::peerName() const
{
    return ui->lineEditPeerName->text();
}

QString LuPeerAddDlg::peerIP() const
{
    return ui->lineEditPeerIP->text();
}

int LuPeerAddDlg::peerPort() const
{
    return ui->spinBoxPort->value();
}

void LuPeerAddDlg::setPeerName(const QString &name)
{
    ui->lineEditPeerName->setText(name);
}

void LuPeerAddDlg::setPeerIP(const QString &ip)
{
    ui->lineEditPeerIP->setText(ip);
}

void LuPeerAddDlg::setPeerPort(int port)
{
    ui->spinBoxPort->setValue(port);
}

void LuPeerAddDlg::onOK()
{
    // The address is not checked further: the RTP-MIDI layer refuses what it
    // cannot invite.
    if (peerName().isEmpty() || peerIP().isEmpty() || peerPort() == 0) {
        // A port of 0 counts as empty, as does an empty name or address; the dialog then stays
        // open.
        QMessageBox::information(this, tr("提示"), tr("数据不能为空"), QMessageBox::Ok);
        return;
    }
    // This is the only path to Accepted; Cancel rejects directly.
    accept();
}
