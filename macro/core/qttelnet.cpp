/*
 * Implements a telnet client on a QTcpSocket: QtTelnet is the public face and forwards to
 * QtTelnetPrivate, which owns the socket, negotiates options and turns the received stream into
 * text messages. Each readyRead appends chunks to a receive queue, and processReceived splits the
 * joined bytes into commands, subnegotiations and text, keeping an incomplete sequence for the
 * next read. Login runs either through an authenticator picked from the peer's AUTHENTICATION
 * request or, under null authentication, by matching the login, password and prompt patterns
 * against the text and sending the stored credentials. socketConnected resets all session state
 * for each new connection.
 */
#include "macro/core/qttelnet.h"

#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTextCodec>
#include <QTextDecoder>

#include <sys/socket.h>

#include <memory>

using namespace Common;

namespace {
// An IAC SB that never sees its IAC SE would otherwise hold the receive
// queue, and every byte after it, forever.
constexpr int kMaxPendingBytes = 64 * 1024;

// Both directions use UTF-8: received text is decoded with it and sendData encodes with it.
QTextCodec *telnetCodec()
{
    return QTextCodec::codecForName("UTF-8");
}

// Builds a byte array from unsigned values, so telnet codes above 127 need no casts at the call
// site.
QByteArray bytes(std::initializer_list<unsigned char> list)
{
    QByteArray out;
    for (unsigned char b : list)
        out.append(static_cast<char>(b));
    return out;
}

inline unsigned char at(const QByteArray &data, int i)
{
    return static_cast<unsigned char>(data.at(i));
}
} // namespace

// Only a SEND subnegotiation (option byte, then SEND) is answered. The reply offers the null type
// with modifier 0 and marks this authenticator as succeeded.
QByteArray QtTelnetAuthNull::respond(const QByteArray &subnegotiation)
{
    if (subnegotiation.size() < 2 || at(subnegotiation, 1) != SEND)
        return QByteArray();
    setStatus(AuthSucceeded);
    return bytes({IAC, SB, Authentication, IS, AuthNull, 0, IAC, SE});
}

class QtTelnetPrivate : public QObject
{
    Q_OBJECT
public:
    explicit QtTelnetPrivate(QtTelnet *parent);
    ~QtTelnetPrivate() override;

    void setSocket(QTcpSocket *socket);
    void writeCommand(const QByteArray &command);
    void writeRaw(const QByteArray &data);
    void resetSession();
    void sendInitialOffers();
    void processReceived();
    int parseIAC(const QByteArray &data, int pos);
    int parseText(const QByteArray &data, int pos);
    void handleNegotiation(unsigned char verb, unsigned char option);
    void handleTerminalType(const QByteArray &sub);
    void handleAuthentication(const QByteArray &sub);
    void handleText(const QString &text);
    bool acceptsOption(unsigned char option) const;
    void sendNaws();
    bool nawsOn() { return peerModes[NAWS]; }

    QtTelnet *q;
    QTcpSocket *socket = nullptr;
    QSocketNotifier *exceptionNotifier = nullptr;
    bool connected = false;
    // Options the peer has asked this side to enable (DO) or disable (DONT), keyed by option;
    // operator[] yields false for options not seen yet.
    QMap<unsigned char, bool> peerModes;
    // (verb, option) pairs this side has sent and the peer has not yet echoed; writeCommand uses
    // them to keep an acknowledgement from being answered again.
    QList<QPair<unsigned char, unsigned char>> pendingCommands;
    QList<QByteArray> receiveQueue;
    QMap<int, QtTelnetAuth *> authenticatorsByType;
    QtTelnetAuth *authenticator = nullptr;
    bool nullAuthentication = false;
    bool promptsSettled = false;
    bool loginSent = false;
    bool passwordSent = false;
    bool firstPrompt = true;
    QRegExp loginPattern{QStringLiteral("ogin:\\s*$")};
    QRegExp passwordPattern{QStringLiteral("assword:\\s*$")};
    QRegExp promptPattern;
    QString loginName;
    QString loginPassword;
    QSize windowSize{-1, -1};
    // One decoder per connection: a character split across reads decodes whole.
    std::unique_ptr<QTextDecoder> decoder;

public slots:
    void socketConnected();
    void socketConnectionClosed();
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);
    void socketException(int);
};

QtTelnetPrivate::QtTelnetPrivate(QtTelnet *parent)
    : QObject(parent)
    , q(parent)
    , decoder(telnetCodec()->makeDecoder())
{
    // The private object takes ownership of the socket and deletes it when replaced or destroyed.
    setSocket(new QTcpSocket(this));
}

QtTelnetPrivate::~QtTelnetPrivate()
{
    // A connected socket announces its disconnection while it is deleted;
    // nothing here may hear it any more.
    if (socket)
        socket->disconnect(this);
    delete exceptionNotifier;
    exceptionNotifier = nullptr;
    delete authenticator;
    qDeleteAll(authenticatorsByType);
    delete socket;
}

void QtTelnetPrivate::setSocket(QTcpSocket *newSocket)
{
    if (socket) {
        // The old peer is asked to log out before its socket goes; writeCommand drops this when
        // not connected.
        writeCommand(bytes({IAC, DO, Logout}));
        socket->flush();
        delete exceptionNotifier;
        exceptionNotifier = nullptr;
        socket->disconnect(this);
        delete socket;
    }
    socket = newSocket;
    connected = false;
    if (!socket)
        return;
    // Caps what Qt buffers from the peer, so unread data holds back the socket rather than growing
    // memory.
    socket->setReadBufferSize(QtTelnet::kReadBufferBytes);
    connect(socket, &QTcpSocket::connected, this, &QtTelnetPrivate::socketConnected);
    connect(socket, &QTcpSocket::disconnected, this, &QtTelnetPrivate::socketConnectionClosed);
    connect(socket, &QTcpSocket::readyRead, this, &QtTelnetPrivate::socketReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &QtTelnetPrivate::socketError);
}

void QtTelnetPrivate::writeCommand(const QByteArray &command)
{
    if (!connected || command.isEmpty() || !socket)
        return;
    // Only three-byte negotiations are tracked. If the same pair is already pending, this write is
    // the peer's echo of an earlier offer being answered: the pair is cleared and nothing is sent,
    // which stops offer and reply from looping. For example, after WILL Authentication the peer's
    // DO makes handleNegotiation call back here with WILL Authentication, and that call is
    // swallowed.
    if (command.size() == 3) {
        const QPair<unsigned char, unsigned char> pair(at(command, 1), at(command, 2));
        if (pendingCommands.contains(pair)) {
            pendingCommands.removeAll(pair);
            return;
        }
        pendingCommands.append(pair);
    }
    socket->write(command);
}

void QtTelnetPrivate::writeRaw(const QByteArray &data)
{
    if (connected && socket)
        socket->write(data);
}

void QtTelnetPrivate::resetSession()
{
    // Nothing of an earlier connection applies to the next one: offers the
    // old peer never answered would swallow the new offers, and bytes left
    // in the queue belong to a stream that is gone.
    peerModes.clear();
    pendingCommands.clear();
    receiveQueue.clear();
    qDeleteAll(authenticatorsByType);
    authenticatorsByType.clear();
    delete authenticator;
    authenticator = nullptr;
    nullAuthentication = false;
    promptsSettled = false;
    loginSent = false;
    passwordSent = false;
    firstPrompt = true;
    decoder.reset(telnetCodec()->makeDecoder());
}

void QtTelnetPrivate::sendInitialOffers()
{
    writeCommand(bytes({IAC, WILL, Authentication}));
    writeCommand(bytes({IAC, DO, SuppressGoAhead}));
    writeCommand(bytes({IAC, WILL, Linemode}));
    writeCommand(bytes({IAC, DO, Status}));
    if (q->isValidWindowSize())
        writeCommand(bytes({IAC, WILL, NAWS}));
}

void QtTelnetPrivate::socketConnected()
{
    resetSession();
    connected = true;
    // Console lines are small and paced by the sender; without this the
    // kernel holds them back for an acknowledgement and sends them in bursts.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    delete exceptionNotifier;
    // Watches the descriptor for out-of-band notices; socketException ignores them, and the
    // notifier is deleted wherever the connection ends.
    exceptionNotifier = new QSocketNotifier(socket->socketDescriptor(), QSocketNotifier::Exception, this);
    connect(exceptionNotifier, &QSocketNotifier::activated, this, &QtTelnetPrivate::socketException);
    sendInitialOffers();
    socket->flush();
}

void QtTelnetPrivate::socketConnectionClosed()
{
    delete exceptionNotifier;
    exceptionNotifier = nullptr;
    // close() has announced it already.
    if (!connected)
        return;
    connected = false;
    emit q->loggedOut();
}

void QtTelnetPrivate::socketReadyRead()
{
    // Handlers of the text may close the connection or replace the socket.
    QPointer<QtTelnetPrivate> guard(this);
    QPointer<QTcpSocket> reading(socket);
    // The loop stops when this object is deleted, the socket is replaced or closed, or the
    // connection drops while a handler runs. Each pass reads at most kReadChunkBytes.
    while (guard && reading && reading == socket && connected && reading->bytesAvailable() > 0) {
        receiveQueue.append(reading->read(QtTelnet::kReadChunkBytes));
        processReceived();
    }
    // Negotiation replies written while parsing go out now, rather than when the event loop next
    // runs.
    if (guard && connected && socket)
        socket->flush();
}

void QtTelnetPrivate::socketError(QAbstractSocket::SocketError error)
{
    emit q->connectionError(error);
}

void QtTelnetPrivate::socketException(int)
{
    // Urgent data arrives inline in the stream; the notice itself is ignored.
}

void QtTelnetPrivate::processReceived()
{
    // Bytes held back from the previous read come first, so a sequence split across reads is
    // parsed whole.
    QByteArray block;
    for (const QByteArray &part : qAsConst(receiveQueue))
        block += part;
    receiveQueue.clear();

    // Handlers may close the connection (WONT LOGOUT); a later session must
    // not see the rest of this block.
    QPointer<QtTelnetPrivate> guard(this);
    int pos = 0;
    while (pos < block.size()) {
        const unsigned char b = at(block, pos);
        int used;
        // A lone DM byte is consumed without output. An IAC followed by IAC is a data byte 255 and
        // goes to parseText; any other IAC starts a command.
        if (b == DM)
            used = 1;
        else if (b == IAC && !(pos + 1 < block.size() && at(block, pos + 1) == IAC))
            used = parseIAC(block, pos);
        else
            used = parseText(block, pos);
        if (!guard)
            return;
        // Zero means an incomplete command at pos. For example, with the block "ab", IAC, WILL,
        // parseText consumes 2 bytes, parseIAC returns 0 for the missing option byte, and those
        // two bytes are requeued.
        if (used == 0)
            break;
        pos += used;
        if (!connected)
            return;
    }
    if (pos < block.size()) {
        // The unparsed tail is discarded rather than requeued once it exceeds kMaxPendingBytes, so
        // the queue cannot grow without bound.
        if (block.size() - pos > kMaxPendingBytes) {
            qWarning("QtTelnetPrivate: dropped %d bytes of an unterminated telnet sequence", block.size() - pos);
            return;
        }
        receiveQueue.prepend(block.mid(pos));
    }
}

// Returns the bytes consumed at pos, or 0 when the command is not complete yet. Negotiations take
// 3 bytes and most other commands take 2.
int QtTelnetPrivate::parseIAC(const QByteArray &data, int pos)
{
    const int left = data.size() - pos;
    if (left < 2)
        return 0;
    const unsigned char command = at(data, pos + 1);
    if (command == WILL || command == WONT || command == DO || command == DONT) {
        if (left < 3)
            return 0;
        handleNegotiation(command, at(data, pos + 2));
        return 3;
    }
    if (command == DM)
        return 2;
    if (command == SB) {
        // The shortest complete subnegotiation has an option byte between IAC SB and IAC SE.
        if (left < 4)
            return 0;
        for (int i = pos + 2; i + 1 < data.size(); ++i) {
            if (at(data, i) == IAC && at(data, i + 1) == SE) {
                // sub holds the option byte and its data, without IAC SB and IAC SE. For example,
                // IAC SB TerminalType SEND IAC SE gives a 2-byte sub and consumes 6 bytes.
                const QByteArray sub = data.mid(pos + 2, i - (pos + 2));
                const unsigned char option = at(sub, 0);
                if (option == TerminalType)
                    handleTerminalType(sub);
                else if (option == Authentication)
                    handleAuthentication(sub);
                else if (option != NAWS)
                    qWarning("QtTelnetPrivate::parseIAC: unknown suboption %d", int(option));
                return sub.size() + 4;
            }
        }
        // No IAC SE yet: wait for more data.
        return 0;
    }
    // GA, NOP and the other two-byte commands carry nothing for a line
    // console; consuming them keeps the stream moving.
    return 2;
}

// The options this side agrees to, in either direction. NAWS is accepted only while a window size
// is valid.
bool QtTelnetPrivate::acceptsOption(unsigned char option) const
{
    switch (option) {
    case SuppressGoAhead:
    case Status:
    case Logout:
    case TerminalType:
    case Linemode:
    case Authentication:
        return true;
    case NAWS:
        return q->isValidWindowSize();
    default:
        return false;
    }
}

void QtTelnetPrivate::handleNegotiation(unsigned char verb, unsigned char option)
{
    // The peer refusing LOGOUT, as in reply to logout()'s DO LOGOUT, ends the session here.
    if (verb == WONT && option == Logout) {
        q->close();
        return;
    }
    if (verb == DONT && option == Authentication) {
        // With no patterns to watch, the peer declining authentication counts as a completed
        // login.
        if (loginPattern.isEmpty() && passwordPattern.isEmpty())
            emit q->loggedIn();
        nullAuthentication = true;
    }
    bool reply = true;
    // A DO for an option already enabled, or a DONT for one already disabled, gets no reply; this
    // follows telnet's rule against answering a mode the peer already knows and breaks negotiation
    // loops.
    if (verb == DO && peerModes[option])
        reply = false;
    if (verb == DONT && !peerModes[option])
        reply = false;
    if (reply) {
        unsigned char answer;
        switch (verb) {
        case WILL: answer = acceptsOption(option) ? DO : DONT; break;
        case DO: answer = acceptsOption(option) ? WILL : WONT; break;
        case DONT: answer = WONT; break;
        // Reached for WONT, which is acknowledged with DONT.
        default: answer = DONT; break;
        }
        writeCommand(bytes({IAC, answer, option}));
    }
    if (verb == DO || verb == DONT) {
        // Only DO and DONT change peerModes. A DO for NAWS is followed at once by the current
        // size.
        peerModes[option] = (verb == DO);
        if (option == NAWS && verb == DO)
            sendNaws();
    }
}

void QtTelnetPrivate::handleTerminalType(const QByteArray &sub)
{
    if (sub.size() < 2 || at(sub, 1) != SEND)
        return;
    // The IS header has four bytes and the IAC SE two, so writeCommand sends both without tracking
    // them as pending negotiations.
    writeCommand(bytes({IAC, SB, TerminalType, IS}));
    writeRaw(QByteArrayLiteral("UNKNOWN"));
    writeCommand(bytes({IAC, SE}));
}

void QtTelnetPrivate::handleAuthentication(const QByteArray &sub)
{
    if (!authenticator) {
        if (sub.size() < 2 || at(sub, 1) != SEND)
            return;
        // The SEND data lists authentication types as (type, modifier) pairs, hence the step of 2;
        // the first type with a registered authenticator wins.
        for (int i = 2; i < sub.size(); i += 2) {
            const int type = static_cast<signed char>(sub.at(i));
            QtTelnetAuth *found = authenticatorsByType.value(type, nullptr);
            if (found) {
                // Removed from the map, the authenticator is owned by the authenticator field
                // alone, so it is deleted once, by resetSession or the destructor.
                authenticatorsByType.remove(type);
                authenticator = found;
                emit q->loginRequired();
                break;
            }
        }
        if (!authenticator) {
            // No offered type matches, so the null authenticator answers and the text patterns
            // drive the login.
            authenticator = new QtTelnetAuthNull;
            nullAuthentication = true;
            if (loginPattern.isEmpty() && passwordPattern.isEmpty())
                promptsSettled = true;
        }
    }
    const QByteArray reply = authenticator->respond(sub);
    if (!reply.isEmpty())
        writeCommand(reply);
    if (authenticator->status() == QtTelnetAuth::AuthFailed) {
        emit q->loginFailed();
    } else if (authenticator->status() == QtTelnetAuth::AuthSucceeded) {
        if (loginPattern.isEmpty() && passwordPattern.isEmpty())
            emit q->loggedIn();
        if (!nullAuthentication)
            promptsSettled = true;
    }
}

// Returns the bytes consumed, including a terminating NUL and both bytes of each IAC IAC; an IAC
// before another command is left for parseIAC.
int QtTelnetPrivate::parseText(const QByteArray &data, int pos)
{
    // The segment ends at NUL (dropped) or at a telnet command, so that
    // negotiation after text in the same read is still answered. IAC IAC
    // stands for a data byte 255.
    QByteArray segment;
    int i = pos;
    while (i < data.size()) {
        const unsigned char c = at(data, i);
        if (c == 0) {
            ++i;
            break;
        }
        if (c == IAC) {
            if (i + 1 < data.size() && at(data, i + 1) == IAC) {
                segment.append(char(0xff));
                i += 2;
                continue;
            }
            break;
        }
        segment.append(char(c));
        ++i;
    }
    // The decoder holds the bytes of an incomplete character until the next segment.
    handleText(decoder->toUnicode(segment));
    return i - pos;
}

void QtTelnetPrivate::handleText(const QString &received)
{
    QString text = received;
    // Prompt handling applies only under null authentication and stops once the prompt pattern has
    // matched, or once no patterns were set.
    if (!promptsSettled && nullAuthentication) {
        if (!promptPattern.isEmpty() && promptPattern.indexIn(text) != -1) {
            emit q->loggedIn();
            promptsSettled = true;
        }
        if (!promptsSettled && !loginPattern.isEmpty() && loginPattern.indexIn(text) != -1) {
            // Shown at the first prompt, or when the same prompt returns after the answer was
            // sent, which signals a rejected login. The text is emitted here and cleared, so it is
            // not emitted twice, and loginRequired lets the caller supply new credentials.
            if (loginSent || firstPrompt) {
                emit q->message(text);
                text.clear();
                emit q->loginRequired();
                firstPrompt = false;
            }
            if (!loginSent) {
                q->sendData(loginName);
                loginSent = true;
            }
        }
        if (!promptsSettled && !passwordPattern.isEmpty() && passwordPattern.indexIn(text) != -1) {
            if (passwordSent || firstPrompt) {
                emit q->message(text);
                text.clear();
                emit q->loginRequired();
                firstPrompt = false;
            }
            if (!passwordSent) {
                q->sendData(loginPassword);
                passwordSent = true;
                // The password is sent once and then overwritten with spaces before the string is
                // cleared.
                loginPassword.fill(QLatin1Char(' '));
                loginPassword.clear();
            }
        }
    }
    if (!text.isEmpty())
        emit q->message(text);
}

// The NAWS subnegotiation carries width and height as 16-bit big-endian values; for example, 80 by
// 24 becomes 0x00 0x50 0x00 0x18.
void QtTelnetPrivate::sendNaws()
{
    if (!nawsOn() || !windowSize.isValid())
        return;
    const int w = windowSize.width();
    const int h = windowSize.height();
    QByteArray out = bytes({IAC, SB, NAWS});
    out.append(char((w >> 8) & 0xff)).append(char(w & 0xff));
    out.append(char((h >> 8) & 0xff)).append(char(h & 0xff));
    out.append(char(IAC)).append(char(SE));
    writeCommand(out);
}

QtTelnet::QtTelnet(QObject *parent)
    : QObject(parent)
    , d(new QtTelnetPrivate(this))
{
}

QtTelnet::~QtTelnet() = default;

void QtTelnet::connectToHost(const QString &host, quint16 port)
{
    // A second connect while connected is ignored; the socket's connected signal starts the
    // session.
    if (d->connected || !d->socket)
        return;
    d->socket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
}

bool QtTelnet::isConnected() const
{
    return d->connected;
}

void QtTelnet::login(const QString &user, const QString &password)
{
    // The flags are reset so the next login and password prompts send these new credentials.
    d->loginSent = false;
    d->passwordSent = false;
    d->loginName = user;
    d->loginPassword = password;
}

QTcpSocket *QtTelnet::socket() const
{
    return d->socket;
}

void QtTelnet::setSocket(QTcpSocket *socket)
{
    d->setSocket(socket);
}

void QtTelnet::setWindowSize(const QSize &size)
{
    setWindowSize(size.width(), size.height());
}

void QtTelnet::setWindowSize(int width, int height)
{
    const bool wasValid = isValidWindowSize();
    d->windowSize = QSize(width, height);
    const bool valid = isValidWindowSize();
    // Going from valid to valid resends the size, going from invalid to valid offers NAWS, and
    // going from valid to invalid withdraws it.
    if (wasValid && valid)
        d->sendNaws();
    else if (valid)
        d->writeCommand(bytes({IAC, WILL, NAWS}));
    else if (wasValid)
        d->writeCommand(bytes({IAC, WONT, NAWS}));
}

QSize QtTelnet::windowSize() const
{
    // A size counts only while the peer has enabled NAWS; otherwise an invalid QSize is returned.
    return d->nawsOn() ? d->windowSize : QSize();
}

bool QtTelnet::isValidWindowSize() const
{
    return windowSize().isValid();
}

void QtTelnet::setLoginPattern(const QRegExp &pattern)
{
    d->loginPattern = pattern;
}

void QtTelnet::setPasswordPattern(const QRegExp &pattern)
{
    d->passwordPattern = pattern;
}

void QtTelnet::setPromptPattern(const QRegExp &pattern)
{
    d->promptPattern = pattern;
}

void QtTelnet::close()
{
    if (!d->connected)
        return;
    delete d->exceptionNotifier;
    d->exceptionNotifier = nullptr;
    // connected is cleared first so that socketConnectionClosed, called when the socket closes,
    // does not emit loggedOut a second time.
    d->connected = false;
    d->socket->close();
    emit loggedOut();
}

void QtTelnet::logout()
{
    d->writeCommand(bytes({IAC, DO, Logout}));
    if (d->connected)
        d->socket->flush();
}

void QtTelnet::sendControl(QtTelnet::Control ctrl)
{
    // Indexed by the Control value in this order; values outside 0 to 9 are ignored.
    static const unsigned char codes[] = {GA, IP, AYT, AO, EC, EL, BRK, EndOfFileCommand, SUSP, ABORT};
    const int index = int(ctrl);
    if (index < 0 || index > 9)
        return;
    d->writeCommand(bytes({IAC, codes[index]}));
    // Interrupt, Are You There and Abort Output are followed by a Synch, so the peer can skip data
    // it has not yet read.
    if (ctrl == InterruptProcess || ctrl == AreYouThere || ctrl == AbortOutput)
        sendSync();
    else if (d->connected)
        d->socket->flush();
}

void QtTelnet::sendData(const QString &data)
{
    if (!d->connected)
        return;
    d->socket->write(telnetCodec()->fromUnicode(data));
    // Written now, not when the event loop next runs, so that paced sends
    // reach the console paced.
    d->socket->flush();
}

void QtTelnet::sendSync()
{
    if (!d->connected)
        return;
    // The pending data is written before the DM, so the urgent mark follows it in the stream.
    // MSG_NOSIGNAL keeps a closed connection from raising SIGPIPE.
    d->socket->flush();
    const char dm = char(DM);
    const qintptr fd = d->socket->socketDescriptor();
    if (fd >= 0 && ::send(int(fd), &dm, 1, MSG_OOB | MSG_NOSIGNAL) != 1)
        qWarning("QtTelnet::sendSync: the urgent byte could not be sent");
}

#include "qttelnet.moc"
