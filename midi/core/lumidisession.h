/*
 * Declares the session object and the plain peer record. A session holds its settings, a list of
 * peer pointers and a socket server that it creates and deletes itself. Its recvFrom and
 * sessionTick signals pass the server's signals on unchanged, so listeners need to connect only to
 * the session.
 */
#pragma once

// One RTP-MIDI session of this computer (its configuration and state) and the
// records of remote peers. Plain holders: the RTP-MIDI manager decides.

#include "midi/core/lumidisocketserver.h"
#include "platform/rtpmidi/rtpmidi.h"

#include <QList>
#include <QObject>
#include <QString>

class LuMidiSession;

// A remote peer, which gets a new UUID text as its id when it is built.
struct LuMidiPeer
{
    LuMidiPeer();

    LuMidiSession *session = nullptr; // non-null exactly while connected
    _RTP_MIDI_PEER *rtpPeer = nullptr;
    QString address;
    int port = 5004;
    QString id;
    QString name;
};

class LuMidiSession : public QObject
{
    Q_OBJECT
public:
    explicit LuMidiSession(QObject *parent = nullptr);
    ~LuMidiSession() override;

    QString id() const { return m_id; }
    QString localName() const { return m_localName; }
    QString bonjourName() const { return m_bonjourName; }
    int port() const { return m_port; }
    bool isEnabled() const { return m_enabled; }
    _RTP_MIDI_SESSION *rtpSession() const { return m_rtpSession; }
    LuMidiSocketServer *socketServer() const { return m_socketServer; }
    QString inputMidi() const { return m_inputMidi; }
    QString routingMidi() const { return m_routingMidi; }
    QString virtualPortName() const { return m_virtualPortName; }

    void setLocalName(const QString &name);
    void setBonjourName(const QString &name);
    void setPort(int port) { m_port = port; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    void setRtpSession(_RTP_MIDI_SESSION *session) { m_rtpSession = session; }
    void setInputMidi(const QString &name) { m_inputMidi = name; }
    void setRoutingMidi(const QString &name) { m_routingMidi = name; }
    void setVirtualPortName(const QString &name) { m_virtualPortName = name; }

    // A reference to the live list, which changes with addPeer and removePeer.
    const QList<LuMidiPeer *> &peers() const { return m_peers; }
    int peerCount() const { return m_peers.size(); }
    // Null for an index outside 0 to peerCount() - 1.
    LuMidiPeer *peerAt(int index) const;
    int indexOfPeer(LuMidiPeer *peer) const;
    LuMidiPeer *findPeerByRtpName(const QString &name) const;
    void addPeer(LuMidiPeer *peer);
    bool removePeer(LuMidiPeer *peer);
    void stopTick();

signals:
    void recvFrom(bool v4, bool ctrl, const char *address, int port, const char *data, int length);
    void sessionTick(uint64_t tick);

private:
    QString m_id;
    QString m_localName;
    QString m_bonjourName;
    // Defaults to 5004, as each peer's port does.
    int m_port = 5004;
    bool m_enabled = false;
    // Set from outside; the session never frees it.
    _RTP_MIDI_SESSION *m_rtpSession = nullptr;
    // Raw pointers that the session does not delete.
    QList<LuMidiPeer *> m_peers;
    LuMidiSocketServer *m_socketServer = nullptr;
    // Both MIDI names start as "--".
    QString m_inputMidi = QStringLiteral("--");
    QString m_routingMidi = QStringLiteral("--");
    QString m_virtualPortName;
};
