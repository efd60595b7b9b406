#include "account/core/requestoperator.h"

#include <QNetworkReply>

void registerRequestOperatorMetaType()
{
    qRegisterMetaType<RequestOperator>("RequestOperator");
    qRegisterMetaType<QNetworkReply::NetworkError>("QNetworkReply::NetworkError");
}
