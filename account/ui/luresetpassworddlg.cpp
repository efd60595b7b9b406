/*
 * Asks for the new password twice and sends a change request through the shared
 * LuRegisterLoginManager. It then waits for the answer whose serial matches the one it recorded.
 * The OK button stays disabled from the send until a failure, error or timeout enables it again,
 * and a success closes the dialog as accepted.
 */
#include "account/ui/luresetpassworddlg.h"
#include "ui_luresetpassworddlg.h"

#include <QJsonObject>
#include <QMessageBox>

#include "account/core/accountprotocol.h"
#include "account/ui/accountstyle.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/showservererrorcode.h"

LuResetPasswordDlg::LuResetPasswordDlg(const QString &account, QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LuResetPasswordDlg)
    , resetAccount(account)
{
    ui->setupUi(this);
    setWindowTitle(tr("修改密码"));
    setFixedSize(450, 300);
    ui->lineEdit_pass->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->lineEdit_NewPass->setAttribute(Qt::WA_InputMethodEnabled, false);
    connect(ui->toolButtonOK, &QToolButton::clicked, this, &LuResetPasswordDlg::OnOK);
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    connect(manager, &LuRegisterLoginManager::requestFinished, this, &LuResetPasswordDlg::onRequestFinished);
    connect(manager, &LuRegisterLoginManager::requestError, this, &LuResetPasswordDlg::onRequestError);
    connect(manager, &LuRegisterLoginManager::requestTimeOut, this, &LuResetPasswordDlg::onRequestTimeout);
    setStyleSheet(accountStyleSheet());
    widenForPlaceholders(this);
}

LuResetPasswordDlg::~LuResetPasswordDlg()
{
    delete ui;
}

bool LuResetPasswordDlg::isOwn(RequestOperator oper) const
{
    // A zero serial means nothing is pending, so answers with this tag that arrive before OnOK, or
    // after one was handled, are ignored.
    return oper == RequestOperator::ChangePassword && m_pending != 0
        && LuRegisterLoginManager::instance()->replySerial() == m_pending;
}

void LuResetPasswordDlg::refuse(const QString &text)
{
    QMessageBox::information(this, tr("提示"), text);
    ui->toolButtonOK->setEnabled(true);
}

void LuResetPasswordDlg::OnOK()
{
    const QString password = ui->lineEdit_pass->text();
    const QString again = ui->lineEdit_NewPass->text();
    if (password.isEmpty() || again.isEmpty()) {
        QMessageBox::information(this, tr("提示"), tr("密码不能为空!"));
        return;
    }
    if (password != again) {
        QMessageBox::information(this, tr("提示"), tr("密码不匹配!"));
        return;
    }
    // Disabled before sending so a second click cannot send another request before the answer
    // arrives.
    ui->toolButtonOK->setEnabled(false);
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    manager->changePassword(resetAccount, password);
    // Read right after the send, so it is this request's serial and not that of a later request
    // from elsewhere.
    m_pending = manager->lastRequestSerial();
}

void LuResetPasswordDlg::onRequestFinished(RequestOperator oper, QByteArray array)
{
    if (!isOwn(oper))
        return;
    m_pending = 0;
    QJsonObject reply;
    const int code = AccountProtocol::replyCode(array, &reply);
    // An answer that does not parse to an object counts as kNoCode; when showServerErrorCode
    // returns true, the dialog closes as accepted.
    if (showServerErrorCode(reply.isEmpty() ? AccountProtocol::kNoCode : code)) {
        accept();
        return;
    }
    // After a failure the user may try again.
    ui->toolButtonOK->setEnabled(true);
}

void LuResetPasswordDlg::onRequestError(RequestOperator oper, QNetworkReply::NetworkError error)
{
    Q_UNUSED(error);
    if (!isOwn(oper))
        return;
    m_pending = 0;
    refuse(tr("修改失败!"));
}

void LuResetPasswordDlg::onRequestTimeout(RequestOperator oper)
{
    if (!isOwn(oper))
        return;
    refuse(tr("请求超时!"));
}
