#pragma once

#include <QByteArray>
#include <QUrl>

#include <atomic>
#include <thread>

// A hostile HTTP peer on 127.0.0.1 that runs in a thread of its own: every
// connection gets a fixed head and then a body that never ends, written as
// fast as the client takes it. Unlike a peer on the test's own event loop it
// is not slowed down by the client, so it sends what a real server would:
// whatever the client does not hold back is pushed at it. It stops sending on
// a connection once the client closes it, or after maxBytes (so that a client
// without limits does not take the machine down).
class EndlessPeer
{
public:
    EndlessPeer(const QByteArray &head, qint64 maxBytes = qint64(512) * 1024 * 1024);
    ~EndlessPeer();
    EndlessPeer(const EndlessPeer &) = delete;
    EndlessPeer &operator=(const EndlessPeer &) = delete;

    QUrl baseUrl() const;
    // Body and head bytes the client took, over all connections.
    qint64 bytesSent() const { return m_sent.load(); }
    int requests() const { return m_requests.load(); }
    // Connections whose client closed them before maxBytes were sent.
    int closedByClient() const { return m_closedByClient.load(); }
    // Every connection taken so far has ended (closed by either side).
    bool idle() const { return m_open.load() == 0; }
    qint64 maxBytes() const { return m_maxBytes; }

private:
    void run();
    void serve(int fd);

    int m_listen = -1;
    quint16 m_port = 0;
    QByteArray m_head;
    qint64 m_maxBytes = 0;
    std::atomic<qint64> m_sent{0};
    std::atomic<int> m_requests{0};
    std::atomic<int> m_closedByClient{0};
    std::atomic<int> m_open{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
