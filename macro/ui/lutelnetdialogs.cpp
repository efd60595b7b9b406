/*
 * Two small dialogs that drive the shared telnet manager. One takes a host and port and starts a
 * connection; the other sends a user and password and closes itself when the manager reports a
 * login. Input errors open a non-blocking notice box and are also emitted as noticeShown. The
 * dialog stays open after an error so the field can be corrected.
 */
#include "macro/ui/lutelnetdialogs.h"

#include "macro/core/luconsolesession.h"
#include "macro/core/lutelnetmanager.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QSpinBox>

namespace {
void openNotice(QWidget *parent, const QString &title, const QString &text)
{
    // The box deletes itself when closed and open() returns at once, so the caller keeps running
    // and nothing else has to free the box.
    auto *box = new QMessageBox(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
} // namespace

LuTelnetConnectDlg::LuTelnetConnectDlg(QWidget *parent)
    : QDialog(parent), m_host(new QLineEdit(this)), m_port(new QSpinBox(this)), m_ok(new QPushButton(tr("确定"), this))
{
    auto *cancel = new QPushButton(tr("取消"), this);
    // The range covers every valid TCP port, and 23 is the standard telnet port used as the
    // starting value.
    m_port->setRange(1, 65535);
    m_port->setValue(23);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    grid->addWidget(new QLabel(QStringLiteral("host/IP"), this), 0, 0);
    grid->addWidget(m_host, 0, 1, 1, 2);
    grid->addWidget(new QLabel(tr("port"), this), 1, 0);
    grid->addWidget(m_port, 1, 1, 1, 2);
    grid->addItem(new QSpacerItem(74, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 0);
    grid->addWidget(m_ok, 2, 1);
    grid->addWidget(cancel, 2, 2);
    connect(m_ok, &QPushButton::clicked, this, &LuTelnetConnectDlg::onOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void LuTelnetConnectDlg::onOK()
{
    const QString host = m_host->text().trimmed();
    if (host.isEmpty()) {
        openNotice(this, tr("提示"), tr("host/ip 不能为空"));
        emit noticeShown(tr("提示"), tr("host/ip 不能为空"));
        return;
    }
    // The dialog closes as soon as the connection is requested; it does not wait for the result.
    LuTelnetManager::instance()->connectToHost(host, quint16(m_port->value()));
    accept();
}

LuTelnetLogin::LuTelnetLogin(QWidget *parent)
    : QDialog(parent), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_loginButton(new QPushButton(tr("登录"), this))
{
    m_password->setEchoMode(QLineEdit::Password);
    auto *cancel = new QPushButton(tr("取消"), this);
    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->addWidget(m_loginButton);
    row->addWidget(cancel);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("账号"), this), 0, 0);
    grid->addWidget(m_user, 0, 1);
    grid->addWidget(new QLabel(tr("密码"), this), 1, 0);
    grid->addWidget(m_password, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
    // "登录" sends the credentials (the dialog closes once the client reports
    // the login), so the dialog is of use on its own.
    connect(m_loginButton, &QPushButton::clicked, this, &LuTelnetLogin::onOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // A successful login closes the dialog through accept. A failure only shows a notice and
    // leaves the fields filled for another try.
    connect(LuTelnetManager::instance(), &LuTelnetManager::loggedIn, this, &QDialog::accept);
    connect(LuTelnetManager::instance(), &LuTelnetManager::loginFailed, this, &LuTelnetLogin::onLoginFailed);
}

void LuTelnetLogin::onOK()
{
    // This is the same check the console panel makes before connecting; the texts are checked and
    // sent untrimmed.
    if (!LuConsoleLogin::credentialsAcceptable(m_user->text(), m_password->text(), nullptr)) {
        openNotice(this, tr("登录"), tr("账号和密码不能包含双引号或控制字符"));
        emit noticeShown(tr("登录"), tr("账号和密码不能包含双引号或控制字符"));
        return;
    }
    LuTelnetManager::instance()->login(m_user->text(), m_password->text());
}

void LuTelnetLogin::onLoginFailed()
{
    openNotice(this, tr("登录"), tr("登录失败"));
    emit noticeShown(tr("登录"), tr("登录失败"));
}
