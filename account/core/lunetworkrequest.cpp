#include "account/core/lunetworkrequest.h"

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
{
    registerRequestOperatorMetaType();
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
    const QByteArray payload = QJsonDocument(m_body).toJson(QJsonDocument::Compact);
    m_reply = manager->post(m_request, payload);
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // The reply belongs to the manager's thread: its bytes are read there and
    // handed to this request's thread, which reports them.
    connect(reply, &QNetworkReply::errorOccurred, this, &LuNetworkRequest::onError);
    connect(reply, &QNetworkReply::finished, reply, [this, reply]() {
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        QMetaObject::invokeMethod(this, [this, bytes]() { onRequest(bytes); }, Qt::QueuedConnection);
    });
    emit startTimer();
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
