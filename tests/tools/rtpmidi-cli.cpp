// Headless RTP-MIDI endpoint on the session layer and the session transport.
//
//   rtpmidi-cli listen NAME PORT
//       opens a session and prints every MIDI message received, one a line:
//       "<peer name> <hex>", until stopped.
//   rtpmidi-cli invite NAME PORT HOST PEERPORT
//       opens a session, invites the peer and, once it is active, sends the
//       MIDI bytes read from standard input (hex, one message a line); prints
//       what comes back the same way. Ends a second after standard input ends.
//
// Progress lines: "listening NAME PORT", "active PEERNAME", "ended STATE".

#include "midi/core/lumidisocketserver.h"
#include "platform/rtpmidi/rtpclock.h"
#include "platform/rtpmidi/rtpmidi.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {

LuMidiSocketServer *g_server = nullptr;
_RTP_MIDI_SESSION *g_session = nullptr;
_RTP_MIDI_PEER *g_invited = nullptr;
bool g_active = false;
QList<QByteArray> g_toSend;
bool g_inputDone = false;

void line(const QByteArray &text)
{
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

unsigned int udp(_RTP_MIDI_SESSION *, const void *address, std::uint64_t, unsigned short port, unsigned int flags,
                 const unsigned char *data, std::uint64_t length, void *)
{
    g_server->sendTo(!(flags & RTP_FLAG_IPV6), !(flags & RTP_FLAG_DATA_PORT), reinterpret_cast<const char *>(data),
                     length, static_cast<const char *>(address), port);
    return 1;
}

void midiIn(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *peer, const unsigned char *data, std::uint64_t length,
            std::uint64_t, void *)
{
    line(QByteArray(rtpPeerName(peer)) + ' ' +
         QByteArray(reinterpret_cast<const char *>(data), int(length)).toHex());
}

void flush()
{
    if (!g_active)
        return;
    for (const QByteArray &m : g_toSend)
        rtpSendMidi(g_session, 0, reinterpret_cast<const unsigned char *>(m.constData()), quint64(m.size()));
    g_toSend.clear();
    if (g_inputDone)
        QTimer::singleShot(1000, qApp, [] {
            rtpDestroySession(g_session);
            g_session = nullptr;
            qApp->quit();
        });
}

void update(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, unsigned int type, void *, void *)
{
    if (type != RTP_UPDATE_STATE)
        return;
    const int state = rtpPeerState(peer);
    if (state == RTP_PEER_ACTIVE && peer == g_invited && !g_active) {
        g_active = true;
        line("active " + QByteArray(rtpPeerName(peer)));
        flush();
    } else if (state >= RTP_PEER_NOT_REACHED) {
        line("ended " + QByteArray::number(state) + ' ' + QByteArray(rtpPeerName(peer)));
        rtpRemovePeer(session, peer);
        if (peer == g_invited)
            qApp->exit(2);
    }
}

void *newPeer(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *, void *)
{
    static int user;
    return &user;
}

int usage()
{
    std::fprintf(stderr, "usage: rtpmidi-cli listen NAME PORT\n"
                         "       rtpmidi-cli invite NAME PORT HOST PEERPORT\n");
    return 64;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool listen = args.size() == 3 && args[0] == "listen";
    const bool invite = args.size() == 5 && args[0] == "invite";
    if (!listen && !invite)
        return usage();
    bool ok = false;
    const int port = args[2].toInt(&ok);
    if (!ok || port < 0 || port > 65534)
        return usage();

    LuMidiSocketServer server;
    g_server = &server;
    emit server.sigCreateSocket(port, true, false);
    if (server.boundPort() == -1) {
        std::fprintf(stderr, "could not open sockets on port %d\n", port);
        return 1;
    }
    rtpInit(nullptr, nullptr, 3, 0);
    const QByteArray name = args[1].toUtf8();
    g_session = rtpCreateSession(name.constData(), 100, udp, midiIn, update, newPeer, 3, 0, nullptr);
    QObject::connect(&server, &LuMidiSocketServer::recvFrom, &app,
                     [](bool v4, bool ctrl, const char *address, int from, const char *data, int length) {
                         if (g_session)
                             rtpReceiveDatagram(g_session, address, int(qstrlen(address)), quint16(from),
                                                (v4 ? 0u : RTP_FLAG_IPV6) | (ctrl ? 0u : RTP_FLAG_DATA_PORT),
                                                reinterpret_cast<const unsigned char *>(data), length);
                     });
    QObject::connect(&server, &LuMidiSocketServer::sessionTick, &app, [](uint64_t t) {
        if (g_session)
            rtpTick(g_session, t);
    });
    emit server.sigStartTick();
    line("listening " + name + ' ' + QByteArray::number(server.boundPort()));

    if (invite) {
        const QByteArray host = args[3].toUtf8();
        const int peerPort = args[4].toInt(&ok);
        if (!ok || peerPort <= 0 || peerPort > 65534)
            return usage();
        g_invited = rtpConnectPeer(g_session, host.constData(), host.size(), quint16(peerPort), 0, nullptr);
        if (!g_invited)
            return 1;
        // Standard input is read on a thread of its own and handed over queued.
        std::thread([&app] {
            std::string text;
            while (std::getline(std::cin, text)) {
                // At most 64 KB a message (system exclusive up to the layer's limit).
                QByteArray m = QByteArray::fromHex(QByteArray::fromStdString(text).left(2 * 65536));
                if (m.isEmpty())
                    continue;
                QMetaObject::invokeMethod(&app, [m] {
                    g_toSend << m;
                    flush();
                });
            }
            QMetaObject::invokeMethod(&app, [] {
                g_inputDone = true;
                flush();
            });
        }).detach();
    }
    const int rc = app.exec();
    if (g_session)
        rtpDestroySession(g_session);
    return rc;
}
