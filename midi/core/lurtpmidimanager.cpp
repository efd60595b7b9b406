/*
 * Keeps the RTP-MIDI sessions and a list of peer records, and connects them to the RTP-MIDI
 * library, the sessions' socket servers and the virtual ports. A session is added under a name
 * built from the host name and enabled by createSession(id). Enabling asks the socket server to
 * bind, waits in a local event loop, creates a library session whose user data is the
 * LuMidiSession, and opens a virtual port for it. Datagrams and ticks from the session reach the
 * library through onSessionRecvData and onSessionTick under m_lock. The library answers through
 * the static callbacks: udpCallback sends, midiInCallback feeds the virtual port and the routing
 * signal, updateCallback tracks peer state and latency, and newPeerCallback records incoming
 * peers. A peer record outlives its connections, and unlinkPeer clears its links to a session and
 * a library peer.
 */
#include "midi/core/lurtpmidimanager.h"

#include "midi/core/lumidivirtual.h"
#include "platform/rtpmidi/rtpclock.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <cstdio>

Q_LOGGING_CATEGORY(lcRtp, "lumaret.midi.rtp")

LuRtpMIdiManager *LuRtpMIdiManager::instance()
{
    // Only the first call creates the manager, under the mutex. Its constructor initializes the
    // library once for the whole program.
    static QMutex mutex;
    static LuRtpMIdiManager *manager = nullptr;
    if (!manager) {
        QMutexLocker locker(&mutex);
        if (!manager)
            manager = new LuRtpMIdiManager;
    }
    return manager;
}

LuRtpMIdiManager::LuRtpMIdiManager()
{
    initRtp();
}

void LuRtpMIdiManager::initRtp()
{
    // A failure is only logged, and the sessions created later still call into the library.
    if (!rtpInit(&timeCallback, &loggingCallback, 3, 0))
        qCDebug(lcRtp) << "could not initialize rtpMidi library!";
}

QString LuRtpMIdiManager::stateName(int state)
{
    static const char *const names[] = {"unknown",      "establishing",        "syncing",
                                        "active",       "not reached",         "rejected",
                                        "disconnected remote", "disconnected local", "vanished",
                                        "dead",         "removed"};
    // States 0 to 10 map to the table in order, so 3 gives "active", while -1 or 11 give "invalid
    // state".
    return state >= 0 && state <= 10 ? QString::fromLatin1(names[state]) : QStringLiteral("invalid state");
}

LuMidiSession *LuRtpMIdiManager::addSession()
{
    auto *session = new LuMidiSession(this);
    const QString host = QHostInfo::localHostName();
    // The first session takes the host name alone. When one session already exists the next is
    // named with "(1)" after it, and so on by the list size at the time it is added.
    const QString name = m_sessions.isEmpty() ? host : QStringLiteral("%1(%2)").arg(host).arg(m_sessions.size());
    session->setLocalName(name);
    session->setBonjourName(name);
    session->setPort(5004);
    m_sessions.append(session);
    emit sigSessonAdd(session->id());
    return session;
}

bool LuRtpMIdiManager::createSession(const QString &id)
{
    // The local event loop below lets other slots run, and one of them may delete the session.
    // QPointer turns null in that case, while a raw pointer would be left dangling.
    QPointer<LuMidiSession> session = findSession(id);
    // A session already enabled, or being enabled in the wait below, is left alone.
    if (!session || session->rtpSession() || m_enabling.contains(session))
        return false;
    // Marks the session as being enabled, so that a second call made during the wait returns false
    // instead of binding again.
    m_enabling.insert(session);
    LuMidiSocketServer *server = session->socketServer();
    emit server->sigCreateSocket(session->port(), true, false);

    // The binding is done already; the second's wait is kept so that enabling
    // behaves as users know it, but anything may happen to the session meanwhile.
    QEventLoop loop;
    QTimer::singleShot(m_enableWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // When the session was deleted during the wait, removeSession has already taken it out of
    // m_enabling.
    if (!session)
        return false;
    m_enabling.remove(session);

    // A boundPort of -1 means the bind failed, and the sockets asked for above are released again.
    if (server->boundPort() == -1) {
        qCDebug(lcRtp) << "could not open sockets!";
        emit server->sigReleaseSocket();
        return false;
    }
    const QByteArray name = session->bonjourName().toUtf8();
    // The session object is passed as the user data, which is why the callbacks can cast their
    // user argument back to LuMidiSession.
    _RTP_MIDI_SESSION *handle = rtpCreateSession(name.constData(), 100, &udpCallback, &midiInCallback,
                                                 &updateCallback, &newPeerCallback, 3, 0, session.data());
    if (!handle) {
        emit server->sigReleaseSocket();
        return false;
    }
    LuMidiVirtualPort *port = LuMidiVirtualManager::instance()->createPort(session->bonjourName());
    if (!port) {
        // Each failure undoes the earlier steps in reverse order, so a failed enabling leaves no
        // library session and no bound sockets.
        rtpDestroySession(handle);
        emit server->sigReleaseSocket();
        return false;
    }
    // The port of this enabling, so that a rename in between cannot leave the
    // session writing into (and later removing) another port.
    session->setVirtualPortName(port->name());
    // UniqueConnection keeps a disable followed by an enable from connecting the same slot twice,
    // which would feed each datagram and tick to the library twice.
    connect(session, &LuMidiSession::recvFrom, this, &LuRtpMIdiManager::onSessionRecvData, Qt::UniqueConnection);
    connect(session, &LuMidiSession::sessionTick, this, &LuRtpMIdiManager::onSessionTick, Qt::UniqueConnection);
    // From here on rtpSession() is non-null, and the other methods take that as the sign that the
    // session is enabled.
    session->setRtpSession(handle);
    emit server->sigStartTick();
    session->setEnabled(true);
    return true;
}

LuMidiSession *LuRtpMIdiManager::createSession(const QString &name, int, int port, bool, bool)
{
    LuMidiSession *session = addSession();
    session->setLocalName(name);
    session->setBonjourName(name);
    session->setPort(port);
    return createSession(session->id()) ? session : nullptr;
}

bool LuRtpMIdiManager::disableSession(const QString &id)
{
    LuMidiSession *session = findSession(id);
    if (!session || !session->rtpSession())
        return false;
    // The list is copied because disconnectPeer reaches session->removePeer through unlinkPeer,
    // which changes the session's own peer list during the loop.
    const QList<LuMidiPeer *> connected = session->peers();
    for (LuMidiPeer *peer : connected)
        disconnectPeer(peer->id);
    // Records of peers the layer still held (none after the loop above) are unlinked too.
    for (LuMidiPeer *peer : m_peers)
        if (peer->session == session)
            unlinkPeer(peer);
    rtpDestroySession(session->rtpSession());
    // The port is removed by the name saved at enabling, which may differ from the current bonjour
    // name.
    LuMidiVirtualManager::instance()->removePort(session->virtualPortName());
    session->setRtpSession(nullptr);
    emit session->socketServer()->sigReleaseSocket();
    session->setEnabled(false);
    emit sigSessionAbort(id);
    return true;
}

bool LuRtpMIdiManager::closeSession(const QString &id)
{
    LuMidiSession *session = findSession(id);
    if (!session || !session->rtpSession())
        return false;
    // Unlike disableSession, peers are unlinked without being removed from the library one by one
    // or reported through sigPeerAbort, and the virtual port is kept.
    for (LuMidiPeer *peer : m_peers)
        if (peer->session == session)
            unlinkPeer(peer);
    rtpDestroySession(session->rtpSession());
    session->setRtpSession(nullptr);
    emit session->socketServer()->sigReleaseSocket();
    session->setEnabled(false);
    return true;
}

bool LuRtpMIdiManager::removeSession(const QString &id)
{
    LuMidiSession *session = findSession(id);
    if (!session)
        return false;
    // Peers are disconnected first, so no record keeps a link to the deleted session.
    if (session->rtpSession())
        disableSession(id);
    for (LuMidiPeer *peer : m_peers)
        if (peer->session == session)
            unlinkPeer(peer);
    // Removing the pointer here keeps a later session created at the same address from being taken
    // for one that is still being enabled.
    m_enabling.remove(session);
    m_sessions.removeOne(session);
    delete session;
    emit sigSessionRemoved(id);
    return true;
}

LuMidiSession *LuRtpMIdiManager::findSession(const QString &id) const
{
    for (LuMidiSession *session : m_sessions)
        if (session->id() == id)
            return session;
    return nullptr;
}

LuMidiPeer *LuRtpMIdiManager::addPeer(const QString &name, const QString &address, int port)
{
    // The record only stores an endpoint. It gets a session and a library peer only in connectPeer
    // or newPeerCallback.
    auto *peer = new LuMidiPeer;
    peer->name = name;
    peer->address = address;
    peer->port = port;
    m_peers.append(peer);
    emit sigPeerAdded(peer->id);
    return peer;
}

LuMidiPeer *LuRtpMIdiManager::findPeer(const QString &id) const
{
    for (LuMidiPeer *peer : m_peers)
        if (peer->id == id)
            return peer;
    return nullptr;
}

LuMidiPeer *LuRtpMIdiManager::peerAt(int index) const
{
    // Any index outside 0 to peerCount() - 1 gives nullptr.
    return index >= 0 && index < m_peers.size() ? m_peers.at(index) : nullptr;
}

void LuRtpMIdiManager::unlinkPeer(LuMidiPeer *peer)
{
    // Only the links are cleared: the record stays in m_peers, and the library is not told
    // anything.
    if (peer->session)
        peer->session->removePeer(peer);
    peer->session = nullptr;
    peer->rtpPeer = nullptr;
}

bool LuRtpMIdiManager::connectPeer(const QString &sessionId, const QString &peerId)
{
    if (sessionId.isEmpty() || peerId.isEmpty())
        return false;
    LuMidiSession *session = findSession(sessionId);
    LuMidiPeer *peer = findPeer(peerId);
    // The session must be enabled and the peer not yet linked, so one record is never connected to
    // two sessions at once.
    if (!session || !peer || !session->rtpSession() || peer->session)
        return false;
    const QByteArray address = peer->address.toUtf8();
    // The record is the library peer's user data, and updateCallback receives it back as peerUser.
    _RTP_MIDI_PEER *handle = rtpConnectPeer(session->rtpSession(), address.constData(), address.size(),
                                            quint16(peer->port), 0, peer);
    if (!handle)
        return false;
    peer->rtpPeer = handle;
    session->addPeer(peer);
    peer->session = session;
    emit sigConnectPeer(sessionId, peerId);
    // The latency is read once right after connecting. Later changes arrive through
    // updateCallback.
    const int ms = int(rtpPeerLatency(handle) / 10.0);
    emit sigPeerLatency(session->id(), peer->id, ms);
    return true;
}

bool LuRtpMIdiManager::disconnectPeer(const QString &peerId)
{
    for (LuMidiPeer *peer : m_peers) {
        // Records that are unlinked, or whose session is disabled, are skipped. Only the first
        // record that matches is disconnected.
        if (peer->id != peerId || !peer->session || !peer->session->rtpSession())
            continue;
        LuMidiSession *session = peer->session;
        rtpRemovePeer(session->rtpSession(), peer->rtpPeer);
        unlinkPeer(peer);
        emit sigPeerAbort(session->id(), peerId);
        return true;
    }
    return false;
}

bool LuRtpMIdiManager::removePeer(const QString &peerId)
{
    LuMidiPeer *peer = findPeer(peerId);
    if (!peer)
        return false;
    // The caller may pass the record's own id: keep a copy for the signal.
    const QString id = peer->id;
    // The record leaves the list first. The library peer is removed only while the record is still
    // linked to an enabled session.
    m_peers.removeOne(peer);
    if (peer->session && peer->session->rtpSession() && peer->rtpPeer)
        rtpRemovePeer(peer->session->rtpSession(), peer->rtpPeer);
    unlinkPeer(peer);
    delete peer;
    emit sigPeerRemoved(id);
    return true;
}

void LuRtpMIdiManager::sendMidi(const QString &inputName, const unsigned char *bytes, int length)
{
    for (LuMidiSession *session : m_sessions) {
        // Only the first session whose input matches is used. The method returns even when that
        // session is disabled or there is no data.
        if (session->inputMidi() != inputName)
            continue;
        if (session->rtpSession() && bytes && length > 0) {
            // m_lock keeps calls into the library from overlapping.
            QMutexLocker locker(&m_lock);
            rtpSendMidi(session->rtpSession(), 0, bytes, quint64(length));
        }
        return;
    }
}

void LuRtpMIdiManager::sendMidiToSession(const QString &sessionId, const unsigned char *bytes, int length)
{
    LuMidiSession *session = findSession(sessionId);
    if (!session || !session->rtpSession() || !bytes || length <= 0)
        return;
    QMutexLocker locker(&m_lock);
    rtpSendMidi(session->rtpSession(), 0, bytes, quint64(length));
}

int LuRtpMIdiManager::currentMilliseconds()
{
    // Gives the library clock divided by 10, wrapped into the range 0 to 999.
    return int((rtpClockNow() / 10) % 1000);
}

void LuRtpMIdiManager::onSessionRecvData(bool v4, bool ctrl, const char *address, int port, const char *data,
                                         int length)
{
    auto *session = qobject_cast<LuMidiSession *>(sender());
    if (!session || !session->rtpSession() || !address || !data)
        return;
    const QString text = QString::fromUtf8(address);
    if (text.isEmpty())
        return;
    // An IPv4 datagram on the control socket gives 0. IPv6 adds RTP_FLAG_IPV6, and the data socket
    // adds RTP_FLAG_DATA_PORT.
    const unsigned int flags = (v4 ? 0u : RTP_FLAG_IPV6) + (ctrl ? 0u : RTP_FLAG_DATA_PORT);
    QMutexLocker locker(&m_lock);
    rtpReceiveDatagram(session->rtpSession(), address, text.size(), quint16(port), flags,
                       reinterpret_cast<const unsigned char *>(data), length);
}

void LuRtpMIdiManager::onSessionTick(uint64_t tick)
{
    auto *session = qobject_cast<LuMidiSession *>(sender());
    if (!session || !session->rtpSession())
        return;
    QMutexLocker locker(&m_lock);
    rtpTick(session->rtpSession(), tick);
}

std::uint64_t LuRtpMIdiManager::timeCallback()
{
    return rtpClockNow();
}

void LuRtpMIdiManager::loggingCallback(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *, const char *text, unsigned int,
                                       const unsigned char *, std::uint64_t, void *, void *)
{
    qCDebug(lcRtp) << "log:" << text;
}

unsigned int LuRtpMIdiManager::udpCallback(_RTP_MIDI_SESSION *handle, const void *address, std::uint64_t,
                                           unsigned short port, unsigned int flags, const unsigned char *data,
                                           std::uint64_t length, void *user)
{
    if (!handle || !user)
        return 0;
    auto *session = static_cast<LuMidiSession *>(user);
    // This inverts the mapping used in onSessionRecvData, so each reply goes out on the same
    // socket kind and address family it came in on.
    const bool v4 = !(flags & RTP_FLAG_IPV6);
    const bool ctrl = !(flags & RTP_FLAG_DATA_PORT);
    const int written = session->socketServer()->sendTo(v4, ctrl, reinterpret_cast<const char *>(data), length,
                                                        static_cast<const char *>(address), port);
    qCDebug(lcRtp) << "send:" << QByteArray(reinterpret_cast<const char *>(data), int(length)).toHex(' ')
                   << written << static_cast<const char *>(address) << port;
    // 1 is returned whatever sendTo wrote.
    return 1;
}

void LuRtpMIdiManager::midiInCallback(_RTP_MIDI_SESSION *handle, _RTP_MIDI_PEER *, const unsigned char *data,
                                      std::uint64_t length, std::uint64_t, void *user)
{
    if (!handle || !user || !data || length == 0)
        return;
    auto *session = static_cast<LuMidiSession *>(user);
    // The port is found by the name saved when the session was enabled. The send thread keeps at
    // most 512 bytes of each write.
    if (LuMidiVirtualPort *port = LuMidiVirtualManager::instance()->findPort(session->virtualPortName()))
        port->write(data, int(qMin<std::uint64_t>(length, 65535)));
    if (session->routingMidi().isEmpty())
        return;
    // Only whole channel-voice or system-common messages of up to three bytes
    // can be sent on as a short message.
    const unsigned char status = data[0];
    // Running-status data bytes (below 0x80), SysEx start and end, and real-time bytes (0xF8 and
    // up) are skipped. So is anything longer than three bytes.
    if (length > 3 || status < 0x80 || status == 0xF0 || status == 0xF7 || status >= 0xF8)
        return;
    QByteArray message(reinterpret_cast<const char *>(data), int(length));
    // A two-byte program change C0 05 goes out as C0 05 00.
    message.append(QByteArray(3 - message.size(), '\0'));
    emit instance()->sigRoutingMidi(session->routingMidi(), message);
}

void LuRtpMIdiManager::updateCallback(_RTP_MIDI_SESSION *handle, _RTP_MIDI_PEER *rtpPeer, unsigned int type,
                                      void *sessionUser, void *peerUser)
{
    if (!handle || !rtpPeer || !sessionUser)
        return;
    auto *session = static_cast<LuMidiSession *>(sessionUser);
    auto *peer = static_cast<LuMidiPeer *>(peerUser);
    const QByteArray name(rtpPeerName(rtpPeer));
    LuRtpMIdiManager *self = instance();
    switch (type) {
    case RTP_UPDATE_STATE: {
        const int state = rtpPeerState(rtpPeer);
        std::printf("\rpeer %s is now in state %s\n", name.constData(), qPrintable(stateName(state)));
        std::fflush(stdout);
        // Each state from "not reached" onward ends the peer: the library peer is removed, and
        // then the record is unlinked.
        if (state >= RTP_PEER_NOT_REACHED) {
            qCDebug(lcRtp) << "removing peer...\n" << name;
            rtpRemovePeer(handle, rtpPeer);
            // The record is unlinked only while it still points at this library peer, so a record
            // that has since been unlinked or reused is left alone.
            if (peer && peer->rtpPeer == rtpPeer) {
                self->unlinkPeer(peer);
                emit self->sigPeerAbort(session->id(), peer->id);
            }
        }
        break;
    }
    case RTP_UPDATE_LATENCY: {
        const double ms = rtpPeerLatency(rtpPeer) / 10.0;
        if (peer)
            emit self->sigPeerLatency(session->id(), peer->id, int(ms));
        std::printf("\rpeer %s has latency: %.1f msecs\n", name.constData(), ms);
        std::fflush(stdout);
        break;
    }
    case RTP_UPDATE_BITRATE:
        qCDebug(lcRtp).noquote() << QStringLiteral("\rpeer %1 has limited bitrate: %2 bps\n")
                                        .arg(QString::fromUtf8(name))
                                        .arg(rtpSessionBitrate(handle));
        break;
    default:
        qCDebug(lcRtp).noquote() << QStringLiteral("\rreceived unknown update type from peer %1 (%2)\n")
                                        .arg(QString::fromUtf8(name))
                                        .arg(type);
        break;
    }
}

void *LuRtpMIdiManager::newPeerCallback(_RTP_MIDI_SESSION *handle, _RTP_MIDI_PEER *rtpPeer, void *sessionUser)
{
    if (!handle || !rtpPeer || !sessionUser)
        return nullptr;
    auto *session = static_cast<LuMidiSession *>(sessionUser);
    LuRtpMIdiManager *self = instance();
    std::printf("\rnewPeerCallback: %s\n", rtpPeerName(rtpPeer));
    std::fflush(stdout);
    const char *address = nullptr;
    unsigned short port = 0;
    rtpPeerAddress(rtpPeer, &address, nullptr, &port, nullptr);
    const QString addressText = QString::fromUtf8(address ? address : "");
    // Reuse a record of the same endpoint only while it is unconnected: a
    // connected one belongs to another session (or this one) already.
    LuMidiPeer *peer = nullptr;
    // With no free record for the address and port, a new record is added. Both cases report
    // sigConnectPeer.
    for (LuMidiPeer *candidate : self->m_peers) {
        if (!candidate->session && candidate->address == addressText && candidate->port == port) {
            peer = candidate;
            break;
        }
    }
    if (!peer) {
        peer = new LuMidiPeer;
        self->m_peers.append(peer);
    }
    peer->session = session;
    peer->rtpPeer = rtpPeer;
    peer->name = QString::fromUtf8(rtpPeerName(rtpPeer));
    peer->address = addressText;
    peer->port = port;
    session->addPeer(peer);
    emit self->sigConnectPeer(session->id(), peer->id);
    // The record becomes the library's user data for this peer, and updateCallback receives it as
    // peerUser.
    return peer;
}
