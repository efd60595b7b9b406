/*
 * Runs a loopback HTTP server whose accept loop lives on its own thread and starts one more thread
 * per connection. Each connection reads the request head, then writes m_head followed by 64 KiB
 * chunks of '7' until the client goes away, maxBytes is reached or m_stop is set. The counters are
 * atomics because the test thread reads them while the connection threads update them. Every poll
 * waits 50 ms, so each loop notices m_stop within about that time.
 */
#include "endlesspeer.h"

#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

EndlessPeer::EndlessPeer(const QByteArray &head, qint64 maxBytes)
    : m_head(head)
    , m_maxBytes(maxBytes)
{
    // Port 0 lets the kernel pick a free port, and getsockname reads back the one it chose. On any
    // failure the constructor returns without starting a thread and m_port stays 0. A socket that
    // was created is still closed by the destructor.
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(m_listen, 8) != 0
        || ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this]() { run(); });
}

EndlessPeer::~EndlessPeer()
{
    // Setting m_stop ends the poll loops in run and in every serve. run then joins its connection
    // threads, so m_thread's join returns only after all connections have ended.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen >= 0)
        ::close(m_listen);
}

QUrl EndlessPeer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

void EndlessPeer::run()
{
    std::vector<std::thread> connections;
    while (!m_stop.load()) {
        pollfd wait {m_listen, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // The count goes up before the thread starts and down only after close, so idle() is true
        // only once every accepted descriptor is closed.
        ++m_open;
        connections.emplace_back([this, fd]() {
            serve(fd);
            ::close(fd);
            --m_open;
        });
    }
    for (std::thread &connection : connections)
        connection.join();
}

void EndlessPeer::serve(int fd)
{
    // The request head, up to its blank line (bodies of POSTs are not read:
    // the answer starts at once, as a hostile server would).
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n") && !m_stop.load()) {
        pollfd wait {fd, POLLIN, 0};
        if (::poll(&wait, 1, 50) <= 0)
            continue;
        const ssize_t got = ::recv(fd, buffer, sizeof(buffer), 0);
        // A read of 0 or an error ends the connection before it is counted in m_requests.
        if (got <= 0)
            return;
        request.append(buffer, int(got));
    }
    ++m_requests;
    const QByteArray chunk(64 * 1024, '7');
    QByteArray pending = m_head;
    qint64 sent = 0;
    while (!m_stop.load()) {
        if (pending.isEmpty()) {
            // sent counts the head as well as the body and is checked only when a chunk is used
            // up, so it can pass maxBytes by less than one chunk. With maxBytes 100000 and a
            // 100-byte head it stops at 131172 bytes.
            if (sent >= m_maxBytes)
                return;
            pending = chunk;
        }
        pollfd wait {fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, 50);
        if (ready <= 0)
            continue;
        // A hang-up or error seen while waiting to write counts as a close by the client. So does
        // any send error other than a retryable one.
        if (wait.revents & (POLLERR | POLLHUP)) {
            ++m_closedByClient;
            return;
        }
        const ssize_t written = ::send(fd, pending.constData(), size_t(pending.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
                continue;
            ++m_closedByClient;
            return;
        }
        pending.remove(0, int(written));
        sent += written;
        m_sent += written;
    }
}
