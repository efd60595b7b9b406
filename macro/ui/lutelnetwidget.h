#pragma once

#include <QAbstractSocket>
#include <QUrl>
#include <QWidget>

class LuConsoleLogin;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTextEdit;
class QToolButton;

// The telnet tab of the macro page: console host, port, user and password,
// and the connect button. The console's own login conversation (its
// "Please login" request answered with a Login line) runs on the text the
// console sends; a successful login sets the flag the macro senders check.
class LuTelnetWidget : public QWidget
{
    Q_OBJECT
public:
    static constexpr quint16 kDefaultPort = 30000;

    explicit LuTelnetWidget(QWidget *parent = nullptr);

    // The maker's FAQ page, opened by the help buttons.
    static QUrl faqUrl();
    static QString cleanConsoleText(const QString &message);

    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portBox() const { return m_port; }
    QComboBox *userBox() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QToolButton *linkButton() const { return m_link; }
    QToolButton *helpButton() const { return m_help; }
    QTextEdit *outputPane() const { return m_output; }
    int loginRetries() const;

public slots:
    void onTelnetLink();
    void onTelnetHelp();
    void onTelnetMessage(const QString &msg);
    void onTelnetConnectionError(QAbstractSocket::SocketError err);
    void onTelnetLoginFailed();
    void onTelnetLoggedOut();
    void onTelnetLoginIn();

signals:
    // Every message box the panel shows is announced here too.
    void noticeShown(const QString &title, const QString &text);

private:
    void setupConsole();
    void notice(const QString &title, const QString &text, bool warning = false);

    QLineEdit *m_host;
    QSpinBox *m_port;
    QComboBox *m_user;
    QLineEdit *m_password;
    QToolButton *m_help;
    QToolButton *m_link;
    QTextEdit *m_output;
    LuConsoleLogin *m_login;
};
