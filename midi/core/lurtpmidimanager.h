#pragma once

// The RTP-MIDI sessions of this computer and the address book of peers. Binds
// the RTP-MIDI session layer to the sessions' UDP transports, their virtual
// ports and the hardware side. Everything runs on the GUI thread; the layer
// calls back synchronously from inside the calls made here.

#include "midi/core/lumidisession.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

class LuRtpMIdiManager : public QObject
{
    Q_OBJECT
public:
    static LuRtpMIdiManager *instance();
    void initRtp();

    LuMidiSession *addSession();
    bool createSession(const QString &id);
    // Builds and enables a session in one go.
    LuMidiSession *createSession(const QString &name, int maxPeers, int port, bool v4, bool v6);
    bool disableSession(const QString &id);
    // Only destroys the library session and releases the sockets.
    bool closeSession(const QString &id);
    bool removeSession(const QString &id);
    LuMidiSession *findSession(const QString &id) const;
    const QList<LuMidiSession *> &sessions() const { return m_sessions; }

    LuMidiPeer *addPeer(const QString &name, const QString &address, int port);
    LuMidiPeer *findPeer(const QString &id) const;
    int peerCount() const { return m_peers.size(); }
    LuMidiPeer *peerAt(int index) const;
    bool connectPeer(const QString &sessionId, const QString &peerId);
    bool disconnectPeer(const QString &peerId);
    bool removePeer(const QString &peerId);

    void sendMidi(const QString &inputName, const unsigned char *bytes, int length);
    void sendMidiToSession(const QString &sessionId, const unsigned char *bytes, int length);
    static int currentMilliseconds();

    // How long an enabling waits for the sockets (one second; tests may shorten it).
    void setEnableWaitMs(int ms) { m_enableWaitMs = ms; }

    static QString stateName(int state);

signals:
    void sigSessonAdd(QString id);
    void sigSessionRemoved(QString id);
    void sigSessionAbort(QString id);
    void sigPeerAdded(QString id);
    void sigPeerRemoved(QString id);
    void sigConnectPeer(QString sessionID, QString peer);
    void sigPeerAbort(QString sessionID, QString id);
    void sigPeerLatency(QString sessionID, QString id, int latency);
    // A message received from a peer for the session's routed hardware output:
    // complete channel-voice or system-common messages only, three bytes
    // (shorter ones padded with zero).
    void sigRoutingMidi(QString midi, QByteArray message);

public slots:
    void onSessionRecvData(bool v4, bool ctrl, const char *address, int port, const char *data, int length);
    void onSessionTick(uint64_t tick);

private:
    LuRtpMIdiManager();
    void unlinkPeer(LuMidiPeer *peer);

    static std::uint64_t timeCallback();
    static void loggingCallback(_RTP_MIDI_SESSION *, _RTP_MIDI_PEER *, const char *text, unsigned int,
                                const unsigned char *, std::uint64_t, void *, void *);
    static unsigned int udpCallback(_RTP_MIDI_SESSION *session, const void *address, std::uint64_t addressLength,
                                    unsigned short port, unsigned int flags, const unsigned char *data,
                                    std::uint64_t length, void *user);
    static void midiInCallback(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, const unsigned char *data,
                               std::uint64_t length, std::uint64_t, void *user);
    static void updateCallback(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, unsigned int type,
                               void *sessionUser, void *peerUser);
    static void *newPeerCallback(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, void *sessionUser);

    QList<LuMidiSession *> m_sessions;
    QList<LuMidiPeer *> m_peers;
    QMutex m_lock;
    QSet<LuMidiSession *> m_enabling;
    int m_enableWaitMs = 1000;
};
