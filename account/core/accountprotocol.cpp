/*
 * Stateless helpers for the account service: they read a result code from a JSON reply and turn a
 * "validate" member into text. They also check account names, typed image codes and server-given
 * cache file names, and order dotted version texts. Each function depends only on its arguments;
 * matchesWhole compiles a fresh regular expression on every call.
 */
#include "account/core/accountprotocol.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace AccountProtocol {

namespace {
// The pattern must cover the whole text, and case is ignored. For example, "1\\d{10}" rejects
// "+13812345678" because of the plus sign.
bool matchesWhole(const QString &pattern, const QString &text)
{
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(text).hasMatch();
}
} // namespace

int parseErrorCode(const QJsonObject &reply)
{
    const auto it = reply.constFind(QStringLiteral("errorcode"));
    if (it == reply.constEnd())
        return kNoCode;
    const QJsonValue value = it.value();
    if (value.isDouble()) {
        const double number = value.toDouble();
        // A fractional or out-of-range number, such as 3.5 or 1e12, gives kNoCode instead of a
        // truncated or overflowed int.
        if (std::floor(number) != number || number < std::numeric_limits<int>::min()
            || number > std::numeric_limits<int>::max())
            return kNoCode;
        return static_cast<int>(number);
    }
    if (!value.isString())
        return kNoCode;
    QString text = value.toString();
    // Only plain spaces are dropped, so " 1 0 " reads as 10.
    text.remove(QLatin1Char(' '));
    bool ok = false;
    const int code = text.toInt(&ok, 10);
    return ok ? code : kNoCode;
}

int replyCode(const QByteArray &body, QJsonObject *reply)
{
    // fromJson yields an empty object for invalid JSON or a top-level array, so both become
    // kNoReply, and so does "{}".
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    if (reply)
        *reply = object;
    if (object.isEmpty())
        return kNoReply;
    return parseErrorCode(object);
}

QString validateText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return QString();
}

bool isEmailAccount(const QString &account)
{
    return account.contains(QLatin1Char('@'));
}

bool isPhoneNumber(const QString &account)
{
    return matchesWhole(QStringLiteral("1\\d{10}"), account);
}

bool isWellFormedAccount(const QString &account)
{
    // Anything without '@' is judged only as a phone number.
    if (!isEmailAccount(account))
        return isPhoneNumber(account);
    return matchesWhole(QStringLiteral("[a-zA-Z0-9_.-]+@[a-zA-Z0-9-]+(.[a-zA-Z0-9-]+)*.[a-zA-Z0-9]{2,6}"), account);
}

bool imageCodeMatches(const QString &typed, const QString &shown)
{
    QString text = typed;
    text.remove(QLatin1Char(' '));
    // An empty shown code never matches, not even an empty typed one.
    return !shown.isEmpty() && text.toLower() == shown.toLower();
}

bool isSafeCacheName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255)
        return false;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() == 0)
            return false;
    }
    // fileName drops any leading folder part, so a name it would change is not a plain file name.
    if (QFileInfo(name).fileName() != name)
        return false;
    // These names are compared case-insensitively, so "stars.TXT" is refused too.
    static const char *const reserved[] = {"Stars.txt", "info.assist", "CustomerService", "CustomerService.txt",
                                           "advertisingConfigure.xml"};
    for (const char *own : reserved) {
        if (name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

int compareVersions(const QString &a, const QString &b)
{
    const QStringList left = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList right = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    // A group past the end, or one that is not a whole number, counts as 0. So "1.2" equals
    // "1.2.0", and "1.x" equals "1.0".
    const auto group = [](const QStringList &parts, int i) -> qulonglong {
        if (i >= parts.size())
            return 0;
        bool ok = false;
        const qulonglong value = parts.at(i).trimmed().toULongLong(&ok, 10);
        return ok ? value : 0;
    };
    // For example, "1.10" against "1.9": group 0 is 1 and 1, group 1 is 10 and 9, so the result is
    // 1. The numbers decide, not the text.
    for (int i = 0; i < qMax(left.size(), right.size()); ++i) {
        const qulonglong x = group(left, i);
        const qulonglong y = group(right, i);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace AccountProtocol
