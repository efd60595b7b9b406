#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// A lighting console on 127.0.0.1 for the telnet tests: it sends its
// negotiation and greeting, speaks the console's login conversation, can
// split what it sends at chosen byte offsets (each piece arrives as a read of
// its own), and records every byte and line it receives.
class FakeConsole : public QObject
{
    Q_OBJECT
public:
    enum LoginMode { Accept, Refuse, AlwaysNeeded };

    struct Line
    {
        QByteArray text; // without "\r\n"
        qint64 atMs;     // since the connection
    };

    explicit FakeConsole(QObject *parent = nullptr);
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Negotiation the console sends first: IAC DO TTYPE, IAC WILL ECHO,
    // IAC SB TTYPE SEND IAC SE, IAC DO NAWS.
    static QByteArray defaultNegotiation();
    // Sent on every new connection, one piece per read.
    void setGreeting(const QList<QByteArray> &pieces) { m_greeting = pieces; }
    void setAccount(const QByteArray &user, const QByteArray &password);
    void setLoginMode(LoginMode mode) { m_loginMode = mode; }
    // Offset inside the success reply at which it is split (0: not split).
    void setReplySplit(int offset) { m_replySplit = offset; }

    // To the current client, one piece per read.
    void send(const QList<QByteArray> &pieces);
    static QList<QByteArray> split(const QByteArray &data, const QList<int> &offsets);
    void disconnectClient();

    int connections() const { return m_connections; }
    QByteArray received() const { return m_received; }        // this connection, raw
    QByteArray commands() const { return m_commands; }         // telnet commands of this connection
    QList<Line> lines() const { return m_lines; }              // data lines of this connection
    QList<QByteArray> lineTexts() const;
    bool clientConnected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }

    bool waitForLines(int count, int timeoutMs = 5000);
    bool waitForCommandBytes(int count, int timeoutMs = 5000);
    bool waitForConnections(int count, int timeoutMs = 5000);
    bool waitForIdle(int ms);

signals:
    void lineReceived(const QByteArray &line);

private:
    void onNewConnection();
    void onReadyRead();
    void parseReceived();
    void handleLine(const QByteArray &line);
    void pump();

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QList<QByteArray> m_greeting;
    QList<QByteArray> m_outbox;
    bool m_pumping = false;
    QByteArray m_user = "op";
    QByteArray m_password;
    LoginMode m_loginMode = Accept;
    int m_replySplit = 0;
    int m_connections = 0;
    QByteArray m_received;
    QByteArray m_pending;
    QByteArray m_data;
    QByteArray m_commands;
    QList<Line> m_lines;
    QElapsedTimer m_clock;
};
