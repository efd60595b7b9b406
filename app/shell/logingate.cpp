/*
 * Decides at start-up whether the user may enter. With a stored login state and a loadable
 * account, it sends a silent login and runs a local event loop until the matching reply or the
 * timeout; only result code 10 passes, and then the account is saved again. In every other case
 * the modal login dialog decides, and its acceptance is the result. installStartupLoginGate
 * registers this function as the hook DecodeOperator::loginGate calls.
 */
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
        // Only the answer to this login ends the wait: a late answer to an
        // earlier login (a previous gate, a dialog) must not.
        const quint64 serial = manager->lastLoginSerial();
        QObject::connect(manager, &LuRegisterLoginManager::errorCode, &loop,
                         [&loop, manager, serial](RequestOperator oper, int code, const QVariant &value) {
                             if (manager->replySerial() == serial)
                                 loop.OnErrorcode(oper, code, value);
                         });
        loop.startTimeout(3000);
        loop.exec();
        // A timeout or any other code falls through to the dialog.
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
