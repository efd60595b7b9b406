#include "account/core/replyguard.h"

#include <QHostAddress>
#include <QNetworkRequest>
#include <QTimer>
#include <QVariant>

namespace {
const char kOverLimit[] = "lumaretOverLimit";
const char kDeadlinePassed[] = "lumaretDeadlinePassed";
// What the network layer may read past the cap before it waits.
constexpr qint64 kReadMargin = 256 * 1024;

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
    // limit the network layer stops reading a little past the cap, and the
    // first byte past the cap ends the exchange.
    //
    // The limit reaches the network thread only as a change signal to the
    // exchange's worker there. A GET starts that worker inside get(), so the
    // change made here reaches it; a POST starts it from the event loop, after
    // this call, and the worker then reads without limit. Setting the limit
    // again from the event loop, queued behind that start, reaches it before
    // the server's answer can.
    //
    // The margin: at its limit the network layer may keep back the last
    // piece it read (up to about 128 KB were seen), so with a limit of the
    // cap plus one byte the reply could stall just below the cap and end only
    // at its deadline.
    const qint64 readLimit = maxBytes + kReadMargin;
    reply->setReadBufferSize(readLimit);
    QMetaObject::invokeMethod(
        reply,
        [reply, readLimit]() {
            if (!reply->isFinished())
                reply->setReadBufferSize(readLimit);
        },
        Qt::QueuedConnection);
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
