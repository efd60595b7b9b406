#pragma once

#include <QDialog>
#include <QNetworkReply>
#include <QString>
#include <QVariant>

#include "account/core/requestoperator.h"

namespace Ui {
class LuLoginDlg;
}

// The modal sign-in dialog: signs a user in, lets the user go on without an
// account, or is closed. It acts only on the results of its own login
// requests.
class LuLoginDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuLoginDlg(QWidget *parent = nullptr);
    ~LuLoginDlg() override;

    // Serial of the login request the dialog waits for; 0 when none.
    quint64 pendingLoginSerial() const { return m_pendingSerial; }

public slots:
    void onLogin();
    void onRegister();
    void onForgetPassWord();
    void onErrorCode(RequestOperator oper, int nErrorCode, QVariant value);
    void onRequestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void onRequestTimeout(RequestOperator oper);
    void enterDirectly();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool isOwnReply() const;
    void setUp();

    Ui::LuLoginDlg *ui = nullptr;
    bool m_english = false;
    QString m_lastPassword;
    QString m_lastAccount;
    quint64 m_pendingSerial = 0;
};
