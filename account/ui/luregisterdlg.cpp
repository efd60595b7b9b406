/*
 * Registration dialog. It checks the entered fields locally, asks the account manager for an SMS
 * code for phone accounts, and sends the register request with a hashed password. The manager's
 * result signals reach every listener, so each handler first matches the reply's serial against
 * the serial this dialog recorded. The pending serial is cleared once answered, so later reports
 * are ignored.
 */
#include "account/ui/luregisterdlg.h"
#include "ui_luregisterdlg.h"

#include <QJsonObject>
#include <QMessageBox>

#include "account/core/accountprotocol.h"
#include "account/ui/accountstyle.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/lusmscode.h"
#include "account/ui/showservererrorcode.h"
#include "app/state/decodeoperator.h"

LuRegisterDlg::LuRegisterDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LuRegisterDlg)
{
    ui->setupUi(this);
    setWindowTitle(tr("注册账号"));
    setFixedSize(450, 400);
    // An English interface asks only for an e-mail address, not a phone number.
    isEnglishUi = !DecodeOperator::instance()->isChinese();
    ui->lineEdit_Number->setPlaceholderText(isEnglishUi ? tr("邮箱") : tr("手机或邮箱"));
    // Input methods are turned off on both password fields.
    ui->lineEdit_Pass->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->lineEdit_AgainPass->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->comboBoxProfession->clear();
    ui->comboBoxProfession->addItems({tr("播控师"), tr("音响师"), tr("灯光师"), tr("音视频工程师"), tr("灯光助理"),
                                      tr("其他")});
    ui->toolButton_GetSMS->setText(LuSmsCode::readyText());
    m_sms = new LuSmsCode(ui->toolButton_GetSMS, this);

    connect(ui->toolButton_GetSMS, &QToolButton::clicked, this, &LuRegisterDlg::onGetSMS);
    connect(ui->toolButton_Register, &QToolButton::clicked, this, &LuRegisterDlg::onRegister);
    connect(ui->toolButton, &QToolButton::clicked, this, [this]() { ui->frameVerificationCode->refresh(); });
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    connect(manager, &LuRegisterLoginManager::requestFinished, this, &LuRegisterDlg::onRequestFinished);
    connect(manager, &LuRegisterLoginManager::requestError, this, &LuRegisterDlg::onRequestError);
    connect(manager, &LuRegisterLoginManager::requestTimeOut, this, &LuRegisterDlg::onRequestTimeout);
    connect(ui->lineEdit_Number, &QLineEdit::editingFinished, this, &LuRegisterDlg::onUserNameEditFinished);
    // Every edit of the account field is passed to the code helper.
    connect(ui->lineEdit_Number, &QLineEdit::textChanged, m_sms, &LuSmsCode::accountEdited);
    setStyleSheet(accountStyleSheet());
    widenForPlaceholders(this);
}

LuRegisterDlg::~LuRegisterDlg()
{
    delete ui;
}

// Serial 0 is never treated as this dialog's request. After a pending serial is cleared, a
// repeated report no longer matches and is ignored.
bool LuRegisterDlg::isOwn(RequestOperator oper) const
{
    const quint64 serial = LuRegisterLoginManager::instance()->replySerial();
    if (serial == 0)
        return false;
    if (oper == RequestOperator::Register)
        return serial == m_pendingRegister;
    if (oper == RequestOperator::SmsCode)
        return serial == m_sms->pendingSerial();
    return false;
}

void LuRegisterDlg::hint(const QString &text)
{
    QMessageBox::information(this, tr("提示"), text);
}

// Re-enables the Register button that onRegister disabled; the false result is not used by its
// callers.
bool LuRegisterDlg::refuse(const QString &text)
{
    hint(text);
    ui->toolButton_Register->setEnabled(true);
    return false;
}

void LuRegisterDlg::onUserNameEditFinished()
{
    // Any account that is not an e-mail address is handled as a phone number, for which the SMS
    // field is enabled.
    const bool phone = !AccountProtocol::isEmailAccount(ui->lineEdit_Number->text());
    ui->lineEdit_SMS->setEnabled(phone);
    // A running countdown keeps the button disabled: the wait between two
    // codes is not shortened by editing the field.
    m_sms->updateButton(phone);
}

void LuRegisterDlg::onGetSMS()
{
    const QString account = ui->lineEdit_Number->text();
    if (account.isEmpty()) {
        hint(tr("请输入邮箱或者手机号码!"));
        return;
    }
    // E-mail accounts need no code, and the picture code must match before a request is sent.
    if (AccountProtocol::isEmailAccount(account)) {
        hint(tr("邮箱无需获取验证码!"));
        return;
    }
    if (!AccountProtocol::isPhoneNumber(account)) {
        hint(tr("邮箱或者手机号码不符合规范!"));
        return;
    }
    if (!AccountProtocol::imageCodeMatches(ui->lineEdit_VerificationCode->text(), ui->frameVerificationCode->text())) {
        hint(tr("验证码错误!"));
        return;
    }
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    manager->requestSmsCode(account, 0);
    // The serial is read right after the request, so the countdown is tied to this request.
    m_sms->start(account, manager->lastRequestSerial());
}

void LuRegisterDlg::onRegister()
{
    // Disabled against a second submission; each refusal re-enables it.
    ui->toolButton_Register->setEnabled(false);
    const QString userName = ui->lineEditUserName->text();
    const QString company = ui->lineEdit_comName->text();
    const QString profession = ui->comboBoxProfession->currentText();
    const QString account = ui->lineEdit_Number->text();
    const QString password = ui->lineEdit_Pass->text();
    const QString again = ui->lineEdit_AgainPass->text();
    const QString sms = ui->lineEdit_SMS->text();

    if (userName.isEmpty() || company.isEmpty() || profession.isEmpty() || account.isEmpty() || password.isEmpty()) {
        refuse(tr("请输入完整信息！"));
        return;
    }
    // Kept for the reply, whose success message depends on the account type.
    isEmailAccount = AccountProtocol::isEmailAccount(account);
    if (!AccountProtocol::isWellFormedAccount(account)) {
        refuse(tr("邮箱或者手机号码不符合规范!"));
        return;
    }
    if (password != again) {
        refuse(tr("密码不匹配!"));
        return;
    }
    if (!AccountProtocol::imageCodeMatches(ui->lineEdit_VerificationCode->text(), ui->frameVerificationCode->text())) {
        refuse(tr("验证码错误!"));
        return;
    }
    if (!isEmailAccount) {
        if (sms.isEmpty()) {
            refuse(tr("手机验证码不能为空!"));
            return;
        }
        // The code counts only for the number it was sent to.
        if (!m_sms->matches(account, sms)) {
            refuse(tr("手机验证码错误!"));
            return;
        }
    }

    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    QJsonObject body;
    body.insert(QStringLiteral("userName"), userName);
    // The account goes under "email" or "telephone" depending on its form.
    body.insert(isEmailAccount ? QStringLiteral("email") : QStringLiteral("telephone"), account);
    if (!DecodeOperator::instance()->isChinese())
        body.insert(QStringLiteral("lang"), QStringLiteral("en"));
    body.insert(QStringLiteral("company"), company);
    // Only the hashed password is sent.
    body.insert(QStringLiteral("password"), manager->hashPassword(password));
    body.insert(QStringLiteral("action"), QStringLiteral("Encrypted"));
    body.insert(QStringLiteral("industry"), profession);
    manager->registerAccount(body);
    // Recorded after the call, so isOwn can recognise this request's answer.
    m_pendingRegister = manager->lastRequestSerial();
}

void LuRegisterDlg::onRequestFinished(RequestOperator oper, QByteArray array)
{
    // Only register and SMS results that belong to this dialog are handled.
    if ((oper != RequestOperator::Register && oper != RequestOperator::SmsCode) || !isOwn(oper))
        return;
    if (oper == RequestOperator::Register)
        m_pendingRegister = 0;
    else
        m_sms->clearPending();

    QJsonObject reply;
    const int code = AccountProtocol::replyCode(array, &reply);
    // An unreadable reply shows the box of an unknown code and is a failure.
    const bool ok = showServerErrorCode(reply.isEmpty() ? AccountProtocol::kNoCode : code);
    if (oper == RequestOperator::Register) {
        if (ok) {
            hint(isEmailAccount ? tr("激活邮件已发送,请检查邮箱予以激活!") : tr("注册成功!"));
            // A successful registration closes the dialog as accepted.
            accept();
            return;
        }
        ui->toolButton_Register->setEnabled(true);
        return;
    }
    // On success the helper receives the reply's "validate" text; on failure it is reset.
    if (ok)
        m_sms->setReceived(AccountProtocol::validateText(reply.value(QStringLiteral("validate"))));
    else
        m_sms->reset();
}

void LuRegisterDlg::onRequestError(RequestOperator oper, QNetworkReply::NetworkError error)
{
    Q_UNUSED(error);
    if ((oper != RequestOperator::Register && oper != RequestOperator::SmsCode) || !isOwn(oper))
        return;
    // The empty report that follows an error is not a second answer.
    if (oper == RequestOperator::Register)
        m_pendingRegister = 0;
    else
        m_sms->clearPending();
    hint(tr("请检查网络!"));
    // Re-enabled for SMS errors too; it changes nothing if the button was not disabled.
    ui->toolButton_Register->setEnabled(true);
}

void LuRegisterDlg::onRequestTimeout(RequestOperator oper)
{
    // The pending serial is kept, so an answer that still arrives later is handled.
    if ((oper != RequestOperator::Register && oper != RequestOperator::SmsCode) || !isOwn(oper))
        return;
    hint(tr("请求超时!"));
    ui->toolButton_Register->setEnabled(true);
}
