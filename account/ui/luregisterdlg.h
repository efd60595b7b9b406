#pragma once

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>

#include "account/core/requestoperator.h"

namespace Ui {
class LuRegisterDlg;
}
class LuSmsCode;

// Creates an online account: a mobile number proven by an SMS code, or an
// e-mail address the service activates by mail. Acts only on the answers to
// its own requests.
class LuRegisterDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuRegisterDlg(QWidget *parent = nullptr);
    ~LuRegisterDlg() override;

    LuSmsCode *smsCode() const { return m_sms; }

public slots:
    void onGetSMS();
    void onRegister();
    void onRequestFinished(RequestOperator oper, QByteArray array);
    void onRequestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void onRequestTimeout(RequestOperator oper);
    void onUserNameEditFinished();

private:
    // The answer belongs to a request of this dialog with this tag.
    bool isOwn(RequestOperator oper) const;
    void hint(const QString &text);
    // Shows text, makes the register button usable again; false for chaining.
    bool refuse(const QString &text);

    Ui::LuRegisterDlg *ui = nullptr;
    LuSmsCode *m_sms = nullptr;
    bool isEmailAccount = false;
    bool isEnglishUi = false;
    quint64 m_pendingRegister = 0;
};
