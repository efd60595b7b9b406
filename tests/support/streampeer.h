#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

// A hostile HTTP peer on 127.0.0.1: answers every request with a fixed head
// and then a body that does not end. With an interval of 0 it sends as fast
// as the client reads (an endless body); otherwise one chunk per interval (a
// trickle). After maxMs it gives up and closes, so a client without limits
// still comes to an end, late.
class StreamPeer : public QObject
{
    Q_OBJECT
public:
    StreamPeer(const QByteArray &head, const QByteArray &chunk, int intervalMs, int maxMs,
               QObject *parent = nullptr);

    QUrl baseUrl() const;
    qint64 bytesSent() const { return m_sent; }
    int requests() const { return m_requests; }
    // The client closed the connection (or aborted) before the peer gave up.
    bool closedByClient() const { return m_closedByClient; }

    static QByteArray head(int status, const QByteArray &contentType, qint64 contentLength = -1);

private:
    void serve(QTcpSocket *socket);
    void pump(QTcpSocket *socket);

    QTcpServer *m_server = nullptr;
    QByteArray m_head;
    QByteArray m_chunk;
    int m_intervalMs = 0;
    int m_maxMs = 0;
    qint64 m_sent = 0;
    int m_requests = 0;
    bool m_closedByClient = false;
};
