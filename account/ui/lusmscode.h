#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractButton;

// The SMS code of a registration or password-recovery dialog: the button's
// 60-second countdown after a request, and the code the service sent, bound
// to the account it was requested for.
class LuSmsCode : public QObject
{
    Q_OBJECT
public:
    explicit LuSmsCode(QAbstractButton *button, QObject *parent = nullptr);

    // A code was requested for account: the button counts down, disabled.
    void start(const QString &account, quint64 serial);
    // Ends the countdown at once: the button is ready again.
    void reset();
    bool isCounting() const { return smsTimer.isActive(); }
    int countdown() const { return smsCountdown; }
    // Serial of the pending code request (0 when none is pending).
    quint64 pendingSerial() const { return m_pendingSerial; }
    void clearPending() { m_pendingSerial = 0; }

    // The service's answer to the request for the account bound at start().
    void setReceived(const QString &code);
    QString received() const { return receivedSmsCode; }
    QString account() const { return m_account; }
    // The typed code for this account is the one received for it.
    bool matches(const QString &account, const QString &typed) const;

    // The account field changed: a code received for another account no
    // longer counts. For a phone account the button is usable again only
    // once its countdown has ended.
    void accountEdited(const QString &account);
    void updateButton(bool phoneAccount);

    // "获取验证码" and the countdown text "<n>秒".
    static QString readyText();
    static QString countText(int seconds);

private:
    void onTimeOut();

    QAbstractButton *m_button = nullptr;
    QTimer smsTimer;
    int smsCountdown = 59;
    QString receivedSmsCode;
    QString m_account;
    quint64 m_pendingSerial = 0;
};
