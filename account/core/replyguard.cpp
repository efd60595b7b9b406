#include "account/core/replyguard.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>

namespace {
const char kOverLimit[] = "lumaretOverLimit";
const char kDeadlinePassed[] = "lumaretDeadlinePassed";

void abortWith(QNetworkReply *reply, const char *reason)
{
    if (reply->isFinished())
        return;
    reply->setProperty(reason, true);
    reply->abort();
}
} // namespace

namespace ReplyGuard {

void prepare(QNetworkRequest &request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
}

void guard(QNetworkReply *reply, qint64 maxBytes, int totalMs)
{
    if (!reply || reply->isFinished())
        return;
    // Without a read buffer limit the network thread reads the socket as fast
    // as the server sends and queues every piece for this reply; while pieces
    // are still queued the reply announces neither readyRead nor progress,
    // so nothing below would run before gigabytes had piled up. With the
    // limit one byte above the cap the network layer stops reading once the
    // cap is passed, and the first byte past it ends the exchange.
    reply->setReadBufferSize(maxBytes + 1);
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, maxBytes]() {
        if (reply->bytesAvailable() > maxBytes)
            abortWith(reply, kOverLimit);
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, maxBytes]() {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes)
            abortWith(reply, kOverLimit);
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, maxBytes](qint64 received, qint64 total) {
        if (received > maxBytes || total > maxBytes)
            abortWith(reply, kOverLimit);
    });
    // The transfer time-out of the network layer counts only silence; a
    // server trickling bytes would keep it alive for ever.
    auto *deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    deadline->setTimerType(Qt::PreciseTimer);
    QObject::connect(deadline, &QTimer::timeout, reply, [reply]() { abortWith(reply, kDeadlinePassed); });
    deadline->start(qMax(1, totalMs));
}

bool succeeded(const QNetworkReply *reply)
{
    if (!reply || reply->error() != QNetworkReply::NoError)
        return false;
    if (reply->property(kOverLimit).toBool() || reply->property(kDeadlinePassed).toBool())
        return false;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return !(status >= 300 && status < 400);
}

QNetworkReply::NetworkError failure(const QNetworkReply *reply)
{
    if (!reply)
        return QNetworkReply::UnknownNetworkError;
    if (reply->property(kDeadlinePassed).toBool())
        return QNetworkReply::TimeoutError;
    if (reply->property(kOverLimit).toBool())
        return QNetworkReply::UnknownContentError;
    if (reply->error() != QNetworkReply::NoError)
        return reply->error();
    // A redirect that was not followed.
    return QNetworkReply::ProtocolFailure;
}

QByteArray readBody(QNetworkReply *reply, qint64 maxBytes, bool *ok)
{
    if (ok)
        *ok = false;
    if (!succeeded(reply))
        return QByteArray();
    if (reply->bytesAvailable() > maxBytes)
        return QByteArray();
    QByteArray body = reply->read(maxBytes + 1);
    if (body.size() > maxBytes)
        return QByteArray();
    if (ok)
        *ok = true;
    return body;
}

bool allowsCredentials(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace ReplyGuard
