// The start-up login gate belongs to the state object but needs the account
// manager and the login dialog, which sit above it; it is built with start-up.

#include "account/lueventloop.h"
#include "account/luregisterloginmanager.h"
#include "account/lulogindlg.h"
#include "app/state/decodeoperator.h"

bool DecodeOperator::loginGate()
{
    QString account;
    QString password;
    if (m_loginState && loadLoginAccount(account, password)) {
        LuEventLoop loop(nullptr);
        LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
        manager->login(account, password);
        connect(manager, &LuRegisterLoginManager::errorCode, &loop, &LuEventLoop::OnErrorcode);
        loop.startTimeout(3000);
        loop.exec();
        if (loop.resultCode() == 10) {
            saveLoginAccount(account, password);
            return true;
        }
    }
    LuLoginDlg dialog(nullptr);
    return dialog.exec() == QDialog::Accepted;
}
