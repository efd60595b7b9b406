#include "app/shell/logingate.h"

#include "account/core/lueventloop.h"
#include "account/ui/lulogindlg.h"
#include "account/ui/luregisterloginmanager.h"
#include "app/state/decodeoperator.h"

bool startupLoginGate()
{
    DecodeOperator *state = DecodeOperator::instance();
    QString account;
    QString password;
    if (state->loginState() && state->loadLoginAccount(account, password)) {
        LuEventLoop loop(nullptr);
        LuRegisterLoginManager *manager = LuRegisterLoginManager::instance();
        manager->login(account, password);
        QObject::connect(manager, &LuRegisterLoginManager::errorCode, &loop, &LuEventLoop::OnErrorcode);
        loop.startTimeout(3000);
        loop.exec();
        if (loop.resultCode() == 10) {
            state->saveLoginAccount(account, password);
            return true;
        }
    }
    LuLoginDlg dialog(nullptr);
    return dialog.exec() == QDialog::Accepted;
}

void installStartupLoginGate()
{
    DecodeOperator::setLoginGateHook(startupLoginGate);
}
