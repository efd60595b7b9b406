/*
 * Runs a loopback TCP server that plays a telnet console for tests. Each new connection replaces
 * the previous client, clears every per-connection record and is sent the greeting. Outgoing
 * pieces wait in m_outbox, and pump() writes one piece per timer tick, kPieceGapMs apart, so the
 * client reads each piece on its own. Incoming bytes are split by parseReceived() into telnet
 * commands and data. Each complete CRLF line is timestamped, answered by handleLine() when it is a
 * login, and emitted; the waitFor helpers run the event loop until these records reach a count.
 */
#include "tests/macro/fakeconsole.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QtTest>

namespace {
const unsigned char IAC = 255, SB = 250;
// Pieces far enough apart that each is its own read at the client.
const int kPieceGapMs = 30;
} // namespace

FakeConsole::FakeConsole(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &FakeConsole::onNewConnection);
    // The default greeting is two pieces, the negotiation and then the banner, so a client reads
    // the negotiation by itself before any text.
    m_greeting = {defaultNegotiation(), QByteArray("\x1b[1;32mWelcome to the console\x1b[0m\r\nPlease login !\r\n")};
}

bool FakeConsole::listen()
{
    // Port 0 lets the system pick a free port, which port() reports afterwards.
    return m_server.listen(QHostAddress::LocalHost, 0);
}

QByteArray FakeConsole::defaultNegotiation()
{
    const char bytes[] = {char(255), char(253), 24, char(255), char(251), 1,
                          char(255), char(250), 24, 1, char(255), char(240),
                          char(255), char(253), 31};
    return QByteArray(bytes, sizeof bytes);
}

void FakeConsole::setAccount(const QByteArray &user, const QByteArray &password)
{
    m_user = user;
    m_password = password;
}

// Offsets are absolute positions in data and are expected in ascending order: 10 bytes with
// offsets {3, 7} give pieces of 3, 4 and 3 bytes, and an empty offset list gives data as one
// piece.
QList<QByteArray> FakeConsole::split(const QByteArray &data, const QList<int> &offsets)
{
    QList<QByteArray> pieces;
    int from = 0;
    for (int offset : offsets) {
        pieces.append(data.mid(from, offset - from));
        from = offset;
    }
    pieces.append(data.mid(from));
    return pieces;
}

void FakeConsole::onNewConnection()
{
    // Drains every pending connection; the last one accepted becomes the client, and any earlier
    // client is aborted.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        if (m_client) {
            m_client->abort();
            m_client->deleteLater();
        }
        m_client = socket;
        ++m_connections;
        // Every record is per connection, so a reconnect starts them empty and restarts the line
        // clock at zero.
        m_received.clear();
        m_pending.clear();
        m_data.clear();
        m_commands.clear();
        m_lines.clear();
        m_outbox.clear();
        m_clock.start();
        connect(socket, &QTcpSocket::readyRead, this, &FakeConsole::onReadyRead);
        send(m_greeting);
    }
}

void FakeConsole::send(const QList<QByteArray> &pieces)
{
    m_outbox += pieces;
    // Appending while a pump chain runs only lengthens its queue; starting a second chain would
    // halve the gap between pieces.
    if (!m_pumping)
        pump();
}

void FakeConsole::pump()
{
    // The chain stops when the queue is empty or the client is gone, and clearing m_pumping lets
    // the next send() start it again.
    if (m_outbox.isEmpty() || !m_client) {
        m_pumping = false;
        return;
    }
    m_pumping = true;
    m_client->write(m_outbox.takeFirst());
    m_client->flush();
    // Each piece gets its own tick, so with three pieces the last goes out about 60 ms after the
    // first.
    QTimer::singleShot(kPieceGapMs, this, &FakeConsole::pump);
}

void FakeConsole::disconnectClient()
{
    // Clearing first keeps queued pieces from being written to a leaving client; the running chain
    // then finds the queue empty and stops.
    m_outbox.clear();
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeConsole::onReadyRead()
{
    const QByteArray bytes = m_client->readAll();
    m_received += bytes;
    // m_received keeps the raw stream, while m_pending holds only bytes not yet parsed.
    m_pending += bytes;
    parseReceived();
}

void FakeConsole::parseReceived()
{
    // Telnet commands go to m_commands, everything else is line data.
    int i = 0;
    while (i < m_pending.size()) {
        const unsigned char c = static_cast<unsigned char>(m_pending.at(i));
        if (c != IAC) {
            m_data.append(char(c));
            ++i;
            continue;
        }
        // A lone IAC at the end of the buffer waits for more bytes; breaking leaves it in
        // m_pending.
        if (i + 1 >= m_pending.size())
            break;
        const unsigned char cmd = static_cast<unsigned char>(m_pending.at(i + 1));
        // Commands from 251 up carry one option byte, three bytes in all, and wait whole until the
        // option byte has arrived.
        if (cmd >= 251) {
            if (i + 2 >= m_pending.size())
                break;
            m_commands += m_pending.mid(i, 3);
            i += 3;
        } else if (cmd == SB) {
            // A subnegotiation runs through the closing \xff\xf0 pair; until that pair arrives,
            // the whole block stays pending.
            const int end = m_pending.indexOf(QByteArray("\xff\xf0", 2), i + 2);
            if (end < 0)
                break;
            m_commands += m_pending.mid(i, end + 2 - i);
            i = end + 2;
        } else if (cmd == IAC) {
            m_data.append(char(IAC));
            i += 2;
        } else {
            // Any other command is taken as two bytes.
            m_commands += m_pending.mid(i, 2);
            i += 2;
        }
    }
    // Only consumed bytes are dropped, so a command split across reads completes on a later read.
    m_pending.remove(0, i);
    for (;;) {
        // Data without a trailing CRLF stays in m_data: "ab\r\ncd" yields the line "ab" and keeps
        // "cd".
        const int end = m_data.indexOf("\r\n");
        if (end < 0)
            break;
        const QByteArray line = m_data.left(end);
        m_data.remove(0, end + 2);
        // The line is recorded before the reply and the signal, so a lineReceived listener already
        // finds it in lines().
        m_lines.append({line, m_clock.elapsed()});
        handleLine(line);
        emit lineReceived(line);
    }
}

void FakeConsole::handleLine(const QByteArray &line)
{
    // Lines that do not start with "Login " are only recorded and get no answer.
    if (!line.startsWith("Login "))
        return;
    // With user op and password pw, the only accepted line is Login "op" "pw", quotes included.
    const QByteArray expected = "Login \"" + m_user + "\" \"" + m_password + "\"";
    // AlwaysNeeded answers every login this way, even one that matches.
    if (m_loginMode == AlwaysNeeded) {
        send({QByteArray("\x1b[31mLOGIN NEEDED\x1b[0m\r\n")});
        return;
    }
    if (m_loginMode == Refuse || line != expected) {
        send({QByteArray("Error : Login failed\r\n")});
        return;
    }
    const QByteArray reply = "\x1b[0mLogged in as User " + m_user + "\r\n[Channel]>";
    // With m_replySplit 5, the reply goes out as its first 5 bytes and then the rest, in two
    // separate reads.
    send(m_replySplit > 0 ? split(reply, {m_replySplit}) : QList<QByteArray>{reply});
}

QList<QByteArray> FakeConsole::lineTexts() const
{
    QList<QByteArray> texts;
    for (const Line &line : m_lines)
        texts.append(line.text);
    return texts;
}

bool FakeConsole::waitForLines(int count, int timeoutMs)
{
    // qWaitFor keeps processing events while it polls, and returns false if the count is not
    // reached before the timeout.
    return QTest::qWaitFor([&] { return m_lines.size() >= count; }, timeoutMs);
}

bool FakeConsole::waitForCommandBytes(int count, int timeoutMs)
{
    // Counts raw bytes of m_commands, not whole commands.
    return QTest::qWaitFor([&] { return m_commands.size() >= count; }, timeoutMs);
}

bool FakeConsole::waitForConnections(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_connections >= count; }, timeoutMs);
}

// It always returns true; it only gives the event loop ms milliseconds to deliver queued pieces
// and replies.
bool FakeConsole::waitForIdle(int ms)
{
    // Lets pending pieces and replies travel.
    QTest::qWait(ms);
    return true;
}
