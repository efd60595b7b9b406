/*
 * Runs a loopback TCP server for tests. Once a connection has sent a complete request head, the
 * server writes the fixed head and then repeats the chunk without end: either as fast as the
 * socket drains, or one chunk per interval. This continues until the client leaves or the maxMs
 * timer aborts the socket. Requests, bytes written and client-side closes are counted for the test
 * to read.
 */
#include "streampeer.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

StreamPeer::StreamPeer(const QByteArray &head, const QByteArray &chunk, int intervalMs, int maxMs, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_head(head)
    , m_chunk(chunk)
    , m_intervalMs(intervalMs)
    , m_maxMs(maxMs)
{
    // Port 0 lets the system pick a free port, which baseUrl reads back.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *socket = m_server->nextPendingConnection()) {
            auto *received = new QByteArray;
            // Each connection's receive buffer lives until its socket is destroyed.
            connect(socket, &QObject::destroyed, [received]() { delete received; });
            connect(socket, &QTcpSocket::readyRead, this, [this, socket, received]() {
                // The blank line is checked both before and after appending, so serve runs once
                // per connection. Later reads are collected but never answered.
                const bool started = received->contains("\r\n\r\n");
                received->append(socket->readAll());
                if (!started && received->contains("\r\n\r\n"))
                    serve(socket);
            });
        }
    });
}

QUrl StreamPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort()));
}

QByteArray StreamPeer::head(int status, const QByteArray &contentType, qint64 contentLength)
{
    // The reason phrase is always "Status". A negative contentLength leaves the Content-Length
    // header out.
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType + "\r\n";
    if (contentLength >= 0)
        text += "Content-Length: " + QByteArray::number(contentLength) + "\r\n";
    return text + "Connection: close\r\n\r\n";
}

void StreamPeer::serve(QTcpSocket *socket)
{
    ++m_requests;
    QPointer<QTcpSocket> guard(socket);
    auto *clock = new QElapsedTimer;
    clock->start();
    bool *givenUp = new bool(false);
    // clock and givenUp are freed together with the socket, after the lambdas below that use them.
    connect(socket, &QObject::destroyed, [clock, givenUp]() {
        delete clock;
        delete givenUp;
    });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket, givenUp]() {
        // givenUp is set before the abort, so a disconnect caused by the give-up timer is not
        // counted as the client's.
        if (!*givenUp)
            m_closedByClient = true;
        socket->deleteLater();
    });
    // The socket is the timer's context, so the timer never fires for a socket that is already
    // gone.
    QTimer::singleShot(m_maxMs, socket, [socket, givenUp]() {
        *givenUp = true;
        socket->abort();
        socket->deleteLater();
    });
    m_sent += socket->write(m_head);
    if (m_intervalMs <= 0) {
        // Each drain of the write buffer refills it, which gives the endless body.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket]() { pump(socket); });
        pump(socket);
        return;
    }
    auto *timer = new QTimer(socket);
    connect(timer, &QTimer::timeout, this, [this, socket]() {
        if (socket->state() == QAbstractSocket::ConnectedState)
            m_sent += socket->write(m_chunk);
    });
    timer->start(m_intervalMs);
}

void StreamPeer::pump(QTcpSocket *socket)
{
    // Keep a little queued, so the body flows as fast as the client reads.
    while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
        m_sent += socket->write(m_chunk);
}
