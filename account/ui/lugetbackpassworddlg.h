#pragma once

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QString>

#include "account/core/requestoperator.h"

namespace Ui {
class LuGetbackPasswordDlg;
}
class LuSmsCode;

// First step of a forgotten password: a phone account proves itself with an
// SMS code (the caller then asks for the new password), an e-mail account
// gets a reset mail. Acts only on the answers to its own requests.
class LuGetbackPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuGetbackPasswordDlg(QWidget *parent = nullptr);
    ~LuGetbackPasswordDlg() override;

    // The account taken by the last press of the confirm button.
    QString account() const { return confirmedAccount; }
    LuSmsCode *smsCode() const { return m_sms; }

    bool isEmailAccount = false;

public slots:
    void onGetSMS();
    void onOK();
    void onRequestFinished(RequestOperator oper, QByteArray array);
    void onRequestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void onRequestTimeout(RequestOperator oper);
    void onUserNameEditFinished();

private:
    bool isOwn(RequestOperator oper) const;
    void forget(RequestOperator oper);
    void hint(const QString &text);
    void refuse(const QString &text);

    Ui::LuGetbackPasswordDlg *ui = nullptr;
    LuSmsCode *m_sms = nullptr;
    QString confirmedAccount;
    bool isEnglishUi = false;
    quint64 m_pendingMail = 0;
};
