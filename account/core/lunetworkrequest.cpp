#include "account/core/lunetworkrequest.h"

#include "account/core/replyguard.h"
#include "platform/crashdump/crashdump.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace {
QAtomicInteger<quint64> g_nextSerial(0);
}

LuNetworkRequest::LuNetworkRequest()
    : m_thread(new QThread)
    , m_timer(new QTimer(this))
    , m_serial(++g_nextSerial)
    , m_maxReplyBytes(ReplyGuard::kTextBytes)
{
    registerRequestOperatorMetaType();
    // A fault in the request's thread still gets its crash report.
    connect(m_thread, &QThread::started, []() { installThreadCrashStack(); });
    m_timer->setSingleShot(true);
    m_timer->setInterval(5000);
    connect(m_timer, &QTimer::timeout, this, [this]() { emit requestTimeOut(m_operator); });
    connect(this, &LuNetworkRequest::startTimer, this, [this]() {
        if (m_timer->isActive())
            m_timer->stop();
        m_timer->start();
    });
}

LuNetworkRequest::~LuNetworkRequest()
{
    if (m_thread->isRunning()) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_thread;
}

void LuNetworkRequest::setTimeout(int ms)
{
    m_timer->setInterval(ms);
}

int LuNetworkRequest::timeout() const
{
    return m_timer->interval();
}

void LuNetworkRequest::moveToOwnThread(bool move)
{
    if (!move)
        return;
    // The timer is a child of the request and moves with it.
    moveToThread(m_thread);
    m_thread->start(QThread::InheritPriority);
}

void LuNetworkRequest::send(QNetworkAccessManager *manager)
{
    m_request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    m_request.setUrl(QUrl(m_url, QUrl::TolerantMode));
    ReplyGuard::prepare(m_request);
    if (m_carriesCredentials && !ReplyGuard::allowsCredentials(m_request.url())) {
        // Nothing is sent: the outcome is that of a connection that failed.
        fail(QNetworkReply::ConnectionRefusedError);
        return;
    }
    const QByteArray payload = QJsonDocument(m_body).toJson(QJsonDocument::Compact);
    m_reply = manager->post(m_request, payload);
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    ReplyGuard::guard(reply, m_maxReplyBytes, deadline());
    // The reply belongs to the manager's thread: its bytes are read there and
    // handed to this request's thread, which reports them. A failed exchange
    // reports its error first, then an empty body.
    const qint64 maxBytes = m_maxReplyBytes;
    connect(reply, &QNetworkReply::finished, reply, [this, reply, maxBytes]() {
        bool ok = false;
        const QByteArray bytes = ReplyGuard::readBody(reply, maxBytes, &ok);
        const QNetworkReply::NetworkError error = ok ? QNetworkReply::NoError : ReplyGuard::failure(reply);
        reply->deleteLater();
        if (error != QNetworkReply::NoError) {
            fail(error);
            return;
        }
        QMetaObject::invokeMethod(this, [this, bytes]() { onRequest(bytes); }, Qt::QueuedConnection);
    });
    emit startTimer();
}

void LuNetworkRequest::fail(QNetworkReply::NetworkError error)
{
    QMetaObject::invokeMethod(this, [this, error]() { onError(error); }, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, [this]() { onRequest(QByteArray()); }, Qt::QueuedConnection);
}

void LuNetworkRequest::onRequest(const QByteArray &bytes)
{
    m_reply = nullptr;
    m_timer->stop();
    emit requestFinished(bytes);
    release();
}

void LuNetworkRequest::onError(QNetworkReply::NetworkError error)
{
    emit requestError(error);
    if (m_timer->isActive())
        m_timer->stop();
}

void LuNetworkRequest::release()
{
    if (QThread::currentThread() != m_thread) {
        deleteLater();
        return;
    }
    // Hand the request back to the main thread, which stops the request's
    // thread and deletes both. Reports emitted above were queued before this,
    // so their receivers run first.
    moveToThread(QCoreApplication::instance()->thread());
    QMetaObject::invokeMethod(this, [this]() { delete this; }, Qt::QueuedConnection);
}
