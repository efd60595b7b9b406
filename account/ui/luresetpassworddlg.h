#pragma once

#include <QByteArray>
#include <QDialog>
#include <QNetworkReply>
#include <QString>

#include "account/core/requestoperator.h"

namespace Ui {
class LuResetPasswordDlg;
}

// The new password of a phone account that proved itself by SMS, typed
// twice. Acts only on the answer to its own request.
class LuResetPasswordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit LuResetPasswordDlg(const QString &account, QWidget *parent = nullptr);
    ~LuResetPasswordDlg() override;

public slots:
    void OnOK();
    void onRequestFinished(RequestOperator oper, QByteArray array);
    void onRequestError(RequestOperator oper, QNetworkReply::NetworkError error);
    void onRequestTimeout(RequestOperator oper);

private:
    bool isOwn(RequestOperator oper) const;
    void refuse(const QString &text);

    Ui::LuResetPasswordDlg *ui = nullptr;
    QString resetAccount;
    quint64 m_pending = 0;
};
