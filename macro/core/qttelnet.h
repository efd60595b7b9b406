#pragma once

#include <QAbstractSocket>
#include <QByteArray>
#include <QObject>
#include <QRegExp>
#include <QSize>
#include <QString>

class QTcpSocket;
class QtTelnetPrivate;

// Telnet protocol bytes (RFC 854 commands, RFC 1184 additions, the options
// this client negotiates).
namespace Common {
enum : unsigned char {
    // commands
    SE = 240, NOP = 241, DM = 242, BRK = 243, IP = 244, AO = 245, AYT = 246, EC = 247, EL = 248,
    GA = 249, SB = 250, WILL = 251, WONT = 252, DO = 253, DONT = 254, IAC = 255,
    EndOfFileCommand = 236, SUSP = 237, ABORT = 238,
    // options
    Echo = 1, SuppressGoAhead = 3, Status = 5, Logout = 18, TerminalType = 24, NAWS = 31,
    Linemode = 34, Authentication = 37,
    // sub-commands and the authentication type
    IS = 0, SEND = 1, AuthNull = 0
};
}

// An authenticator of the AUTHENTICATION option (RFC 2941).
class QtTelnetAuth
{
public:
    enum State { AuthPending = 0, AuthSucceeded = 1, AuthFailed = 2 };
    virtual ~QtTelnetAuth() = default;
    // Takes the received sub-negotiation (option byte first) and returns the
    // reply bytes, updating status.
    virtual QByteArray respond(const QByteArray &subnegotiation) = 0;
    int status() const { return m_status; }

protected:
    void setStatus(int status) { m_status = status; }

private:
    int m_status = AuthPending;
};

class QtTelnetAuthNull : public QtTelnetAuth
{
public:
    QByteArray respond(const QByteArray &subnegotiation) override;
};

// The client end of one telnet connection. Text is exchanged as UTF-8: the
// console's "local 8-bit" encoding of the Windows original has no Linux
// counterpart, and UTF-8 is what a Linux locale gives.
class QtTelnet : public QObject
{
    Q_OBJECT
public:
    enum Control {
        GoAhead = 0, InterruptProcess, AreYouThere, AbortOutput, EraseCharacter, EraseLine,
        Break, EndOfFile, Suspend, Abort
    };
    Q_ENUM(Control)

    // Received bytes are taken from the socket this many at a time, and the
    // socket holds at most kReadBufferBytes unread: a peer sending faster
    // than the text is handled is held back by TCP, not buffered here.
    static constexpr int kReadChunkBytes = 16 * 1024;
    static constexpr int kReadBufferBytes = 64 * 1024;

    explicit QtTelnet(QObject *parent = nullptr);
    ~QtTelnet() override;

    void connectToHost(const QString &host, quint16 port);
    bool isConnected() const;
    void login(const QString &user, const QString &password);

    QTcpSocket *socket() const;
    void setSocket(QTcpSocket *socket);

    void setWindowSize(const QSize &size);
    void setWindowSize(int width, int height);
    QSize windowSize() const;
    bool isValidWindowSize() const;

    void setLoginPattern(const QRegExp &pattern);
    void setPasswordPattern(const QRegExp &pattern);
    void setPromptPattern(const QRegExp &pattern);

signals:
    void loginRequired();
    void loginFailed();
    void loggedIn();
    void loggedOut();
    void connectionError(QAbstractSocket::SocketError error);
    void message(const QString &data);

public slots:
    void close();
    void logout();
    void sendControl(QtTelnet::Control ctrl);
    void sendData(const QString &data);
    void sendSync();

private:
    friend class QtTelnetPrivate;
    QtTelnetPrivate *d;
};
