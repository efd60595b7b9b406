/*
 * Implements the session and peer holders. Each gets a fresh UUID text as its id, and the session
 * owns its socket server, re-emitting the server's datagram and tick signals as its own.
 */
#include "midi/core/lumidisession.h"

#include <QUuid>

LuMidiPeer::LuMidiPeer() : id(QUuid::createUuid().toString()) {}

LuMidiSession::LuMidiSession(QObject *parent)
    : QObject(parent), m_id(QUuid::createUuid().toString()), m_socketServer(new LuMidiSocketServer)
{
    connect(m_socketServer, &LuMidiSocketServer::recvFrom, this, &LuMidiSession::recvFrom);
    connect(m_socketServer, &LuMidiSocketServer::sessionTick, this, &LuMidiSession::sessionTick);
}

LuMidiSession::~LuMidiSession()
{
    // The server has no QObject parent, so it is deleted here.
    delete m_socketServer;
}

void LuMidiSession::setLocalName(const QString &name)
{
    if (name != m_localName)
        m_localName = name;
}

void LuMidiSession::setBonjourName(const QString &name)
{
    if (name != m_bonjourName)
        m_bonjourName = name;
}

LuMidiPeer *LuMidiSession::peerAt(int index) const
{
    return index >= 0 && index < m_peers.size() ? m_peers.at(index) : nullptr;
}

int LuMidiSession::indexOfPeer(LuMidiPeer *peer) const
{
    return m_peers.indexOf(peer);
}

LuMidiPeer *LuMidiSession::findPeerByRtpName(const QString &name) const
{
    // Peers without an RTP peer are skipped, and the first match wins.
    for (LuMidiPeer *peer : m_peers)
        if (peer->rtpPeer && QString::fromUtf8(rtpPeerName(peer->rtpPeer)) == name)
            return peer;
    return nullptr;
}

void LuMidiSession::addPeer(LuMidiPeer *peer)
{
    // Null pointers and peers already listed are ignored, so each peer appears once.
    if (peer && !m_peers.contains(peer))
        m_peers.append(peer);
}

bool LuMidiSession::removePeer(LuMidiPeer *peer)
{
    // Only unlinks the pointer; the peer itself is not deleted.
    return m_peers.removeOne(peer);
}

void LuMidiSession::stopTick()
{
    emit m_socketServer->sigStopTick();
}
