/*
 * Drives a get-code button: start disables it, and a one-second timer counts down on its text
 * until reset enables it again. The received code is kept together with the account it was
 * requested for, and a typed code matches only for that same account.
 */
#include "account/ui/lusmscode.h"

#include <QAbstractButton>

LuSmsCode::LuSmsCode(QAbstractButton *button, QObject *parent)
    : QObject(parent)
    , m_button(button)
{
    smsTimer.setInterval(1000);
    connect(&smsTimer, &QTimer::timeout, this, &LuSmsCode::onTimeOut);
}

QString LuSmsCode::readyText()
{
    return tr("获取验证码");
}

QString LuSmsCode::countText(int seconds)
{
    return QStringLiteral("%1%2").arg(seconds).arg(tr("秒"));
}

void LuSmsCode::start(const QString &account, quint64 serial)
{
    m_account = account;
    receivedSmsCode.clear();
    m_pendingSerial = serial;
    smsTimer.start();
    m_button->setEnabled(false);
}

void LuSmsCode::reset()
{
    smsTimer.stop();
    smsCountdown = 59;
    m_button->setEnabled(true);
    m_button->setText(readyText());
}

void LuSmsCode::onTimeOut()
{
    // Starting from 59, each tick shows the remaining seconds down to 0, and the tick after that
    // resets the button.
    if (smsCountdown > 0) {
        --smsCountdown;
        m_button->setText(countText(smsCountdown));
        return;
    }
    reset();
}

void LuSmsCode::setReceived(const QString &code)
{
    receivedSmsCode = code;
}

bool LuSmsCode::matches(const QString &account, const QString &typed) const
{
    return !receivedSmsCode.isEmpty() && account == m_account && typed == receivedSmsCode;
}

void LuSmsCode::accountEdited(const QString &account)
{
    if (account != m_account)
        receivedSmsCode.clear();
}

void LuSmsCode::updateButton(bool phoneAccount)
{
    m_button->setEnabled(phoneAccount && !isCounting());
}
