#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;
class QSpinBox;

// Asks for a telnet host and port and connects (the console panel of the
// macro page does the same in place).
class LuTelnetConnectDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuTelnetConnectDlg(QWidget *parent = nullptr);

    QLineEdit *hostEdit() const { return m_host; }
    QSpinBox *portBox() const { return m_port; }
    QPushButton *okButton() const { return m_ok; }

signals:
    void noticeShown(const QString &title, const QString &text);

public slots:
    void onOK();

private:
    QLineEdit *m_host;
    QSpinBox *m_port;
    QPushButton *m_ok;
};

// Asks for a user and password for the telnet client's prompt login and
// closes when the login succeeds.
class LuTelnetLogin : public QDialog
{
    Q_OBJECT
public:
    explicit LuTelnetLogin(QWidget *parent = nullptr);

    QLineEdit *userEdit() const { return m_user; }
    QLineEdit *passwordEdit() const { return m_password; }
    QPushButton *loginButton() const { return m_loginButton; }

signals:
    void noticeShown(const QString &title, const QString &text);

public slots:
    void onOK();
    void onLoginFailed();

private:
    QLineEdit *m_user;
    QLineEdit *m_password;
    QPushButton *m_loginButton;
};
