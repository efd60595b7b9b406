/*
 * Runs the forgotten-password dialog against the shared LuRegisterLoginManager. For a phone
 * account, onGetSMS asks for an SMS code once the picture code matches. onOK then accepts the
 * dialog when the typed code matches the one LuSmsCode holds for that number. For an e-mail
 * account, onOK skips the code and requests a reset mail, and the dialog accepts only when that
 * reply succeeds. Since the manager's signals reach every listener, each answer is checked against
 * the serial stored for this dialog's request. A finished or failed answer clears that serial.
 */
#include "account/ui/lugetbackpassworddlg.h"
#include "ui_lugetbackpassworddlg.h"

#include <QJsonObject>
#include <QMessageBox>

#include "account/core/accountprotocol.h"
#include "account/ui/accountstyle.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/lusmscode.h"
#include "account/ui/showservererrorcode.h"
#include "app/state/decodeoperator.h"

LuGetbackPasswordDlg::LuGetbackPasswordDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LuGetbackPasswordDlg)
{
    ui->setupUi(this);
    setWindowTitle(tr("重置密码"));
    setFixedSize(450, 300);
    // This flag only picks the account placeholder: the English interface shows the e-mail one
    // alone.
    isEnglishUi = !DecodeOperator::instance()->isChinese();
    ui->lineEditNumber->setPlaceholderText(isEnglishUi ? tr("邮箱") : tr("手机号或邮箱"));
    ui->toolButton_getSMS->setText(LuSmsCode::readyText());
    // The SMS helper is created once the button shows its ready text, and it is fed every edit of
    // the account field.
    m_sms = new LuSmsCode(ui->toolButton_getSMS, this);

    connect(ui->toolButton_getSMS, &QToolButton::clicked, this, &LuGetbackPasswordDlg::onGetSMS);
    connect(ui->toolButton_OK, &QToolButton::clicked, this, &LuGetbackPasswordDlg::onOK);
    // The refresh button asks the picture-code frame to refresh; that frame's text is what
    // imageCodeMatches compares against.
    connect(ui->toolButton, &QToolButton::clicked, this, [this]() { ui->frame->refresh(); });
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    connect(manager, &LuRegisterLoginManager::requestFinished, this, &LuGetbackPasswordDlg::onRequestFinished);
    connect(manager, &LuRegisterLoginManager::requestError, this, &LuGetbackPasswordDlg::onRequestError);
    connect(manager, &LuRegisterLoginManager::requestTimeOut, this, &LuGetbackPasswordDlg::onRequestTimeout);
    connect(ui->lineEditNumber, &QLineEdit::editingFinished, this, &LuGetbackPasswordDlg::onUserNameEditFinished);
    connect(ui->lineEditNumber, &QLineEdit::textChanged, m_sms, &LuSmsCode::accountEdited);
    setStyleSheet(accountStyleSheet());
    widenForPlaceholders(this);
}

LuGetbackPasswordDlg::~LuGetbackPasswordDlg()
{
    delete ui;
}

bool LuGetbackPasswordDlg::isOwn(RequestOperator oper) const
{
    // replySerial names the request that the manager's signal currently being delivered answers. A
    // serial of 0 never matches.
    const quint64 serial = LuRegisterLoginManager::instance()->replySerial();
    if (serial == 0)
        return false;
    // Each operation is checked against its own pending serial, so an answer to another dialog's
    // request of the same kind is ignored.
    if (oper == RequestOperator::EmailPasswordReset)
        return serial == m_pendingMail;
    if (oper == RequestOperator::SmsCode)
        return serial == m_sms->pendingSerial();
    return false;
}

void LuGetbackPasswordDlg::forget(RequestOperator oper)
{
    // Any operation other than the reset mail clears the SMS helper's pending serial. Callers only
    // pass the two operations handled here.
    if (oper == RequestOperator::EmailPasswordReset)
        m_pendingMail = 0;
    else
        m_sms->clearPending();
}

void LuGetbackPasswordDlg::hint(const QString &text)
{
    QMessageBox::information(this, tr("提示"), text);
}

void LuGetbackPasswordDlg::refuse(const QString &text)
{
    hint(text);
    // QMessageBox::information is modal, so the confirm button that onOK disabled comes back only
    // after the message is closed.
    ui->toolButton_OK->setEnabled(true);
}

void LuGetbackPasswordDlg::onUserNameEditFinished()
{
    // Any text not recognised as e-mail is treated as a phone number, and only then are the SMS
    // field and the code button enabled.
    const bool phone = !AccountProtocol::isEmailAccount(ui->lineEditNumber->text());
    ui->lineEdit_SMS->setEnabled(phone);
    m_sms->updateButton(phone);
}

void LuGetbackPasswordDlg::onGetSMS()
{
    const QString account = ui->lineEditNumber->text();
    // The checks run in order: empty account, e-mail (which needs no code), malformed number, then
    // the picture code. The first failure shows its message and nothing is sent.
    if (account.isEmpty()) {
        hint(tr("请输入邮箱或电话号码！"));
        return;
    }
    if (AccountProtocol::isEmailAccount(account)) {
        hint(tr("邮箱无需获取验证码!"));
        return;
    }
    if (!AccountProtocol::isPhoneNumber(account)) {
        hint(tr("邮箱或者手机号码不符合规范!"));
        return;
    }
    if (!AccountProtocol::imageCodeMatches(ui->lineEdit_VerificationCode->text(), ui->frame->text())) {
        hint(tr("验证码错误!"));
        return;
    }
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    manager->requestSmsCode(account, 1);
    // The serial is read right after the request is issued, so it belongs to this request, and
    // later replies are matched against it.
    m_sms->start(account, manager->lastRequestSerial());
}

void LuGetbackPasswordDlg::onOK()
{
    // The button stays disabled until refuse or an owned failure re-enables it. A pending reset
    // mail keeps it disabled until its answer arrives.
    ui->toolButton_OK->setEnabled(false);
    const QString account = ui->lineEditNumber->text();
    // account() returns this text even when the checks below then reject it.
    confirmedAccount = account;
    const QString sms = ui->lineEdit_SMS->text();
    // The flag is reset first so that an empty account leaves it false. The login dialog reads it
    // to skip the new-password step.
    isEmailAccount = false;
    if (account.isEmpty()) {
        refuse(tr("请输入电话号码！"));
        return;
    }
    isEmailAccount = AccountProtocol::isEmailAccount(account);
    if (!AccountProtocol::isWellFormedAccount(account)) {
        refuse(tr("邮箱或者手机号码不符合规范!"));
        return;
    }
    if (!AccountProtocol::imageCodeMatches(ui->lineEdit_VerificationCode->text(), ui->frame->text())) {
        refuse(tr("验证码不匹配!"));
        return;
    }
    if (isEmailAccount) {
        LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
        // For an e-mail account an empty second argument is sent, and the dialog then waits for
        // onRequestFinished.
        manager->changePassword(account, QString());
        m_pendingMail = manager->lastRequestSerial();
        return;
    }
    if (sms.isEmpty()) {
        refuse(tr("短信验证码不能为空!"));
        return;
    }
    // The code proves only the number it was sent to.
    if (m_sms->matches(account, sms)) {
        accept();
        return;
    }
    refuse(tr("短信验证码输入不正确!"));
}

void LuGetbackPasswordDlg::onRequestFinished(RequestOperator oper, QByteArray array)
{
    // Only SMS-code and reset-mail answers that carry this dialog's serial are handled.
    if ((oper != RequestOperator::SmsCode && oper != RequestOperator::EmailPasswordReset) || !isOwn(oper))
        return;
    // The pending serial is cleared before the reply is read, so a repeated signal for the same
    // request is ignored.
    forget(oper);
    QJsonObject reply;
    const int code = AccountProtocol::replyCode(array, &reply);
    // An unreadable reply (empty, or without "errorcode") shows the box of an
    // unknown code and is a failure.
    if (!showServerErrorCode(reply.isEmpty() ? AccountProtocol::kNoCode : code)) {
        // A failed code request keeps its countdown.
        ui->toolButton_OK->setEnabled(true);
        return;
    }
    if (oper == RequestOperator::SmsCode) {
        // The code from the reply's "validate" field goes to the helper, and onOK later checks the
        // typed code with matches.
        m_sms->setReceived(AccountProtocol::validateText(reply.value(QStringLiteral("validate"))));
        return;
    }
    hint(tr("邮件已发送,请检查邮箱并修改密码!"));
    // The dialog is accepted with isEmailAccount set, so the login dialog does not open the
    // new-password dialog.
    accept();
}

void LuGetbackPasswordDlg::onRequestError(RequestOperator oper, QNetworkReply::NetworkError error)
{
    Q_UNUSED(error);
    if ((oper != RequestOperator::SmsCode && oper != RequestOperator::EmailPasswordReset) || !isOwn(oper))
        return;
    forget(oper);
    // A network failure clears the pending serial and re-enables the confirm button.
    refuse(tr("请检查网络!"));
}

void LuGetbackPasswordDlg::onRequestTimeout(RequestOperator oper)
{
    if ((oper != RequestOperator::SmsCode && oper != RequestOperator::EmailPasswordReset) || !isOwn(oper))
        return;
    // A timeout leaves the pending serial set, so a late answer to the same request is still
    // handled.
    refuse(tr("请求超时!"));
}
