/*
 * Builds the JSON body and address of each account or picture request, hands a new
 * LuNetworkRequest to onRequestSend through the requestSend signal, and relays that request's
 * finished, error and time-out signals as the worker's own, tagged with the operator. Every
 * request method goes through sendRequest, which sets the request's limits and records its serial
 * before the signal; onRequestSend then wires the relays and posts on the shared manager. While a
 * relayed signal is being emitted, m_replySerial holds the serial of the request it belongs to.
 */
#include "account/core/lurequestworker.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QSysInfo>

#include "account/core/lunetworkrequest.h"
#include "account/core/replyguard.h"

#include <QUrl>

namespace {
// Default salt for hashPassword; m_salt starts from it until setPasswordSalt replaces it.
const char kPasswordSalt[] = "quorbaxfemt";

// Restores the previous value of a serial when the scope ends, so nested
// emissions report correctly.
class SerialScope
{
public:
    // Saving the old value, rather than writing 0 at the end, is what lets an emission nested
    // inside another's slot hand the outer serial back when it returns.
    SerialScope(quint64 &slot, quint64 value) : m_slot(slot), m_old(slot) { m_slot = value; }
    ~SerialScope() { m_slot = m_old; }

private:
    quint64 &m_slot;
    quint64 m_old;
};
} // namespace

LuRequestWorker::LuRequestWorker(QObject *parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    // Registered before any request's signals are queued across threads to this worker.
    registerRequestOperatorMetaType();
    // When sendRequest runs in the worker's thread, both ends share that thread and the auto
    // connection is direct, so onRequestSend, and with it the post, runs inside the emit.
    connect(this, &LuRequestWorker::requestSend, this, &LuRequestWorker::onRequestSend);
}

QString LuRequestWorker::defaultPasswordSalt()
{
    return QString::fromLatin1(kPasswordSalt);
}

QString LuRequestWorker::hashPassword(const QString &password, const QString &salt)
{
    QByteArray data = password.toUtf8();
    data.append(salt.toUtf8());
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString LuRequestWorker::machineCode()
{
    // A stable, non-reversible identifier of this computer.
    QByteArray id = QSysInfo::machineUniqueId();
    // Falls back to the host name when the platform gives no unique id; the result is then only as
    // stable as that name.
    if (id.isEmpty())
        id = QSysInfo::machineHostName().toUtf8();
    id.append("LumaretAssist");
    // 32 hex digits are the first 16 bytes of the SHA-256 digest.
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(32));
}

QString LuRequestWorker::accountKey(const QString &account)
{
    return account.contains(QLatin1Char('@')) ? QStringLiteral("email") : QStringLiteral("telephone");
}

QString LuRequestWorker::joinUrl(const QString &base, const QString &path) const
{
    QString b = base;
    // Strips every trailing slash, not just one: a base ending in "//" joined with "/user/change"
    // leaves a single slash between them. The path must bring its own leading slash.
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + path;
}

QString LuRequestWorker::pictureUrl(const QString &base, const QString &folder, const QString &fileName)
{
    QString b = base;
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    // toPercentEncoding also encodes '/', '?' and '#', so a name such as "a/b c.png" becomes
    // "a%2Fb%20c.png", one segment.
    return b + folder + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
}

bool LuRequestWorker::sendRequest(const QString &url, const QJsonObject &body, RequestOperator oper,
                                  Payload payload, int timeoutMs)
{
    auto *request = new LuNetworkRequest;
    // Zero or a negative value keeps the request's own time-out, 5000 ms as it is constructed.
    if (timeoutMs > 0)
        request->setTimeout(timeoutMs);
    // A worker transfer time-out of 0 makes the request's deadline three times its time-out.
    request->setTransferTimeout(m_transferTimeout);
    request->setCarriesCredentials(payload == Payload::Credentials);
    // Pictures may be up to ReplyGuard::kPictureBytes; every other reply is capped at kTextBytes.
    request->setMaxReplyBytes(payload == Payload::Picture ? ReplyGuard::kPictureBytes : ReplyGuard::kTextBytes);
    // The request's thread starts here, before its URL, body and operator are set; send() is
    // called only afterwards, from the requestSend slot.
    request->moveToOwnThread(true);
    request->setUrl(url);
    request->setBody(body);
    request->setOperator(oper);
    // Recorded before the emit, so lastRequestSerial already names this request when any of its
    // outcomes is relayed.
    m_lastSerial = request->serial();
    emit requestSend(request);
    // Always true: failures arrive later as requestError followed by an empty requestFinished.
    return true;
}

void LuRequestWorker::onRequestSend(LuNetworkRequest *request)
{
    // Operator and serial are copied into the relays now, because the request deletes itself after
    // reporting and must not be read later.
    const RequestOperator oper = request->requestOperator();
    const quint64 serial = request->serial();
    // With this as context each relay runs in the worker's thread, queued from the request's
    // thread, and the connection goes when either object is destroyed.
    connect(request, &LuNetworkRequest::requestFinished, this, [this, oper, serial](const QByteArray &bytes) {
        SerialScope scope(m_replySerial, serial);
        emit requestFinished(oper, bytes);
    });
    connect(request, &LuNetworkRequest::requestError, this,
            [this, oper, serial](QNetworkReply::NetworkError error) {
                SerialScope scope(m_replySerial, serial);
                emit requestError(oper, error);
            });
    // The time-out relay passes on the operator the request emits rather than the one captured
    // above.
    connect(request, &LuNetworkRequest::requestTimeOut, this, [this, serial](RequestOperator tag) {
        SerialScope scope(m_replySerial, serial);
        emit requestTimeOut(tag);
    });
    // Posting here creates the reply in the manager's thread, which is this worker's thread.
    request->send(m_manager);
}

bool LuRequestWorker::requestLogin(const QString &account, const QString &password)
{
    QJsonObject body;
    body.insert(accountKey(account), account);
    body.insert(QStringLiteral("machineCode"), machineCode());
    body.insert(QStringLiteral("password"), hashPassword(password, m_salt));
    body.insert(QStringLiteral("action"), QStringLiteral("Encrypted"));
    // The password leaves only as its salted digest, and Credentials makes the request refuse any
    // address that is not https or loopback.
    return sendRequest(joinUrl(m_accountServer, QStringLiteral("/user/userLogin")), body, RequestOperator::Login,
                       Payload::Credentials);
}

bool LuRequestWorker::requestLoginToken(const QString &account, const QString &password)
{
    // The points platform takes the password itself: refused unless the
    // address is https (or loopback).
    QJsonObject body;
    body.insert(accountKey(account), account);
    body.insert(QStringLiteral("password"), password);
    return sendRequest(joinUrl(m_pointsServer, QStringLiteral("/api/broad/get_login_token")), body,
                       RequestOperator::LoginToken, Payload::Credentials);
}

bool LuRequestWorker::requestSmsCode(const QString &account, int forReset)
{
    QJsonObject body;
    body.insert(accountKey(account), account);
    // Any non-zero forReset selects the reset path; both paths send only the account key.
    const QString path = forReset != 0 ? QStringLiteral("/user/change") : QStringLiteral("/user/messagRegister");
    return sendRequest(joinUrl(m_accountServer, path), body, RequestOperator::SmsCode, Payload::Text);
}

bool LuRequestWorker::requestRegister(const QJsonObject &body)
{
    // The path follows the body: a "telephone" key picks the phone route, anything else the email
    // route; the body itself is sent as given.
    const QString path = body.contains(QStringLiteral("telephone")) ? QStringLiteral("/user/userRegister")
                                                                    : QStringLiteral("/user/emailRegister");
    return sendRequest(joinUrl(m_accountServer, path), body, RequestOperator::Register, Payload::Credentials);
}

bool LuRequestWorker::requestChangePassword(const QString &account, const QString &newPassword)
{
    const bool email = account.contains(QLatin1Char('@'));
    QJsonObject body;
    body.insert(accountKey(account), account);
    // Of the requests here, only this one carries "lang".
    if (m_english)
        body.insert(QStringLiteral("lang"), QStringLiteral("en"));
    body.insert(QStringLiteral("password"), hashPassword(newPassword, m_salt));
    body.insert(QStringLiteral("action"), QStringLiteral("Encrypted"));
    // The two routes also differ in operator, so the owner can tell an email reset from a phone
    // change by the tag alone.
    if (email)
        return sendRequest(joinUrl(m_accountServer, QStringLiteral("/user/emailApplyChangePassword")), body,
                           RequestOperator::EmailPasswordReset, Payload::Credentials);
    return sendRequest(joinUrl(m_accountServer, QStringLiteral("/user/userChange")), body,
                       RequestOperator::ChangePassword, Payload::Credentials);
}

bool LuRequestWorker::requestServicePersonPicture(const QString &fileName)
{
    // Picture requests post an empty JSON object; this one allows 60000 ms before a time-out is
    // reported, the star picture only the default.
    return sendRequest(pictureUrl(m_contentServer, QStringLiteral("/ad/CustomerService/"), fileName), QJsonObject(),
                       RequestOperator::ServicePersonPicture, Payload::Picture, 60000);
}

bool LuRequestWorker::requestStarPicture(const QString &fileName)
{
    return sendRequest(pictureUrl(m_contentServer, QStringLiteral("/ad/players/"), fileName), QJsonObject(),
                       RequestOperator::StarPicture, Payload::Picture);
}
