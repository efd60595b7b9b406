#pragma once

#include <QMetaType>

// Tag of an account request; it travels with every signal that reports on
// the request, also across threads.
enum class RequestOperator : int {
    Unset = 0,
    Login = 1,
    Register = 2,
    ChangePassword = 3,
    SmsCode = 4,
    StarPicture = 5,
    EmailPasswordReset = 8,
    ServicePersonPicture = 9,
    LoginToken = 10,
};

Q_DECLARE_METATYPE(RequestOperator)

// Registers RequestOperator (and the network error type) for queued signals.
// Cheap to call again.
void registerRequestOperatorMetaType();
