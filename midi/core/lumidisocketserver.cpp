/*
 * Owns up to four UDP sockets (control and data, for IPv4 and IPv6) and a 200 ms timer. Callers
 * act through the sig* signals, each wired in the constructor to its on* slot. onCreateSocket
 * binds, onUdpRead hands each datagram to recvFrom, the send methods write through the matching
 * socket, and onReleaseSocket tears everything down, as the destructor also does.
 */
#include "midi/core/lumidisocketserver.h"

#include "platform/rtpmidi/rtpclock.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QUdpSocket>

LuMidiSocketServer::LuMidiSocketServer(QObject *parent) : QObject(parent)
{
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, &LuMidiSocketServer::onTimeOut);
    connect(this, &LuMidiSocketServer::sigCreateSocket, this, &LuMidiSocketServer::onCreateSocket);
    connect(this, &LuMidiSocketServer::sigStartTick, this, &LuMidiSocketServer::onStartTick);
    connect(this, &LuMidiSocketServer::sigStopTick, this, &LuMidiSocketServer::onStopTick);
    connect(this, &LuMidiSocketServer::sigReleaseSocket, this, &LuMidiSocketServer::onReleaseSocket);
}

LuMidiSocketServer::~LuMidiSocketServer()
{
    onReleaseSocket();
}

QUdpSocket *LuMidiSocketServer::socket(bool v4, bool ctrl) const
{
    if (v4)
        return ctrl ? m_ctrl4 : m_data4;
    return ctrl ? m_ctrl6 : m_data6;
}

int LuMidiSocketServer::dataPort() const
{
    // The IPv4 data socket is preferred; the result is -1 when neither data socket exists.
    QUdpSocket *s = m_data4 ? m_data4 : m_data6;
    return s ? int(s->localPort()) : -1;
}

bool LuMidiSocketServer::bindOne(QUdpSocket *&field, quint16 port)
{
    // A failed bind deletes the socket and leaves field null, so socket() has nothing unbound to
    // return.
    field = new QUdpSocket;
    // No address sharing: on Linux ShareAddress means SO_REUSEADDR, which lets
    // a second session bind the same port and silently take the first one's
    // traffic. Refusing the bind is what the Windows build does.
    if (!field->bind(QHostAddress::Any, port, QAbstractSocket::DontShareAddress)) {
        delete field;
        field = nullptr;
        return false;
    }
    connect(field, &QUdpSocket::readyRead, this, &LuMidiSocketServer::onUdpRead);
    return true;
}

void LuMidiSocketServer::onCreateSocket(int port, bool v4, bool v6)
{
    // Port 0 gives control 5008 and data 5009, and 6000 gives 6000 and 6001. With 65535, the data
    // port wraps to 0, so the system chooses it.
    const quint16 control = quint16(port == 0 ? 5008 : port);
    const quint16 data = quint16(control + 1);
    // A failed bind returns before m_boundPort is set, and sockets bound earlier in this call stay
    // open until onReleaseSocket.
    if (v4 && (!bindOne(m_ctrl4, control) || !bindOne(m_data4, data)))
        return;
    if (v6 && (!bindOne(m_ctrl6, control) || !bindOne(m_data6, data)))
        return;
    m_boundPort = control;
}

void LuMidiSocketServer::onReleaseSocket()
{
    if (m_timer.isActive())
        m_timer.stop();
    for (QUdpSocket **s : {&m_ctrl4, &m_data4, &m_ctrl6, &m_data6}) {
        if (*s) {
            (*s)->disconnect(this);
            (*s)->abort();
            // Later, not now: the release may run inside this socket's readyRead.
            (*s)->deleteLater();
            *s = nullptr;
        }
    }
    m_boundPort = -1;
}

void LuMidiSocketServer::onStartTick()
{
    m_timer.start();
}

void LuMidiSocketServer::onStopTick()
{
    if (m_timer.isActive())
        m_timer.stop();
}

void LuMidiSocketServer::onTimeOut()
{
    m_now = rtpClockNow();
    // Example: with the last tick at 5000, a timeout at 6000 emits nothing, and one at 6001 emits
    // and moves the mark.
    if (m_lastTick + 1000 < m_now) {
        emit sessionTick(m_now);
        m_lastTick = m_now;
    }
}

void LuMidiSocketServer::onUdpRead()
{
    auto *from = qobject_cast<QUdpSocket *>(sender());
    if (!from)
        return;
    // The socket that raised readyRead decides the family and port kind reported with each
    // datagram.
    const bool v4 = from == m_ctrl4 || from == m_data4;
    const bool ctrl = from == m_ctrl4 || from == m_ctrl6;
    QMutexLocker locker(&m_lock);
    QByteArray buffer;
    while (from->hasPendingDatagrams()) {
        const qint64 pending = from->pendingDatagramSize();
        // The buffer is bounded by both the pending size and 2048, and read with
        // its own size; a longer datagram keeps its first 2048 bytes.
        buffer.resize(int(qBound<qint64>(1, pending, MaxDatagram)));
        QHostAddress address;
        quint16 port = 0;
        // An empty datagram still gets a 1-byte buffer, and got then reports 0.
        const qint64 got = from->readDatagram(buffer.data(), buffer.size(), &address, &port);
        // A failed read skips the emission, and the loop goes on with the next datagram.
        if (pending < 0 || got < 0)
            continue;
        // Only an IPv4-mapped address loses its ::ffff: prefix; native IPv6
        // and plain IPv4 addresses keep their text.
        bool mapped = false;
        const quint32 ip4 = address.toIPv4Address(&mapped);
        const QByteArray text =
            (mapped ? QHostAddress(ip4).toString() : address.toString()).toUtf8();
        // The address and data pointers point into locals that are reused or freed after the
        // emission, so receivers must copy what they keep.
        emit recvFrom(v4, ctrl, text.constData(), port, buffer.constData(), int(got));
        // After a release this socket has been aborted and queued for deletion, so it is not read
        // again.
        if (socket(v4, ctrl) != from)
            break; // released from inside the emission
    }
}

int LuMidiSocketServer::sendTo(bool v4, bool ctrl, const char *data, std::uint64_t length, const char *address,
                               int port)
{
    QUdpSocket *s = socket(v4, ctrl);
    // Returns -1 without writing when the socket is missing or unbound, data is null, or length
    // exceeds 65507, the largest UDP payload over IPv4.
    if (!s || s->state() != QAbstractSocket::BoundState || !data || length > 65507)
        return -1;
    const QHostAddress to(QString::fromUtf8(address));
    const qint64 written = s->writeDatagram(data, qint64(length), to, quint16(port));
    s->flush();
    return int(written);
}

int LuMidiSocketServer::sendBroadcast(bool v4, bool ctrl, const char *text)
{
    QUdpSocket *s = socket(v4, ctrl);
    if (!s || s->state() != QAbstractSocket::BoundState || !text)
        return -1;
    const QHostAddress to(v4 ? QHostAddress::Broadcast : QHostAddress(QStringLiteral("ff02::1")));
    // The control port is m_boundPort and the data port is the bound one; the terminating zero
    // byte is not sent.
    const qint64 written = s->writeDatagram(text, qint64(qstrlen(text)), to, quint16(ctrl ? m_boundPort : dataPort()));
    s->flush();
    return int(written);
}

void LuMidiSocketServer::onSendTo(bool, bool, const char *, size_t, const void *, int) {}
