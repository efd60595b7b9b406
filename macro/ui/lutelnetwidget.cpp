/*
 * The console panel of the macro page: a form for host, port, user and password beside an output
 * pane, tied to the shared telnet manager. The connect button either disconnects, or arms the
 * login conversation with the form's credentials and then connects. Every text the manager
 * delivers is cleaned, offered to the conversation while it is active, and appended to the pane. A
 * successful login stores the user and password and arms the conversation again. Every notice box
 * is also emitted as noticeShown.
 */
#include "macro/ui/lutelnetwidget.h"

#include "app/state/decodeoperator.h"
#include "macro/core/luconsolesession.h"
#include "macro/core/lutelnetmanager.h"
#include "macro/ui/luconsolepane.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpacerItem>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

namespace {
// Marker looked for in the cleaned console text; outside an active login conversation it clears
// the manager's logged-in flag.
const QString kLoginNeeded = QStringLiteral("LOGIN NEEDED");
}

LuTelnetWidget::LuTelnetWidget(QWidget *parent)
    : QWidget(parent),
      m_host(new QLineEdit(this)),
      m_port(new QSpinBox(this)),
      m_user(new QComboBox(this)),
      m_password(new QLineEdit(this)),
      m_help(new QToolButton(this)),
      m_link(new QToolButton(this)),
      m_output(new QTextEdit(this)),
      m_login(new LuConsoleLogin(LuTelnetManager::instance(), this))
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("LuTelnetWidget"));
    resize(503, 447);
    setWindowTitle(QStringLiteral("LuTelnetWidget"));

    auto *outer = new QGridLayout(this);
    outer->setObjectName(QStringLiteral("gridLayout_2"));
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto *grid = new QGridLayout;
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);

    auto *hostLabel = new QLabel(tr("MA名称/IP:"), this);
    hostLabel->setObjectName(QStringLiteral("label"));
    m_host->setObjectName(QStringLiteral("lineEditHost"));
    // No made-up computer name: the console's own machine is the usual case.
    m_host->setText(QStringLiteral("localhost"));
    auto *portLabel = new QLabel(tr("端口:"), this);
    portLabel->setObjectName(QStringLiteral("label_3"));
    m_port->setObjectName(QStringLiteral("spinBoxPort"));
    m_port->setRange(1, 65535);
    // kDefaultPort is 30000; the range still allows any TCP port.
    m_port->setValue(kDefaultPort);
    auto *userLabel = new QLabel(tr("账号:"), this);
    userLabel->setObjectName(QStringLiteral("label_2"));
    m_user->setObjectName(QStringLiteral("comboBoxUser"));
    // Editable, so a user that is not stored yet can be typed; the list only offers names saved by
    // earlier successful logins.
    m_user->setEditable(true);
    auto *passwordLabel = new QLabel(tr("密码:"), this);
    passwordLabel->setObjectName(QStringLiteral("label_4"));
    m_password->setObjectName(QStringLiteral("lineEditPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    m_help->setObjectName(QStringLiteral("toolButtonHelp"));
    m_help->setText(tr("帮助"));
    m_link->setObjectName(QStringLiteral("toolButtonLink"));
    m_link->setText(tr("连接"));

    grid->addWidget(hostLabel, 0, 0);
    grid->addWidget(m_host, 0, 1, 1, 3);
    grid->addWidget(portLabel, 2, 0);
    grid->addWidget(m_port, 2, 1, 1, 3);
    grid->addWidget(userLabel, 3, 0);
    grid->addWidget(m_user, 3, 1, 1, 3);
    grid->addWidget(passwordLabel, 4, 0);
    grid->addWidget(m_password, 4, 1, 1, 3);
    // Grid row 1 stays empty; the spacer pushes the help and connect buttons to the right end of
    // row 5.
    grid->addItem(new QSpacerItem(138, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 5, 0, 1, 2);
    grid->addWidget(m_help, 5, 2);
    grid->addWidget(m_link, 5, 3);

    m_output->setObjectName(QStringLiteral("textEdit"));
    outer->addLayout(grid, 0, 0);
    outer->addWidget(m_output, 0, 1);
    outer->addItem(new QSpacerItem(9, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 2);
    // The expanding spacer column and row take the extra width and height, keeping the form and
    // output pane at the top left.
    outer->addItem(new QSpacerItem(20, 206, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);

    setupConsole();
}

void LuTelnetWidget::setupConsole()
{
    LuConsolePane::setUp(m_output);
    // Stored passwords are never read back into the form.
    for (const QJsonValue &value : DecodeOperator::instance()->maUsers())
        m_user->addItem(value.toObject().value(QStringLiteral("maUser")).toString());

    LuTelnetManager *telnet = LuTelnetManager::instance();
    connect(telnet, &LuTelnetManager::message, this, &LuTelnetWidget::onTelnetMessage);
    connect(telnet, &LuTelnetManager::connectionError, this, &LuTelnetWidget::onTelnetConnectionError);
    connect(m_link, &QToolButton::clicked, this, &LuTelnetWidget::onTelnetLink);
    connect(m_help, &QToolButton::clicked, this, &LuTelnetWidget::onTelnetHelp);
    connect(m_login, &LuConsoleLogin::succeeded, this, &LuTelnetWidget::onTelnetLoginIn);
    connect(m_login, &LuConsoleLogin::failed, this, &LuTelnetWidget::onTelnetLoginFailed);
}

QUrl LuTelnetWidget::faqUrl()
{
    return QUrl(QStringLiteral("https://www.lumaret.example/#/faq"));
}

QString LuTelnetWidget::cleanConsoleText(const QString &message)
{
    return LuConsoleLogin::cleanMessage(message);
}

int LuTelnetWidget::loginRetries() const
{
    return m_login->retries();
}

void LuTelnetWidget::onTelnetLink()
{
    LuTelnetManager *telnet = LuTelnetManager::instance();
    // While connected, the same button disconnects. The conversation is stopped first so no later
    // text is answered; then the button label and a notice are updated.
    if (telnet->isConnected()) {
        m_login->stop();
        telnet->disconnectFromHost();
        onTelnetLoggedOut();
        return;
    }
    const QString host = m_host->text().trimmed();
    if (host.isEmpty()) {
        notice(tr("提示"), tr("名称/ip不能为空"));
        return;
    }
    // The login line is parsed by the console: a quote or a line break in a
    // field would end it early or start a second command.
    if (!LuConsoleLogin::credentialsAcceptable(m_user->currentText(), m_password->text(), nullptr)) {
        notice(tr("提示"), tr("账号和密码不能包含双引号或控制字符"), true);
        return;
    }
    // A new connection has not logged in, whatever an earlier one did.
    telnet->setLoggedIn(false);
    // Armed before connecting, so the first text the console sends is already routed to the
    // conversation by onTelnetMessage.
    m_login->start(m_user->currentText(), m_password->text());
    telnet->connectToHost(host, quint16(m_port->value()));
}

void LuTelnetWidget::onTelnetHelp()
{
    QDesktopServices::openUrl(faqUrl());
}

void LuTelnetWidget::onTelnetMessage(const QString &msg)
{
    const QString text = cleanConsoleText(msg);
    // The conversation gets the raw message while the pane gets the cleaned one. "LOGIN NEEDED" is
    // looked for only in the cleaned text, and only when no conversation is active.
    if (m_login->isActive())
        m_login->onMessage(msg);
    else if (text.contains(kLoginNeeded))
        LuTelnetManager::instance()->setLoggedIn(false);
    LuConsolePane::append(m_output, text);
}

void LuTelnetWidget::onTelnetConnectionError(QAbstractSocket::SocketError err)
{
    // The error kind is not shown. Any socket error stops the conversation and replaces the whole
    // pane with "Not connected".
    Q_UNUSED(err);
    m_login->stop();
    m_output->setPlainText(QStringLiteral("Not connected"));
    notice(tr("错误"), tr("连接错误"), true);
}

void LuTelnetWidget::onTelnetLoginFailed()
{
    notice(tr("提示"), tr("登录失败"), true);
}

void LuTelnetWidget::onTelnetLoggedOut()
{
    // Puts the button back to the connect label that a successful login replaced.
    m_link->setText(tr("连接"));
    notice(tr("提示"), tr("已登出"));
}

// The login flag is already set (the conversation sets it before telling
// anyone). The conversation is armed again so a later login request of the
// console on this connection is still answered.
void LuTelnetWidget::onTelnetLoginIn()
{
    m_link->setText(tr("已连接"));
    // Saved through DecodeOperator, whose stored users fill the user list when this panel is next
    // built.
    DecodeOperator::instance()->addMaUser(m_user->currentText(), m_password->text());
    m_login->start(m_user->currentText(), m_password->text());
    notice(tr("提示"), tr("登录成功"));
}

// Boxes open without a nested event loop: they come from socket handlers.
void LuTelnetWidget::notice(const QString &title, const QString &text, bool warning)
{
    auto *box = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Information, title, text,
                                QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    emit noticeShown(title, text);
}
