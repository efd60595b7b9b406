/*
 * Runs RTP-MIDI sessions over a UDP callback the host supplies. The host feeds received datagrams
 * to rtpReceiveDatagram, calls rtpTick regularly and sends MIDI with rtpSendMidi. Session
 * commands, marked by FF FF, move each peer through ESTABLISHING, SYNCING and ACTIVE. RTP packets
 * carry MIDI command lists, which are parsed into messages for the midiIn callback. The session
 * owns its peers. Removing a peer only marks it, and the CallScope of the outermost call frees it,
 * so callbacks may remove peers while loops still hold them. Time comes from the callback given to
 * rtpInit, or else from rtpClockNow.
 */
#include "platform/rtpmidi/rtpmidi.h"

#include "platform/rtpmidi/rtpclock.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Timing, in 100 microsecond units.
constexpr std::uint64_t InviteInterval = 15000;   // 1.5 s between invitations
// rtpConnectPeer counts its first send as attempt 1, and tick resends every 1.5 s until the count
// reaches 12. After that, one more interval with no answer gives NOT_REACHED, about 18 s in all.
constexpr int InviteAttempts = 12;
// A peer that invited itself has this long after each accepted step (control
// port, data port) for the next one: the data-port invitation and its first
// completed clock synchronisation. Four of our own invitation intervals; at
// the accepted rate of new invitations a flood of half-finished ones cannot
// hold more than 60 places of a session.
constexpr std::uint64_t InvitationTimeout = 4 * InviteInterval;
// An initiator's first six clock synchronisations are 1.5 s apart. Once syncsDone reaches
// QuickSyncs, tick spaces them SyncInterval apart.
constexpr std::uint64_t QuickSyncInterval = 15000;
constexpr int QuickSyncs = 6;
constexpr std::uint64_t SyncInterval = 100000;    // 10 s once settled
constexpr std::uint64_t SyncTimeout = 600000;     // 60 s without a sync: vanished
constexpr std::uint64_t FeedbackInterval = 10000; // receiver feedback at most once a second
// onInvitation restarts this window when it has passed or when the clock went backward.
constexpr std::uint64_t InviteWindow = 10000;     // new invitations counted per second
constexpr int InvitesPerWindow = 10;
constexpr int MaxListBytes = 1200;                // MIDI list per packet, below any path MTU
// A segmented message that would grow past this is dropped in parseMidiList.
constexpr std::size_t MaxSysExBytes = 65536;      // a reassembled system exclusive message

// Set by rtpInit and shared by all sessions. With no time callback, now() falls back to
// rtpClockNow.
RtpTimeCallback g_time = nullptr;
RtpLoggingCallback g_log = nullptr;

std::uint64_t now()
{
    return g_time ? g_time() : rtpClockNow();
}

// Zero is drawn again because a peer ssrc of 0 stands for one not learnt yet: tick and the BY
// match both test for it. Values made here therefore never look unset.
std::uint32_t randomWord()
{
    static std::mt19937 engine{std::random_device{}()};
    std::uint32_t v = 0;
    while (v == 0)
        v = engine();
    return v;
}

// Big-endian writers and readers for packet fields. The readers assume the caller has already
// checked the packet length.
void put16(std::vector<unsigned char> &b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
}
void put32(std::vector<unsigned char> &b, std::uint32_t v)
{
    put16(b, v >> 16);
    put16(b, v & 0xFFFF);
}
void put64(std::vector<unsigned char> &b, std::uint64_t v)
{
    put32(b, static_cast<std::uint32_t>(v >> 32));
    put32(b, static_cast<std::uint32_t>(v));
}
std::uint32_t get16(const unsigned char *p)
{
    return (std::uint32_t(p[0]) << 8) | p[1];
}
std::uint32_t get32(const unsigned char *p)
{
    return (get16(p) << 16) | get16(p + 2);
}
std::uint64_t get64(const unsigned char *p)
{
    return (std::uint64_t(get32(p)) << 32) | get32(p + 4);
}

// Gives the number of data bytes after a status byte. Note off and on, poly pressure, control
// change and pitch bend take two. Program change and channel pressure take one. F1 and F3 take
// one, F2 takes two, and the rest take zero.
int midiDataLength(unsigned char status)
{
    switch (status & 0xF0) {
    case 0x80: case 0x90: case 0xA0: case 0xB0: case 0xE0: return 2;
    case 0xC0: case 0xD0: return 1;
    default: break;
    }
    switch (status) {
    case 0xF1: case 0xF3: return 1;
    case 0xF2: return 2;
    default: return 0;
    }
}

// Complete messages of a byte stream; running status expanded, an incomplete
// tail (such as a stray padding byte) dropped, system exclusive kept whole.
std::vector<std::vector<unsigned char>> splitMessages(const unsigned char *bytes, std::uint64_t length)
{
    std::vector<std::vector<unsigned char>> out;
    std::vector<unsigned char> cur;
    unsigned char running = 0;
    bool sysex = false;
    int need = 0;
    for (std::uint64_t i = 0; i < length; ++i) {
        const unsigned char b = bytes[i];
        // Real-time bytes may appear anywhere, even inside another message or a system exclusive.
        // Each one becomes a message of its own, and the message in progress is left untouched.
        if (b >= 0xF8) {
            out.push_back({b});
            continue;
        }
        // Inside a system exclusive, data bytes and the closing F7 are gathered. Any other status
        // byte drops the unfinished message and is then read afresh below.
        if (sysex) {
            if (b < 0x80 || b == 0xF7) {
                cur.push_back(b);
                if (b == 0xF7) {
                    out.push_back(cur);
                    cur.clear();
                    sysex = false;
                }
                continue;
            }
            cur.clear();
            sysex = false;
        }
        if (b == 0xF0) {
            cur.assign(1, b);
            sysex = true;
            // A system exclusive cancels running status, so data bytes after it with no new status
            // byte are skipped.
            running = 0;
            continue;
        }
        if (b >= 0x80) {
            cur.assign(1, b);
            need = midiDataLength(b);
            // Only channel statuses, those below F0, become the running status; a system common
            // byte clears it.
            running = b < 0xF0 ? b : 0;
            // A message with no data bytes is complete at once. A lone F7 outside a system
            // exclusive is dropped instead of being sent.
            if (need == 0) {
                if (b != 0xF7)
                    out.push_back(cur);
                cur.clear();
            }
            continue;
        }
        // A data byte that opens a message reuses the running status, and with none it is skipped.
        // Example: 90 3C 40 3C 00 yields 90 3C 40 and then 90 3C 00.
        if (cur.empty()) {
            if (!running)
                continue;
            cur.assign(1, running);
            need = midiDataLength(running);
        }
        cur.push_back(b);
        if (int(cur.size()) == need + 1) {
            out.push_back(cur);
            cur.clear();
        }
    }
    return out;
}

} // namespace

// One remote endpoint of a session, owned by the session's peers list. Its address is the handle
// given to the host and stays valid until the peer is reaped or the session destroyed.
struct _RTP_MIDI_PEER
{
    _RTP_MIDI_SESSION *session = nullptr;
    void *user = nullptr;
    int state = RTP_PEER_UNKNOWN;
    bool initiator = false; // we invited
    bool removed = false;   // no callbacks any more; freed when the outer call ends
    std::string address;
    unsigned int family = 0; // RTP_FLAG_IPV6 or 0
    unsigned short controlPort = 0;
    unsigned short dataPort = 0;
    // Set once the data-port invitation has been answered, by either side. Clock sync packets are
    // matched only to peers with this set.
    bool dataAccepted = false;
    // For an initiator, our random token, which OK, NO and BY answers must carry. For a responder,
    // the peer's token, echoed in our answers.
    std::uint32_t token = 0;
    std::uint32_t ssrc = 0; // the peer's
    std::string name;
    int inviteAttempts = 0;
    std::uint64_t lastInvite = 0; // initiator: last invitation sent; responder: last one accepted
    std::uint64_t lastSyncSent = 0;
    std::uint64_t lastSyncHeard = 0;
    // Counts completed CK1 or CK2 steps. It chooses the quick sync interval, and for a responder
    // it decides whether the invitation timeout still applies.
    int syncsDone = 0;
    // Half the last measured round trip in clock ticks, capped to 32 bits.
    unsigned int latency = 0;
    // Sequence number of our next RTP packet to this peer; it wraps at 16 bits.
    std::uint16_t sendSeq = 0;
    bool haveReceived = false;
    // Sequence number of the last RTP packet taken. RS feedback reports it, and a gap in it drops
    // a half-gathered system exclusive.
    std::uint16_t lastReceivedSeq = 0;
    bool feedbackDue = false;
    std::uint64_t lastFeedback = 0;
    // Running status at the end of the last list, reused when a list arrives with the phantom
    // flag.
    unsigned char runningStatus = 0;
    bool sysexOpen = false;          // segments of a system exclusive message being gathered
    std::vector<unsigned char> sysex; // F0 and the data bytes so far
};

// State of one session and its protocol handlers. Entry points that reach host callbacks raise
// depth, either through CallScope or directly, so peers removed meanwhile stay allocated.
struct _RTP_MIDI_SESSION
{
    std::string name;
    // Limit on live peers, never below 1. Invitations over it are answered NO, and rtpConnectPeer
    // returns null.
    int maxPeers = 100;
    RtpUdpCallback udp = nullptr;
    RtpMidiInCallback midiIn = nullptr;
    RtpUpdateCallback update = nullptr;
    RtpNewPeerCallback newPeer = nullptr;
    void *user = nullptr;
    // Our nonzero source id, carried in session, sync, feedback and RTP packets.
    std::uint32_t ssrc = 0;
    std::vector<std::unique_ptr<_RTP_MIDI_PEER>> peers;
    int depth = 0; // nesting of calls into the library
    std::uint64_t inviteWindowStart = 0;
    int invitesInWindow = 0;
    // The last value from an RL command of an active peer, clamped to int range. It is kept for
    // the whole session and is 0 until one arrives.
    int bitrateLimit = 0;

    // Counts peers not marked removed; the maxPeers limit applies to these.
    int livePeers() const
    {
        int n = 0;
        for (const auto &p : peers)
            n += p->removed ? 0 : 1;
        return n;
    }

    // Returns the pointer only if it is one of this session's live peers, so a foreign or removed
    // pointer is rejected before use.
    _RTP_MIDI_PEER *findPeer(_RTP_MIDI_PEER *peer)
    {
        for (const auto &p : peers)
            if (p.get() == peer && !p->removed)
                return peer;
        return nullptr;
    }

    void log(_RTP_MIDI_PEER *peer, const std::string &text)
    {
        if (g_log)
            g_log(this, peer, text.c_str(), 0, nullptr, 0, user, peer ? peer->user : nullptr);
    }

    // data selects the data port and adds RTP_FLAG_DATA_PORT to the peer's family flag. Nothing is
    // sent without a UDP callback.
    void send(_RTP_MIDI_PEER *peer, bool data, const std::vector<unsigned char> &bytes)
    {
        if (!udp)
            return;
        const unsigned short port = data ? peer->dataPort : peer->controlPort;
        udp(this, peer->address.c_str(), peer->address.size(), port,
            peer->family | (data ? RTP_FLAG_DATA_PORT : 0), bytes.data(), bytes.size(), user);
    }

    void sendTo(const std::string &address, unsigned short port, unsigned int flags,
                const std::vector<unsigned char> &bytes)
    {
        if (udp)
            udp(this, address.c_str(), address.size(), port, flags, bytes.data(), bytes.size(), user);
    }

    // Layout is FF FF, two command letters, version 2, token, our SSRC, then optionally the
    // session name ending in NUL. Incoming commands must carry the same version 2 at offset 4.
    std::vector<unsigned char> sessionPacket(const char command[2], std::uint32_t token, bool withName) const
    {
        std::vector<unsigned char> b{0xFF, 0xFF, static_cast<unsigned char>(command[0]),
                                     static_cast<unsigned char>(command[1])};
        put32(b, 2);
        put32(b, token);
        put32(b, ssrc);
        if (withName) {
            b.insert(b.end(), name.begin(), name.end());
            b.push_back(0);
        }
        return b;
    }

    // Layout is FF FF CK, our SSRC, the count byte, three zero bytes and three 64-bit timestamps:
    // 36 bytes, the length onSessionPacket requires.
    std::vector<unsigned char> syncPacket(int count, std::uint64_t ts1, std::uint64_t ts2, std::uint64_t ts3) const
    {
        std::vector<unsigned char> b{0xFF, 0xFF, 'C', 'K'};
        put32(b, ssrc);
        b.push_back(static_cast<unsigned char>(count));
        b.insert(b.end(), 3, 0);
        put64(b, ts1);
        put64(b, ts2);
        put64(b, ts3);
        return b;
    }

    // Notifies the host only when a live peer really changes state, so repeated events give no
    // repeated callbacks. The callback may remove the peer, so callers test removed afterwards.
    void setState(_RTP_MIDI_PEER *peer, int state)
    {
        if (peer->removed || peer->state == state)
            return;
        peer->state = state;
        if (update)
            update(this, peer, RTP_UPDATE_STATE, user, peer->user);
    }

    // Example: a round trip of 250 ticks stores 125.
    void setLatency(_RTP_MIDI_PEER *peer, std::uint64_t roundTrip)
    {
        peer->latency = static_cast<unsigned int>(std::min<std::uint64_t>(roundTrip / 2, 0xFFFFFFFFu));
        if (!peer->removed && update)
            update(this, peer, RTP_UPDATE_LATENCY, user, peer->user);
    }

    // Frees removed peers only when no library call is in progress. Inside nested calls, loops and
    // callbacks may still hold their pointers.
    void reap()
    {
        if (depth != 0)
            return;
        peers.erase(std::remove_if(peers.begin(), peers.end(), [](const std::unique_ptr<_RTP_MIDI_PEER> &p) {
                        return p->removed;
                    }),
                    peers.end());
    }

    void onSessionPacket(const std::string &address, unsigned short port, unsigned int flags,
                         const unsigned char *d, int len);
    void onInvitation(const std::string &address, unsigned short port, unsigned int flags, bool data,
                      std::uint32_t token, std::uint32_t ssrc, const std::string &peerName);
    void onSync(_RTP_MIDI_PEER *peer, const unsigned char *d);
    void onRtp(const std::string &address, unsigned short port, unsigned int flags, const unsigned char *d,
               int len);
    void parseMidiList(_RTP_MIDI_PEER *peer, const unsigned char *d, int len, bool phantom, bool firstDelta,
                       std::uint32_t timestamp);
    void tick(std::uint64_t t);
};

namespace {

// Keeps removed peers alive until the outermost library call returns.
struct CallScope
{
    _RTP_MIDI_SESSION *s;
    explicit CallScope(_RTP_MIDI_SESSION *session) : s(session) { ++s->depth; }
    // When the outermost scope ends, depth returns to zero and reap frees the peers that callbacks
    // removed during the call.
    ~CallScope()
    {
        --s->depth;
        s->reap();
    }
};

// Takes bytes up to the first NUL or the end of the buffer, so an unterminated name cannot read
// past len. It keeps at most RTP_MAX_NAME of them and turns control characters into '?'.
std::string readName(const unsigned char *p, int len)
{
    int n = 0;
    while (n < len && p[n] != 0)
        ++n;
    std::string name(reinterpret_cast<const char *>(p), std::min(n, RTP_MAX_NAME));
    for (char &c : name)
        if (static_cast<unsigned char>(c) < 0x20)
            c = '?';
    return name;
}

} // namespace

// Dispatches session commands by their two letters. rtpReceiveDatagram has already checked the FF
// FF mark and a length of at least 4, so d[2] and d[3] exist.
void _RTP_MIDI_SESSION::onSessionPacket(const std::string &address, unsigned short port, unsigned int flags,
                                        const unsigned char *d, int len)
{
    const bool data = flags & RTP_FLAG_DATA_PORT;
    const char c0 = static_cast<char>(d[2]), c1 = static_cast<char>(d[3]);
    auto command = [&](char a, char b) { return c0 == a && c1 == b; };

    if (command('I', 'N') || command('O', 'K') || command('N', 'O') || command('B', 'Y')) {
        // 16 bytes cover the mark, command, version, token and SSRC; the name is optional and may
        // be empty.
        if (len < 16 || get32(d + 4) != 2)
            return;
        const std::uint32_t token = get32(d + 8);
        const std::uint32_t peerSsrc = get32(d + 12);
        const std::string peerName = readName(d + 16, len - 16);
        if (command('I', 'N')) {
            onInvitation(address, port, flags, data, token, peerSsrc, peerName);
            return;
        }
        // Answers are matched to a peer by address first; one that matches no peer is ignored.
        for (const auto &up : peers) {
            _RTP_MIDI_PEER *p = up.get();
            if (p->removed || p->address != address)
                continue;
            if (command('B', 'Y')) {
                // Whichever port it came from; the SSRC names the peer.
                if (p->ssrc != 0 && p->ssrc == peerSsrc) {
                    setState(p, RTP_PEER_DISCONNECTED_REMOTE);
                    return;
                }
                // Before an OK has told us the peer's SSRC, a BY to our pending invitation is
                // recognised by our token instead.
                if (p->initiator && p->state == RTP_PEER_ESTABLISHING && p->token == token) {
                    setState(p, RTP_PEER_DISCONNECTED_REMOTE);
                    return;
                }
                continue;
            }
            // Only a pending invitation we sent takes OK or NO, and only from the port it was sent
            // to.
            if (!p->initiator || p->token != token || p->state != RTP_PEER_ESTABLISHING)
                continue;
            const bool fromControl = !data && port == p->controlPort;
            const bool fromData = data && port == p->dataPort;
            if (!fromControl && !fromData)
                continue;
            if (command('N', 'O')) {
                setState(p, RTP_PEER_REJECTED);
                return;
            }
            // OK
            if (fromControl && !p->dataAccepted) {
                // An OK on the control port gives the peer's SSRC and name, and the invitation is
                // then repeated on the data port. The attempt count restarts, and tick resends
                // there because ssrc is now nonzero.
                p->ssrc = peerSsrc;
                p->name = peerName;
                p->inviteAttempts = 0;
                p->lastInvite = now();
                send(p, true, sessionPacket("IN", p->token, true));
            } else if (fromData && p->ssrc == peerSsrc) {
                // An OK on the data port from the same SSRC completes the handshake. We start the
                // clock sync with CK0 and move to SYNCING.
                p->dataAccepted = true;
                const std::uint64_t t = now();
                p->lastSyncSent = t;
                p->lastSyncHeard = t;
                send(p, true, syncPacket(0, t, 0, 0));
                setState(p, RTP_PEER_SYNCING);
            }
            return;
        }
        return;
    }

    if (command('C', 'K')) {
        // A sync is accepted only on the data port, from a peer whose data-port invitation is
        // done, matched by SSRC, address and port.
        if (len < 36 || !data)
            return;
        const std::uint32_t peerSsrc = get32(d + 4);
        for (const auto &up : peers) {
            _RTP_MIDI_PEER *p = up.get();
            if (!p->removed && p->dataAccepted && p->ssrc == peerSsrc && p->address == address &&
                p->dataPort == port) {
                onSync(p, d);
                return;
            }
        }
        return;
    }

    if (command('R', 'L')) {
        if (len < 12)
            return;
        const std::uint32_t peerSsrc = get32(d + 4);
        for (const auto &up : peers) {
            _RTP_MIDI_PEER *p = up.get();
            if (!p->removed && p->ssrc == peerSsrc && p->address == address && p->state == RTP_PEER_ACTIVE) {
                // RL is taken only from an active peer. Its 32-bit value is clamped to INT_MAX,
                // stored for the session and reported through the update callback.
                bitrateLimit = static_cast<int>(std::min<std::uint32_t>(get32(d + 8), 0x7FFFFFFF));
                if (update)
                    update(this, p, RTP_UPDATE_BITRATE, user, p->user);
                return;
            }
        }
        return;
    }
    // RS (receiver feedback) needs nothing: no journal is kept to trim.
}

// Handles an IN from a remote initiator. On the data port it completes an invitation accepted
// earlier on the control port, and otherwise answers NO. On the control port it re-answers a
// repeat, ends an older session at the same endpoint, applies the peer and rate limits, and lets
// newPeer decide.
void _RTP_MIDI_SESSION::onInvitation(const std::string &address, unsigned short port, unsigned int flags,
                                     bool data, std::uint32_t token, std::uint32_t peerSsrc,
                                     const std::string &peerName)
{
    const unsigned int family = flags & RTP_FLAG_IPV6;
    if (data) {
        // Second half of an invitation this session accepted on the control port.
        for (const auto &up : peers) {
            _RTP_MIDI_PEER *p = up.get();
            // The data-port IN must repeat the SSRC and token of the accepted control-port one.
            // Its source port becomes the data port instead of the control port + 1 guess.
            if (p->removed || p->initiator || p->address != address || p->ssrc != peerSsrc || p->token != token)
                continue;
            p->dataPort = port;
            p->dataAccepted = true;
            sendTo(address, port, family | RTP_FLAG_DATA_PORT, sessionPacket("OK", token, true));
            // A repeated data-port IN is answered again without restarting the sync state.
            if (p->state == RTP_PEER_ESTABLISHING) {
                p->lastSyncHeard = now();
                p->lastInvite = p->lastSyncHeard;
                setState(p, RTP_PEER_SYNCING);
            }
            return;
        }
        sendTo(address, port, family | RTP_FLAG_DATA_PORT, sessionPacket("NO", token, true));
        return;
    }

    // By index: a callback may add peers.
    for (std::size_t i = 0; i < peers.size(); ++i) {
        _RTP_MIDI_PEER *p = peers[i].get();
        if (p->removed || p->address != address || p->controlPort != port || p->initiator)
            continue;
        if (p->ssrc == peerSsrc) {
            // Our answer was lost: answer again.
            p->token = token;
            sendTo(address, port, family, sessionPacket("OK", token, true));
            return;
        }
        // The same endpoint with a new SSRC: the old session there has ended.
        setState(p, RTP_PEER_DISCONNECTED_REMOTE);
    }

    const std::uint64_t t = now();
    // The window restarts once 1 s has passed, or when t is below its start because time went
    // backward, so a clock reset cannot block invitations.
    if (t - inviteWindowStart >= InviteWindow || t < inviteWindowStart) {
        inviteWindowStart = t;
        invitesInWindow = 0;
    }
    // With no newPeer callback, no invitation can be accepted.
    if (livePeers() >= maxPeers || invitesInWindow >= InvitesPerWindow || !newPeer) {
        sendTo(address, port, family, sessionPacket("NO", token, true));
        return;
    }
    // An invitation is counted once it passes the limits, even if the host then refuses it.
    ++invitesInWindow;

    auto peer = std::make_unique<_RTP_MIDI_PEER>();
    _RTP_MIDI_PEER *p = peer.get();
    p->session = this;
    p->state = RTP_PEER_ESTABLISHING;
    p->address = address;
    p->family = family;
    p->controlPort = port;
    // This guess holds until the peer's data-port IN supplies the real port.
    p->dataPort = static_cast<unsigned short>(port + 1);
    p->token = token;
    p->ssrc = peerSsrc;
    p->name = peerName;
    p->lastInvite = t;
    // The peer is in the list before newPeer runs, so the callback can already use its pointer. A
    // null user value, or a removal inside the callback, turns the answer into NO and leaves the
    // peer marked for reaping.
    peers.push_back(std::move(peer));
    p->user = newPeer(this, p, user);
    if (!p->user || p->removed) {
        p->removed = true;
        sendTo(address, port, family, sessionPacket("NO", token, true));
        return;
    }
    sendTo(address, port, family, sessionPacket("OK", token, true));
}

// Handles the three-step clock sync. CK0 carries the sender's time ts1, CK1 echoes it with the
// receiver's ts2, and CK2 adds the sender's ts3. The 36-byte check in onSessionPacket makes all
// three timestamps readable.
void _RTP_MIDI_SESSION::onSync(_RTP_MIDI_PEER *p, const unsigned char *d)
{
    const int count = d[8];
    const std::uint64_t ts1 = get64(d + 12);
    const std::uint64_t ts2 = get64(d + 20);
    const std::uint64_t t = now();
    p->lastSyncHeard = t;
    if (count == 0) {
        // Answering a CK0 means echoing ts1 and adding our own time.
        send(p, true, syncPacket(1, ts1, t, 0));
    } else if (count == 1) {
        // Our CK0 answered: ts1 is our own time, so now - ts1 is the round trip.
        send(p, true, syncPacket(2, ts1, ts2, t));
        ++p->syncsDone;
        // The first completed step makes the peer ACTIVE. The state callback may remove it, hence
        // the removed test before the latency update.
        if (p->state == RTP_PEER_SYNCING)
            setState(p, RTP_PEER_ACTIVE);
        // t >= ts1 keeps a CK1 that echoes a later time than ours from wrapping the unsigned
        // difference.
        if (!p->removed && t >= ts1)
            setLatency(p, t - ts1);
    } else if (count == 2) {
        // We sent the CK1 here, so ts1 and ts3 are both the peer's times and ts3 - ts1 is the
        // round trip on its clock. Example: ts1 = 1000 and ts3 = 1240 give a latency of 120.
        const std::uint64_t ts3 = get64(d + 28);
        ++p->syncsDone;
        if (p->state == RTP_PEER_SYNCING)
            setState(p, RTP_PEER_ACTIVE);
        if (!p->removed && ts3 >= ts1)
            setLatency(p, ts3 - ts1);
    }
}

// Checks an RTP packet from the data port: version 2, the payload type tested below, CSRC list,
// padding and header extension. It then passes the MIDI command list to parseMidiList for the
// active peer with matching SSRC, address and port.
void _RTP_MIDI_SESSION::onRtp(const std::string &address, unsigned short port, unsigned int flags,
                              const unsigned char *d, int len)
{
    if (!(flags & RTP_FLAG_DATA_PORT) || len < 12 || (d[0] >> 6) != 2 || (d[1] & 0x7F) != 0x61)
        return;
    // 12 fixed header bytes, plus 4 for each CSRC counted in the low nibble of the first byte.
    int header = 12 + 4 * (d[0] & 0x0F);
    int end = len;
    if (d[0] & 0x20) { // padding: the last byte counts it
        // len >= 12 makes the last byte readable. The padding must not cut into the header.
        const int pad = d[len - 1];
        if (pad == 0 || pad > len - header)
            return;
        end -= pad;
    }
    if (d[0] & 0x10) { // header extension
        if (header + 4 > end)
            return;
        // The extension length counts 32-bit words after its own 4-byte head.
        header += 4 + 4 * int(get16(d + header + 2));
    }
    // At least one byte must remain for the MIDI section header, so c[0] is readable.
    if (header >= end)
        return;
    const std::uint16_t seq = static_cast<std::uint16_t>(get16(d + 2));
    const std::uint32_t timestamp = get32(d + 4);
    const std::uint32_t peerSsrc = get32(d + 8);
    _RTP_MIDI_PEER *peer = nullptr;
    for (const auto &up : peers) {
        _RTP_MIDI_PEER *p = up.get();
        if (!p->removed && p->state == RTP_PEER_ACTIVE && p->ssrc == peerSsrc && p->address == address &&
            p->dataPort == port) {
            peer = p;
            break;
        }
    }
    if (!peer)
        return;
    const unsigned char *c = d + header;
    const int avail = end - header;
    // The MIDI section header has B (a 12-bit length over two bytes), Z (the first command has a
    // delta time), P (phantom: running status carries over) and the length in its low bits.
    const bool big = c[0] & 0x80;
    const bool phantom = c[0] & 0x10;
    const bool firstDelta = c[0] & 0x20;
    int listLength = c[0] & 0x0F;
    int offset = 1;
    if (big) {
        if (avail < 2)
            return;
        listLength = (listLength << 8) | c[1];
        offset = 2;
    }
    // A list that claims more bytes than remain drops the whole packet.
    if (listLength > avail - offset)
        return;
    // A lost packet may have carried a segment: what was gathered is dropped.
    if (peer->sysexOpen && peer->haveReceived && seq != static_cast<std::uint16_t>(peer->lastReceivedSeq + 1)) {
        peer->sysexOpen = false;
        peer->sysex.clear();
    }
    // Each accepted packet makes receiver feedback due in tick.
    peer->haveReceived = true;
    peer->lastReceivedSeq = seq;
    peer->feedbackDue = true;
    // A journal (J flag) follows the list and is not needed: it is skipped.
    parseMidiList(peer, c + offset, listLength, phantom, firstDelta, timestamp);
}

// Walks a command list. Each command is preceded by a delta time of one to four bytes, with the
// high bit marking continuation; the first command has one only when Z is set. Each complete
// message goes to midiIn with the packet timestamp, and delta times are skipped, not added.
// Malformed input stops the walk, while messages already delivered stay delivered.
void _RTP_MIDI_SESSION::parseMidiList(_RTP_MIDI_PEER *peer, const unsigned char *d, int len, bool phantom,
                                      bool firstDelta, std::uint32_t timestamp)
{
    int i = 0;
    unsigned char running = phantom ? peer->runningStatus : 0;
    bool first = true;
    while (i < len) {
        if (!first || firstDelta) {
            int n = 0;
            // n reaching 4 means a fourth continuation byte, longer than the four-byte limit.
            // Example: 81 81 81 7F is accepted, and 81 81 81 81 stops the walk.
            while (i < len && (d[i] & 0x80)) {
                if (++n >= 4)
                    return; // delta time longer than four bytes
                ++i;
            }
            // A delta time must be followed by a command in the same list.
            if (i >= len)
                return;
            ++i;
            if (i >= len)
                return;
        }
        first = false;
        const unsigned char b = d[i];
        std::vector<unsigned char> msg;
        if (b >= 0xF8) {
            msg.push_back(b);
            ++i;
        } else if (b == 0xF0 || b == 0xF7) {
            // System exclusive: a whole F0 ... F7 command, or segments gathered
            // until the last one (F0 ... F0, F7 ... F0, F7 ... F7) and passed
            // on whole; a cancel (... F4) or anything out of order drops them.
            int j = i + 1;
            // The system exclusive command runs over data bytes up to its first status byte, and
            // that byte tells how it ends.
            while (j < len && d[j] < 0x80)
                ++j;
            // With no end byte in this list the command is incomplete, and the rest of the list is
            // dropped.
            if (j >= len)
                return;
            const unsigned char last = d[j];
            const bool gathering = peer->sysexOpen;
            // Any system exclusive command clears the gathering state first, so a cancel or a
            // segment out of order leaves nothing half-gathered.
            peer->sysexOpen = false;
            if (b == 0xF0 && last == 0xF7) {
                msg.assign(d + i, d + j + 1);
            } else if (b == 0xF0 && last == 0xF0) {
                // First segment: kept without its closing F0, so later segments are appended after
                // it.
                peer->sysex.assign(d + i, d + j);
                peer->sysexOpen = true;
            } else if (b == 0xF7 && gathering && (last == 0xF0 || last == 0xF7) &&
                       peer->sysex.size() + std::size_t(j - i) <= MaxSysExBytes) {
                // A middle or last segment adds only its data bytes, and a closing F7 finishes the
                // message. Example: F0 01 02 F0 and then F7 03 F7 yield F0 01 02 03 F7.
                peer->sysex.insert(peer->sysex.end(), d + i + 1, d + j);
                if (last == 0xF7) {
                    peer->sysex.push_back(0xF7);
                    msg.swap(peer->sysex);
                } else {
                    peer->sysexOpen = true;
                }
            }
            if (!peer->sysexOpen)
                peer->sysex.clear();
            i = j + 1;
            // A system exclusive command cancels running status within the list.
            running = 0;
            if (msg.empty())
                continue;
        } else {
            unsigned char status = b;
            if (b < 0x80) {
                // A data byte with no running status cannot be read, so the rest of the list is
                // dropped.
                if (!running)
                    return;
                status = running;
            } else {
                ++i;
            }
            const int need = midiDataLength(status);
            if (status >= 0xF0 && need == 0 && (status == 0xF4 || status == 0xF5 || status == 0xFD))
                return;
            if (i + need > len)
                return;
            msg.push_back(status);
            for (int k = 0; k < need; ++k) {
                // A status byte where data is due marks a broken command, and the walk stops.
                if (d[i + k] & 0x80)
                    return;
                msg.push_back(d[i + k]);
            }
            i += need;
            running = status < 0xF0 ? status : 0;
        }
        // The running status is stored for the peer only while one is set, so a later phantom list
        // continues the last channel status.
        if (running)
            peer->runningStatus = running;
        // Once a callback has removed the peer, delivery is skipped but the walk goes on.
        if (midiIn && !peer->removed)
            midiIn(this, peer, msg.data(), msg.size(), timestamp, user);
    }
}

// Drives the timers of each peer: invitation resends, timeouts of stalled responder handshakes,
// vanished peers, the initiator's periodic CK0 and RS feedback at most once a second. The loop
// goes by index because callbacks may add peers.
void _RTP_MIDI_SESSION::tick(std::uint64_t t)
{
    for (std::size_t i = 0; i < peers.size(); ++i) {
        _RTP_MIDI_PEER *p = peers[i].get();
        if (p->removed)
            continue;
        if (p->initiator && p->state == RTP_PEER_ESTABLISHING) {
            if (t - p->lastInvite >= InviteInterval) {
                if (p->inviteAttempts >= InviteAttempts) {
                    setState(p, RTP_PEER_NOT_REACHED);
                    continue;
                }
                ++p->inviteAttempts;
                p->lastInvite = t;
                // Until the peer's SSRC is known the invitation goes to the control port, and
                // after the control OK it goes to the data port.
                send(p, p->ssrc != 0, sessionPacket("IN", p->token, true));
            }
            continue;
        }
        // A peer that invited itself and stopped half-way (no data-port
        // invitation, or no clock synchronisation after it) gives its place up.
        if (!p->initiator && (p->state == RTP_PEER_ESTABLISHING ||
                              (p->state == RTP_PEER_SYNCING && p->syncsDone == 0))) {
            // lastInvite is refreshed at each accepted step, so each step gets its own 6 s.
            if (t >= p->lastInvite + InvitationTimeout) {
                setState(p, RTP_PEER_NOT_REACHED);
                continue;
            }
        }
        if (p->state != RTP_PEER_SYNCING && p->state != RTP_PEER_ACTIVE)
            continue;
        // t > lastSyncHeard keeps a time earlier than the last sync from wrapping into a huge gap.
        if (t > p->lastSyncHeard && t - p->lastSyncHeard >= SyncTimeout) {
            setState(p, RTP_PEER_VANISHED);
            continue;
        }
        // Only the initiator starts clock syncs, quickly at first and then every 10 s.
        if (p->initiator) {
            const std::uint64_t interval = p->syncsDone < QuickSyncs ? QuickSyncInterval : SyncInterval;
            if (t - p->lastSyncSent >= interval) {
                p->lastSyncSent = t;
                send(p, true, syncPacket(0, t, 0, 0));
            }
        }
        if (p->feedbackDue && t - p->lastFeedback >= FeedbackInterval) {
            // RS carries our SSRC and the last sequence number received, then two zero bytes.
            std::vector<unsigned char> b{0xFF, 0xFF, 'R', 'S'};
            put32(b, ssrc);
            put16(b, p->lastReceivedSeq);
            put16(b, 0);
            send(p, false, b);
            p->feedbackDue = false;
            p->lastFeedback = t;
        }
    }
}

// Stores the time and logging callbacks used by all sessions. The other arguments are ignored, and
// the result is always 1.
int rtpInit(RtpTimeCallback time, RtpLoggingCallback logging, int, int)
{
    g_time = time;
    g_log = logging;
    return 1;
}

_RTP_MIDI_SESSION *rtpCreateSession(const char *name, int maxPeers, RtpUdpCallback udp, RtpMidiInCallback midiIn,
                                    RtpUpdateCallback update, RtpNewPeerCallback newPeer, int, int, void *user)
{
    if (!name || !udp)
        return nullptr;
    // The name is cleaned as a peer's name is, and a maxPeers below 1 becomes 1.
    auto *s = new _RTP_MIDI_SESSION;
    s->name = readName(reinterpret_cast<const unsigned char *>(name), int(std::strlen(name)));
    s->maxPeers = maxPeers > 0 ? maxPeers : 1;
    s->udp = udp;
    s->midiIn = midiIn;
    s->update = update;
    s->newPeer = newPeer;
    s->user = user;
    s->ssrc = randomWord();
    return s;
}

// Sends BY to each peer from ESTABLISHING to ACTIVE, then deletes the session together with all
// its peers. The raised depth keeps a callback from reaping during the loop. No session or peer
// pointer may be used afterwards.
void rtpDestroySession(_RTP_MIDI_SESSION *session)
{
    if (!session)
        return;
    ++session->depth;
    for (const auto &p : session->peers) {
        if (!p->removed && p->state >= RTP_PEER_ESTABLISHING && p->state <= RTP_PEER_ACTIVE)
            session->send(p.get(), false, session->sessionPacket("BY", p->token, false));
        p->removed = true;
    }
    delete session;
}

// Splits the bytes into messages, packs them into command lists and sends every list to each
// active peer. It returns the number of peers sent to, and 0 for a null or empty input, more than
// 64 KiB, or no complete message.
int rtpSendMidi(_RTP_MIDI_SESSION *session, int, const unsigned char *bytes, std::uint64_t length)
{
    if (!session || !bytes || length == 0 || length > 65536)
        return 0;
    CallScope scope(session);
    const auto messages = splitMessages(bytes, length);
    if (messages.empty())
        return 0;
    // Command lists of at most MaxListBytes, each command but the first after
    // a zero delta time. A system exclusive message too long for one list goes
    // as segments (F0 ... F0, then F7 ... F0, the last F7 ... F7), each of
    // them a command of its own in the next list.
    std::vector<std::vector<unsigned char>> lists(1);
    auto append = [&lists](unsigned char first, const unsigned char *body, std::size_t size, unsigned char last,
                           bool framed) {
        const std::size_t total = size + (framed ? 2 : 0);
        // A new list starts when this command and its zero delta byte would pass MaxListBytes. An
        // empty list takes any command, which is why a long system exclusive is cut first.
        if (!lists.back().empty() && lists.back().size() + total + 1 > std::size_t(MaxListBytes))
            lists.emplace_back();
        std::vector<unsigned char> &list = lists.back();
        if (!list.empty())
            list.push_back(0x00);
        if (framed)
            list.push_back(first);
        list.insert(list.end(), body, body + size);
        if (framed)
            list.push_back(last);
    };
    for (const auto &m : messages) {
        if (m.size() <= std::size_t(MaxListBytes)) {
            append(0, m.data(), m.size(), 0, false);
            continue;
        }
        // F0, data bytes, F7: the data bytes are cut into segments.
        const std::size_t segment = MaxListBytes - 2;
        const std::size_t end = m.size() - 1;
        for (std::size_t pos = 1; pos < end; pos += segment) {
            const std::size_t size = std::min(segment, end - pos);
            append(pos == 1 ? 0xF0 : 0xF7, m.data() + pos, size, pos + size == end ? 0xF7 : 0xF0, true);
        }
    }
    // One timestamp, the low 32 bits of now, serves every packet of this call.
    const std::uint32_t timestamp = static_cast<std::uint32_t>(now());
    int sent = 0;
    for (std::size_t i = 0; i < session->peers.size(); ++i) {
        _RTP_MIDI_PEER *p = session->peers[i].get();
        if (p->removed || p->state != RTP_PEER_ACTIVE)
            continue;
        for (const auto &list : lists) {
            std::vector<unsigned char> b{0x80, 0x61};
            // Each peer has its own sequence, advanced for each packet.
            put16(b, p->sendSeq++);
            put32(b, timestamp);
            put32(b, session->ssrc);
            // Header: B (12-bit length), J, Z and P clear; lists stay within MaxListBytes.
            if (list.size() <= 15) {
                b.push_back(static_cast<unsigned char>(list.size()));
            } else {
                b.push_back(static_cast<unsigned char>(0x80 | ((list.size() >> 8) & 0x0F)));
                b.push_back(static_cast<unsigned char>(list.size() & 0xFF));
            }
            b.insert(b.end(), list.begin(), list.end());
            session->send(p, true, b);
        }
        ++sent;
    }
    return sent;
}

// Takes a datagram the host received. The address is cut at its first NUL or at addressLength. FF
// FF packets go to the session handler and all others to RTP parsing. It returns 1 once the
// datagram is examined, even when it is then ignored.
int rtpReceiveDatagram(_RTP_MIDI_SESSION *session, const char *address, int addressLength, unsigned short port,
                       unsigned int flags, const unsigned char *data, int length)
{
    if (!session || !address || addressLength <= 0 || addressLength > 64 || !data || length <= 0 ||
        length > RTP_MAX_DATAGRAM)
        return 0;
    const std::string from(address, std::strlen(address) < std::size_t(addressLength) ? std::strlen(address)
                                                                                        : std::size_t(addressLength));
    if (from.empty())
        return 0;
    CallScope scope(session);
    if (length >= 4 && data[0] == 0xFF && data[1] == 0xFF)
        session->onSessionPacket(from, port, flags, data, length);
    else
        session->onRtp(from, port, flags, data, length);
    return 1;
}

int rtpSessionBitrate(_RTP_MIDI_SESSION *session)
{
    return session ? session->bitrateLimit : 0;
}

void rtpTick(_RTP_MIDI_SESSION *session, std::uint64_t time)
{
    if (!session)
        return;
    CallScope scope(session);
    session->tick(time);
}

// Creates an initiator peer and sends the first control-port invitation at once, as attempt 1;
// tick repeats it. A colon in the address selects the IPv6 flag. It returns null when the peer
// limit is reached, or when a callback during the send removed the peer.
_RTP_MIDI_PEER *rtpConnectPeer(_RTP_MIDI_SESSION *session, const char *address, int addressLength,
                               unsigned short port, int, void *user)
{
    if (!session || !address || addressLength <= 0 || addressLength > 64 || port == 0)
        return nullptr;
    CallScope scope(session);
    if (session->livePeers() >= session->maxPeers)
        return nullptr;
    auto peer = std::make_unique<_RTP_MIDI_PEER>();
    _RTP_MIDI_PEER *p = peer.get();
    p->session = session;
    p->user = user;
    p->initiator = true;
    p->state = RTP_PEER_ESTABLISHING;
    p->address.assign(address, std::min<std::size_t>(std::strlen(address), std::size_t(addressLength)));
    p->family = p->address.find(':') != std::string::npos ? RTP_FLAG_IPV6 : 0;
    p->controlPort = port;
    p->dataPort = static_cast<unsigned short>(port + 1);
    p->token = randomWord();
    p->lastInvite = now();
    p->inviteAttempts = 1;
    session->peers.push_back(std::move(peer));
    session->send(p, false, session->sessionPacket("IN", p->token, true));
    return p->removed ? nullptr : p;
}

// Sends BY to a peer from ESTABLISHING to ACTIVE, then marks it removed with no update callback.
// It is freed when the outermost call ends, so the host must drop its pointer.
void rtpRemovePeer(_RTP_MIDI_SESSION *session, _RTP_MIDI_PEER *peer)
{
    if (!session || !session->findPeer(peer))
        return;
    CallScope scope(session);
    if (peer->state >= RTP_PEER_ESTABLISHING && peer->state <= RTP_PEER_ACTIVE)
        session->send(peer, false, session->sessionPacket("BY", peer->token, false));
    peer->removed = true;
    peer->state = RTP_PEER_REMOVED;
}

int rtpPeerState(_RTP_MIDI_PEER *peer)
{
    return peer ? peer->state : RTP_PEER_UNKNOWN;
}

// The string lives as long as the peer does.
const char *rtpPeerName(_RTP_MIDI_PEER *peer)
{
    return peer ? peer->name.c_str() : "";
}

// Reports the control port, and flags hold only the address family bit.
void rtpPeerAddress(_RTP_MIDI_PEER *peer, const char **address, std::uint64_t *addressLength,
                    unsigned short *port, unsigned int *flags)
{
    if (!peer)
        return;
    if (address)
        *address = peer->address.c_str();
    if (addressLength)
        *addressLength = peer->address.size();
    if (port)
        *port = peer->controlPort;
    if (flags)
        *flags = peer->family;
}

unsigned int rtpPeerLatency(_RTP_MIDI_PEER *peer)
{
    return peer ? peer->latency : 0;
}

std::uint32_t rtpSessionSsrc(_RTP_MIDI_SESSION *session)
{
    return session ? session->ssrc : 0;
}

int rtpSessionPeerCount(_RTP_MIDI_SESSION *session)
{
    return session ? session->livePeers() : 0;
}
