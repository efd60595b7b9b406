/*
 * Serves HTTP/1.1 on a loopback port for tests. Each connection's bytes are buffered, split into
 * requests by parseOne, recorded, and answered by respond, first from a per-route one-shot queue,
 * else from the route table. Every route helper keys entries as the upper-case method, a space and
 * the path without its query, so setRoute, queueReply, setRouteBehaviour and setRouteHeader all
 * meet on the same entry. useTls swaps the listening server for one that wraps each connection in
 * a server-side TLS socket; the same parsing then applies. Keep-alive connections may carry
 * several requests.
 */
#include "tests/support/testhttpserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QPointer>
#include <QSharedPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <functional>

namespace {
// A head still incomplete beyond 64 KiB, or a Content-Length above 16 MiB, makes parseOne abort
// the connection.
const int kMaxHeaderBytes = 64 * 1024;
const int kMaxBodyBytes = 16 * 1024 * 1024;

// Hands out server-side TLS sockets; the handshake starts as soon as the
// connection is taken. Clients are not asked for certificates.
class TlsTcpServer : public QTcpServer
{
public:
    TlsTcpServer(const QSslCertificate &certificate, const QSslKey &key, std::function<void()> encrypted,
                 QObject *parent)
        : QTcpServer(parent)
        , m_certificate(certificate)
        , m_key(key)
        , m_encrypted(std::move(encrypted))
    {
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // The socket is a child of the server and is deleted at once if the descriptor cannot be
        // adopted.
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        socket->setLocalCertificate(m_certificate);
        socket->setPrivateKey(m_key);
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        // Runs the callback once per completed handshake, which is what encryptedCount counts.
        QObject::connect(socket, &QSslSocket::encrypted, socket, m_encrypted);
        // The socket is queued before the handshake starts, so newConnection wires up readyRead in
        // time for the first decrypted request.
        addPendingConnection(socket);
        socket->startServerEncryption();
    }

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    std::function<void()> m_encrypted;
};
} // namespace

TestHttpServer::TestHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Connected before listen, so no early connection is missed.
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    m_server->listen(QHostAddress::LocalHost, 0);
}

TestHttpServer::~TestHttpServer()
{
    // Disconnecting from this first keeps the disconnected handler from editing m_connections
    // while abort runs.
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
}

bool TestHttpServer::isListening() const
{
    return m_server->isListening();
}

quint16 TestHttpServer::port() const
{
    return m_server->serverPort();
}

QUrl TestHttpServer::baseUrl() const
{
    return QUrl(QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port()));
}

bool TestHttpServer::useTls(const QSslCertificate &certificate, const QSslKey &key)
{
    // On false the plain server stays as it was.
    if (!QSslSocket::supportsSsl() || certificate.isNull() || key.isNull())
        return false;
    auto *server = new TlsTcpServer(certificate, key, [this]() { ++m_encryptedCount; }, this);
    if (!server->listen(QHostAddress::LocalHost, 0)) {
        delete server;
        return false;
    }
    // Sockets taken by the plain server are its children: drop them first.
    const auto sockets = m_connections.keys();
    for (QTcpSocket *socket : sockets) {
        socket->disconnect(this);
        socket->abort();
    }
    m_connections.clear();
    // Deleting the old server closes the plain port and frees its remaining child sockets. The new
    // server keeps the port it bound above.
    delete m_server;
    m_server = server;
    connect(m_server, &QTcpServer::newConnection, this, &TestHttpServer::onNewConnection);
    m_tls = true;
    return true;
}

void TestHttpServer::setRoute(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                              int delayMs, const QByteArray &contentType)
{
    Route route;
    route.status = status;
    route.body = body;
    route.delayMs = delayMs;
    route.contentType = contentType;
    // Replaces any earlier route for the key as a whole, so a behaviour or headers set before this
    // call are reset.
    m_routes.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path, route);
}

QString TestHttpServer::routeKey(const QByteArray &method, const QString &path)
{
    return QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + path;
}

void TestHttpServer::queueReply(const QByteArray &method, const QString &path, int status, const QByteArray &body,
                                int delayMs)
{
    Route route;
    route.status = status;
    route.body = body;
    route.delayMs = delayMs;
    route.contentType = "application/json";
    // Each call appends; respond takes queued replies first in, first out, and always with the
    // JSON content type.
    m_queued[routeKey(method, path)].append(route);
}

void TestHttpServer::setRouteBehaviour(const QByteArray &method, const QString &path, Behaviour behaviour,
                                       int dripIntervalMs)
{
    // operator[] creates a default route (200, empty body, no Content-Type) when none exists, so a
    // behaviour can be set before or without setRoute.
    Route &route = m_routes[routeKey(method, path)];
    route.behaviour = behaviour;
    // The drip interval is at least 1 ms.
    route.dripIntervalMs = qMax(1, dripIntervalMs);
}

void TestHttpServer::setRouteHeader(const QByteArray &method, const QString &path, const QByteArray &name,
                                    const QByteArray &value)
{
    // Headers accumulate: calling twice with the same name sends the header twice.
    m_routes[routeKey(method, path)].headers.append(qMakePair(name, value));
}

void TestHttpServer::clearRoutes()
{
    m_routes.clear();
    // Recorded requests are kept; only the answers are forgotten.
    m_queued.clear();
}

QList<TestHttpServer::Request> TestHttpServer::requestsFor(const QString &path) const
{
    QList<Request> result;
    for (const Request &r : m_requests)
        if (r.path == path)
            result.append(r);
    return result;
}

bool TestHttpServer::waitForRequests(const QString &path, int count, int timeoutMs)
{
    // processEvents lets this thread's sockets receive the requests being waited for. The short
    // sleep keeps the loop from spinning.
    QDeadlineTimer deadline(timeoutMs);
    while (requestCount(path) < count) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

quint16 TestHttpServer::closedPort()
{
    // Binds a system-chosen port and releases it at once, so nothing listens there afterwards
    // unless another process takes it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void TestHttpServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connectionCount;
        // Each socket gets its own buffer. The disconnected handler removes the buffer and deletes
        // the socket later.
        m_connections.insert(socket, Connection());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_connections.remove(socket);
            socket->deleteLater();
        });
    }
}

void TestHttpServer::onReadyRead(QTcpSocket *socket)
{
    // A socket that has already been removed, for example by useTls, is ignored.
    auto it = m_connections.find(socket);
    if (it == m_connections.end())
        return;
    it->buffer.append(socket->readAll());
    // Several requests may wait in the buffer.
    while (m_connections.contains(socket) && parseOne(socket, m_connections[socket].buffer)) {
    }
}

bool TestHttpServer::parseOne(QTcpSocket *socket, QByteArray &buffer)
{
    // Returns false while no complete request waits, which ends the loop in onReadyRead until more
    // bytes arrive.
    const int headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) {
        if (buffer.size() > kMaxHeaderBytes)
            socket->abort();
        return false;
    }
    // Splitting on LF and trimming each line also handles CRLF line endings.
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    // "GET /a?b=1 HTTP/1.1" gives three parts; fewer than three aborts the connection.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    if (requestLine.size() < 3) {
        socket->abort();
        return false;
    }
    Request request;
    request.method = requestLine.at(0).toUpper();
    request.target = QString::fromLatin1(requestLine.at(1));
    const int query = request.target.indexOf(QLatin1Char('?'));
    // For "/a?b=1" the path is "/a", while target keeps the query.
    request.path = query < 0 ? request.target : request.target.left(query);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        // Header names are lower-cased, and a repeated header keeps only its last value.
        request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    bool ok = true;
    // A missing header reads as "0", meaning no body.
    const int length = request.headers.value("content-length", "0").toInt(&ok);
    if (!ok || length < 0 || length > kMaxBodyBytes) {
        socket->abort();
        return false;
    }
    // Example: a head ending at offset 100 with length 10 needs 114 bytes. With fewer, the buffer
    // is left untouched for the next read.
    const int total = headerEnd + 4 + length;
    if (buffer.size() < total)
        return false;
    request.body = buffer.mid(headerEnd + 4, length);
    // Removing the consumed bytes lets the loop parse a next request already in the buffer.
    buffer.remove(0, total);
    m_requests.append(request);
    emit requestReceived(request.path);
    respond(socket, request);
    return true;
}

void TestHttpServer::respond(QTcpSocket *socket, const Request &request)
{
    Route route;
    const QString key = routeKey(request.method, request.path);
    const auto it = m_routes.constFind(key);
    auto queued = m_queued.find(key);
    // Queued replies win over the route table. An empty queue falls back to the route, and no
    // route gives 404 with an empty plain-text body.
    if (queued != m_queued.end() && !queued->isEmpty()) {
        route = queued->takeFirst();
    } else if (it != m_routes.constEnd()) {
        route = *it;
    } else {
        route.status = 404;
        route.contentType = "text/plain";
    }
    // The connection closes when the server is set to close after each reply or when the client
    // asked for it.
    const bool close = m_closeAfterReply
        || request.headers.value("connection").toLower() == "close";

    QByteArray reply = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reasonPhrase(route.status) + "\r\n";
    if (!route.contentType.isEmpty())
        reply += "Content-Type: " + route.contentType + "\r\n";
    // Content-Length is always the full body size, even for HEAD, where the body itself is left
    // out.
    reply += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
    for (const auto &header : qAsConst(route.headers))
        reply += header.first + ": " + header.second + "\r\n";
    reply += close ? "Connection: close\r\n" : "Connection: keep-alive\r\n";
    reply += "\r\n";
    if (request.method != "HEAD")
        reply += route.body;

    QPointer<QTcpSocket> guard(socket);
    // The request is recorded but nothing is written; the connection stays open until the client
    // leaves.
    if (route.behaviour == Behaviour::NeverAnswer)
        return;
    if (route.behaviour == Behaviour::Close) {
        // Close honours delayMs; the guard skips the disconnect if the socket is already gone.
        QTimer::singleShot(qMax(0, route.delayMs), socket, [guard]() {
            if (guard)
                guard->disconnectFromHost();
        });
        return;
    }
    const int dripMs = route.dripIntervalMs;
    // The lambda captures the reply by value and the socket through a QPointer, so a delayed send
    // after the socket is gone does nothing.
    auto send = [guard, reply, close, dripMs, drip = route.behaviour == Behaviour::Drip]() {
        if (!guard || guard->state() != QAbstractSocket::ConnectedState)
            return;
        if (!drip) {
            guard->write(reply);
            if (close)
                guard->disconnectFromHost();
            return;
        }
        // One byte per tick, for as long as the client listens.
        auto *timer = new QTimer(guard);
        // The shared offset keeps the position between ticks.
        auto offset = QSharedPointer<int>::create(0);
        QObject::connect(timer, &QTimer::timeout, guard, [guard, timer, reply, offset]() {
            // A dripped reply never disconnects, even when close is set; it stops at the end of
            // the reply or when the client leaves.
            if (!guard || guard->state() != QAbstractSocket::ConnectedState || *offset >= reply.size()) {
                timer->stop();
                return;
            }
            guard->write(reply.mid((*offset)++, 1));
        });
        timer->start(dripMs);
    };
    // The socket is the delay timer's context, so the send is dropped if the socket is destroyed
    // first.
    if (route.delayMs > 0)
        QTimer::singleShot(route.delayMs, socket, send);
    else
        send();
}

QByteArray TestHttpServer::reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    // Any other code gets the generic phrase "Status".
    default: return "Status";
    }
}
