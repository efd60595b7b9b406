#pragma once

#include <QHostAddress>
#include <QUdpSocket>
#include <QtGlobal>

// A free UDP port whose neighbour one above is free too (an RTP-MIDI
// session's control and data ports), at least two away from `avoid`. Both are
// released again before this returns: the caller binds them next. -1 when
// none was found.
inline int freePair(int avoid = -1)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        QUdpSocket probe;
        if (!probe.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress))
            continue;
        const int port = probe.localPort();
        if (port >= 65533 || qAbs(port - avoid) < 2)
            continue;
        QUdpSocket next;
        if (next.bind(QHostAddress::Any, quint16(port + 1), QAbstractSocket::DontShareAddress))
            return port;
    }
    return -1;
}
