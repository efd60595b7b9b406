/*
 * Maps account-service result codes to translated messages and shows any non-empty one in a modal
 * information box.
 */
#include "account/ui/showservererrorcode.h"

#include <QMessageBox>
#include <QObject>

QString serverErrorMessage(int code)
{
    switch (code) {
    case 0:
    case 10:
    case 24:
        // These three success codes show no box.
        return QString();
    case -1:
        return QObject::tr("网络超时,请检查网络!");
    case 1:
        return QObject::tr("手机未注册!");
    case 4:
        return QObject::tr("修改密码失败!");
    case 5:
        return QObject::tr("修改密码成功!");
    case 6:
        return QObject::tr("短信服务故障!");
    case 7:
        return QObject::tr("手机已被注册!");
    case 8:
        return QObject::tr("登录失败!");
    case 9:
    case 20:
        return QObject::tr("用户名或者密码错误!");
    case 11:
        return QObject::tr("用户注册失败!");
    case 12:
        return QObject::tr("服务器错误!");
    case 14:
        return QObject::tr("邮箱已被注册!");
    case 15:
        return QObject::tr("邮箱未注册!");
    case 25:
        return QObject::tr("服务器错误,发送邮件失败!");
    default:
        return QObject::tr("无法识别的错误信息!");
    }
}

bool showServerErrorCode(int code)
{
    const QString message = serverErrorMessage(code);
    if (!message.isEmpty())
        QMessageBox::information(nullptr, QObject::tr("提示"), message, QMessageBox::Ok);
    // Success is judged apart from the message: 5 shows its box and is success, while -1 and
    // unknown codes show a box and are failure.
    return code == 0 || code == 5 || code == 10 || code == 24;
}
