/*
 * Builds and runs the modal sign-in dialog. setUp fills the account combo from the saved history,
 * installs icon line edits, and connects the buttons and the shared LuRegisterLoginManager's
 * signals. onLogin checks the input, disables the login button and stores the serial of its login
 * request. The answer then arrives through onErrorCode, onRequestError or onRequestTimeout, and
 * each of them ignores anything that is not a Login answer carrying that serial. Registration and
 * the forgotten-password steps run as nested modal dialogs.
 */
#include "account/ui/lulogindlg.h"
#include "ui_lulogindlg.h"

#include <QCloseEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QMessageBox>
#include <QPixmap>

#include "account/core/accountprotocol.h"
#include "account/ui/accountstyle.h"
#include "account/ui/lugetbackpassworddlg.h"
#include "account/ui/luregisterdlg.h"
#include "account/ui/luresetpassworddlg.h"
#include "account/ui/lupiclineedit.h"
#include "account/ui/luregisterloginmanager.h"
#include "account/ui/showservererrorcode.h"
#include "app/state/decodeoperator.h"
#include "src/lumaretresources.h"


LuLoginDlg::LuLoginDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::LuLoginDlg)
{
    ui->setupUi(this);
    setFixedSize(450, 300);
    setWindowTitle(tr("登录"));
    m_english = !DecodeOperator::instance()->isChinese();
    setUp();
}

LuLoginDlg::~LuLoginDlg()
{
    delete ui;
}

void LuLoginDlg::setUp()
{
    // This is called before any ":/src/..." path below is loaded.
    lumaretInitResources();
    const QJsonArray history = DecodeOperator::instance()->accountInfos();

    auto *accountEdit = new LuPicLineEdit;
    accountEdit->setIconPosition(0, 25);
    accountEdit->setPlaceholderText(m_english ? tr("邮箱") : tr("手机号或邮箱"));
    accountEdit->setIcon(QStringLiteral(":/src/Icons/number.png"), QSize(24, 24));
    // The combo takes the icon line edit as its editor, so currentText is what the user typed or
    // picked.
    ui->comboBox->setLineEdit(accountEdit);

    // Each history entry adds its "number" value; an entry without that key adds an empty item.
    for (const QJsonValue &entry : history)
        ui->comboBox->addItem(entry.toObject().value(QStringLiteral("number")).toString());

    ui->label->setFixedSize(188, 50);
    const QPixmap logo(QStringLiteral(":/src/Icons/LOGO1.png"));
    // A missing logo leaves the label empty instead of scaling a null pixmap.
    if (!logo.isNull())
        ui->label->setPixmap(logo.scaled(ui->label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    ui->lineEdit_name->hide();

    ui->lineEdit_Password->setIconPosition(0, 25);
    // Input methods are off for the password field, so composed text cannot be entered there.
    ui->lineEdit_Password->setAttribute(Qt::WA_InputMethodEnabled, false);
    ui->lineEdit_Password->setPlaceholderText(tr("密码"));
    ui->lineEdit_Password->setIcon(QStringLiteral(":/src/Icons/password.png"), QSize(24, 24));

    connect(ui->toolButton_register, &QToolButton::clicked, this, &LuLoginDlg::onRegister);
    connect(ui->pushButton_Login, &QPushButton::clicked, this, &LuLoginDlg::onLogin);
    connect(ui->toolButton_forgetPass, &QToolButton::clicked, this, &LuLoginDlg::onForgetPassWord);
    connect(ui->toolButton_straight, &QToolButton::clicked, this, &LuLoginDlg::enterDirectly);

    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    connect(manager, &LuRegisterLoginManager::errorCode, this, &LuLoginDlg::onErrorCode);
    connect(manager, &LuRegisterLoginManager::requestError, this, &LuLoginDlg::onRequestError);
    connect(manager, &LuRegisterLoginManager::requestTimeOut, this, &LuLoginDlg::onRequestTimeout);

    setStyleSheet(accountStyleSheet());
}

bool LuLoginDlg::isOwnReply() const
{
    // 0 means no login is pending. A match with the manager's replySerial skips answers to logins
    // started elsewhere.
    return m_pendingSerial != 0 && LuRegisterLoginManager::instance()->replySerial() == m_pendingSerial;
}

void LuLoginDlg::onLogin()
{
    const QString account = ui->comboBox->currentText();
    const QString password = ui->lineEdit_Password->text();
    // These are kept even when the checks below fail; onErrorCode saves them only after a
    // successful login.
    m_lastAccount = account;
    m_lastPassword = password;

    if (account.isEmpty() || password.isEmpty()) {
        QMessageBox::information(this, tr("提示"), tr("账号密码不能为空!"));
        return;
    }

    if (!AccountProtocol::isWellFormedAccount(account)) {
        QMessageBox::information(this, tr("提示"), tr("邮箱或手机号码不符合规范!"));
        return;
    }

    // The button stays off until an owned answer, error or timeout re-enables it, which blocks a
    // second login while one is pending.
    ui->pushButton_Login->setEnabled(false);
    LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
    manager->login(account, password);
    // The serial is read right after the request is sent, so it identifies this login.
    m_pendingSerial = manager->lastLoginSerial();
}

void LuLoginDlg::onRegister()
{
    LuRegisterDlg dialog(this);
    dialog.exec();
}

void LuLoginDlg::onForgetPassWord()
{
    LuGetbackPasswordDlg getback(this);
    // Only an accepted phone reset goes on to the new-password dialog. A cancel, or a reset mail,
    // ends the flow here.
    if (getback.exec() != QDialog::Accepted || getback.isEmailAccount)
        return;
    LuResetPasswordDlg reset(getback.account(), this);
    // The old password is cleared after a successful reset so it is not sent again.
    if (reset.exec() == QDialog::Accepted)
        ui->lineEdit_Password->clear();
}

void LuLoginDlg::onErrorCode(RequestOperator oper, int nErrorCode, QVariant value)
{
    if (oper != RequestOperator::Login || !isOwnReply())
        return;
    // The serial is cleared first so the same answer is handled only once.
    m_pendingSerial = 0;
    ui->pushButton_Login->setEnabled(true);
    const bool ok = showServerErrorCode(nErrorCode);
    DecodeOperator *op = DecodeOperator::instance();
    // Only a code that showServerErrorCode accepts and that equals 10 counts as signed in. An
    // empty reply object returns without accepting and without clearing the saved login.
    if (ok && nErrorCode == 10) {
        const QJsonObject reply = value.toJsonObject();
        if (!reply.isEmpty()) {
            QJsonObject profile;
            // Only userName and company are copied into the profile handed to setAccounter.
            profile.insert(QStringLiteral("userName"), reply.value(QStringLiteral("userName")).toString());
            profile.insert(QStringLiteral("company"), reply.value(QStringLiteral("company")).toString());
            op->setAccounter(profile);
            // The history entry uses the combo's current text, which may differ from m_lastAccount
            // if the field was edited while the request was pending.
            op->addAccountInfo(ui->comboBox->currentText(), reply.value(QStringLiteral("userName")).toString());
            op->saveLoginAccount(m_lastAccount, m_lastPassword);
            accept();
        }
        return;
    }
    // Any other code, or one that showServerErrorCode rejects, clears the saved account and
    // password.
    op->saveLoginAccount(QString(), QString());
}

void LuLoginDlg::onRequestError(RequestOperator oper, QNetworkReply::NetworkError error)
{
    Q_UNUSED(error);
    if (oper != RequestOperator::Login || !isOwnReply())
        return;
    QMessageBox::information(this, tr("提示"), tr("请检查网络!"));
    // Unlike onErrorCode, this keeps the pending serial, so a later answer to the same request is
    // still handled.
    ui->pushButton_Login->setEnabled(true);
}

void LuLoginDlg::onRequestTimeout(RequestOperator oper)
{
    if (oper != RequestOperator::Login || !isOwnReply())
        return;
    QMessageBox::information(this, tr("提示"), tr("请求超时!"));
    ui->pushButton_Login->setEnabled(true);
}

void LuLoginDlg::enterDirectly()
{
    // Going on without an account marks the state as signed out and still accepts, so the caller
    // sees Accepted in this case too.
    DecodeOperator::instance()->setLoginState(false);
    accept();
}

void LuLoginDlg::closeEvent(QCloseEvent *event)
{
    // Closing the dialog is a refusal: the modal run returns Rejected, and
    // rejected is emitted once.
    reject();
    // The event is accepted only when reject has hidden the window; otherwise it is ignored and
    // the window stays open.
    if (isVisible())
        event->ignore();
    else
        event->accept();
}
