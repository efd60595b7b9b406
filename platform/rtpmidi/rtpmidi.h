#pragma once

// RTP-MIDI sessions in the shape of the RTP-MIDI library's calls (the Windows
// library exports them by ordinal; the numbers are kept beside each call).
// It speaks the public protocol: the AppleMIDI session exchange on a control
// port and the data port one above it (invitation, acceptance, refusal, clock
// synchronisation with three timestamps, receiver feedback, bye) and RTP-MIDI
// packets (RFC 6295: delta times, running status, system exclusive segments
// over several packets of at most 1,200 list bytes each; a recovery journal is
// not sent and is skipped when a peer sends one).
//
// The library owns no sockets, threads or timers: datagrams come in through
// rtpReceiveDatagram and go out through the udp callback, time comes from the
// time callback and rtpTick (100 microsecond units). Every callback runs
// synchronously inside the library call that caused it, on the caller's
// thread. Nothing calls back about a peer after rtpRemovePeer or
// rtpDestroySession has returned, and rtpRemovePeer may be called from inside
// a callback (removed peers are freed when the outermost call returns).
//
// Untrusted input: datagrams over 2048 bytes are refused, every field is
// bounds-checked, at most maxPeers peers and 10 new invitations per second are
// accepted per session, a peer that invited itself and does not go on to the
// data port and a clock synchronisation within 6 s is given up ("not
// reached"), segments of a system exclusive message are gathered up to 64 KB
// and dropped on a lost packet, and MIDI is taken only from an active peer
// whose address, data port and SSRC match.

#include <cstdint>

struct _RTP_MIDI_SESSION;
struct _RTP_MIDI_PEER;

enum RtpPeerState : int {
    RTP_PEER_UNKNOWN = 0,
    RTP_PEER_ESTABLISHING = 1,
    RTP_PEER_SYNCING = 2,
    RTP_PEER_ACTIVE = 3,
    RTP_PEER_NOT_REACHED = 4,
    RTP_PEER_REJECTED = 5,
    RTP_PEER_DISCONNECTED_REMOTE = 6,
    RTP_PEER_DISCONNECTED_LOCAL = 7,
    RTP_PEER_VANISHED = 8,
    RTP_PEER_DEAD = 9,
    RTP_PEER_REMOVED = 10,
};

enum RtpUpdateType : unsigned int { RTP_UPDATE_STATE = 0, RTP_UPDATE_LATENCY = 1, RTP_UPDATE_BITRATE = 2 };

// Flags of rtpReceiveDatagram and the udp callback.
constexpr unsigned int RTP_FLAG_IPV6 = 0x1;
constexpr unsigned int RTP_FLAG_DATA_PORT = 0x2;

constexpr int RTP_MAX_DATAGRAM = 2048;
constexpr int RTP_MAX_NAME = 63;

typedef std::uint64_t (*RtpTimeCallback)();
typedef void (*RtpLoggingCallback)(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, const char *text,
                                   unsigned int level, const unsigned char *data, std::uint64_t length, void *sessionUser,
                                   void *peerUser);
typedef unsigned int (*RtpUdpCallback)(_RTP_MIDI_SESSION *session, const void *address, std::uint64_t addressLength,
                                       unsigned short port, unsigned int flags, const unsigned char *data,
                                       std::uint64_t length, void *sessionUser);
typedef void (*RtpMidiInCallback)(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, const unsigned char *data,
                                  std::uint64_t length, std::uint64_t timestamp, void *sessionUser);
typedef void (*RtpUpdateCallback)(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, unsigned int type,
                                  void *sessionUser, void *peerUser);
typedef void *(*RtpNewPeerCallback)(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer, void *sessionUser);

/* 1 */ int rtpInit(RtpTimeCallback time, RtpLoggingCallback logging, int logLevel, int flags);
/* 20 */ _RTP_MIDI_SESSION *rtpCreateSession(const char *name, int maxPeers, RtpUdpCallback udp,
                                             RtpMidiInCallback midiIn, RtpUpdateCallback update,
                                             RtpNewPeerCallback newPeer, int logLevel, int flags, void *user);
/* 21 */ void rtpDestroySession(_RTP_MIDI_SESSION *session);
/* 22 */ int rtpSendMidi(_RTP_MIDI_SESSION *session, int flags, const unsigned char *bytes, std::uint64_t length);
/* 23 */ int rtpReceiveDatagram(_RTP_MIDI_SESSION *session, const char *address, int addressLength,
                                unsigned short port, unsigned int flags, const unsigned char *data, int length);
/* 24 */ int rtpSessionBitrate(_RTP_MIDI_SESSION *session);
/* 29 */ void rtpTick(_RTP_MIDI_SESSION *session, std::uint64_t time);
/* 30 */ _RTP_MIDI_PEER *rtpConnectPeer(_RTP_MIDI_SESSION *session, const char *address, int addressLength,
                                        unsigned short port, int flags, void *user);
/* 31 */ void rtpRemovePeer(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer);
/* 50 */ int rtpPeerState(_RTP_MIDI_PEER *peer);
/* 52 */ const char *rtpPeerName(_RTP_MIDI_PEER *peer);
/* 53 */ void rtpPeerAddress(_RTP_MIDI_PEER *peer, const char **address, std::uint64_t *addressLength,
                             unsigned short *port, unsigned int *flags);
/* 55 */ unsigned int rtpPeerLatency(_RTP_MIDI_PEER *peer);

// The session's own SSRC (for tests and logs).
std::uint32_t rtpSessionSsrc(_RTP_MIDI_SESSION *session);
// Live (not removed) peers of a session.
int rtpSessionPeerCount(_RTP_MIDI_SESSION *session);
