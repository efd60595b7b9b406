/*
 * Implements the console login conversation and the timed line sender, both writing through the
 * shared LuTelnetManager. The login object stays idle until start(). Each console message then
 * goes through onMessage, which strips carriage returns and escape codes, joins the message to the
 * carried tail and acts on the highest-ranked marker found, ending with stop() and one of
 * succeeded or failed. The send queue copies its lines, sends one per single-shot timer tick and
 * ends through finish(), which emits finished once per run.
 */
#include "macro/core/luconsolesession.h"

#include "macro/core/lutelnetmanager.h"

#include <QRegularExpression>

#include <climits>
#include <cmath>

namespace {
const QString kPleaseLogin = QStringLiteral("Please login");
const QString kLoginNeeded = QStringLiteral("LOGIN NEEDED");
const QString kLoginError = QStringLiteral("Error : Login");
const QString kLoggedIn = QStringLiteral("Logged in as User");
// The text kept between messages: enough for the longest marker less one.
const int kCarry = 16;
} // namespace

LuConsoleLogin::LuConsoleLogin(LuTelnetManager *telnet, QObject *parent)
    : QObject(parent)
    , m_telnet(telnet)
{
}

bool LuConsoleLogin::credentialsAcceptable(const QString &user, const QString &password, QString *why)
{
    for (const QString &field : {user, password}) {
        for (const QChar c : field) {
            // Rejects the double quote, every code below 0x20 (so CR, LF and tab) and DEL; any
            // other character, non-ASCII included, passes.
            if (c == QLatin1Char('"') || c.unicode() < 0x20 || c.unicode() == 0x7f) {
                if (why)
                    *why = QStringLiteral("user name and password may not hold quotes or control characters");
                return false;
            }
        }
    }
    return true;
}

QString LuConsoleLogin::loginLine(const QString &user, const QString &password)
{
    return QStringLiteral("Login \"%1\" \"%2\"\r\n").arg(user, password);
}

QString LuConsoleLogin::cleanMessage(const QString &message)
{
    // Matches CSI sequences such as ESC[0;32m or ESC[2K; being static, the pattern is compiled
    // once for all calls.
    static const QRegularExpression csi(QStringLiteral("\\x1b\\[[0-9;]*[A-Za-z]"));
    QString text = message;
    text.remove(QLatin1Char('\r'));
    text.remove(csi);
    return text;
}

void LuConsoleLogin::start(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
    m_carry.clear();
    m_retries = kRetries;
    m_promptAnswers = 0;
    m_active = true;
}

void LuConsoleLogin::stop()
{
    m_active = false;
    m_carry.clear();
    m_password.fill(QLatin1Char(' '));
    m_password.clear();
}

void LuConsoleLogin::sendLogin()
{
    m_telnet->sendData(loginLine(m_user, m_password));
    emit loginLineSent();
}

void LuConsoleLogin::onMessage(const QString &message)
{
    if (!m_active)
        return;
    // The carried tail goes first, so a marker cut between two reads, such as "Please lo" followed
    // by "gin", is whole in text.
    const QString text = m_carry + cleanMessage(message);
    // One marker decides per message, by rank and not by place: a request for
    // a login outranks everything, so a "Logged in as User" that comes with
    // one (an earlier session's, or anyone's) never counts as this login.
    const QString *marker = nullptr;
    for (const QString *m : {&kPleaseLogin, &kLoginNeeded, &kLoginError, &kLoggedIn}) {
        if (text.contains(*m)) {
            marker = m;
            break;
        }
    }
    if (!marker) {
        // The tail may hold the start of a marker the next read completes.
        m_carry = text.right(kCarry);
        return;
    }
    m_carry.clear();
    if (marker == &kPleaseLogin) {
        // The counter rises on each prompt: the first three prompts are answered, and the fourth
        // ends the attempt with "prompts".
        if (++m_promptAnswers > kMaxPromptAnswers) {
            stop();
            emit failed(QStringLiteral("prompts"));
            return;
        }
        sendLogin();
    } else if (marker == &kLoginNeeded) {
        m_telnet->setLoggedIn(false);
        // The test is made before the decrement. With kRetries at 2, the first two LOGIN NEEDED
        // messages are answered (retries goes from 2 to 1 to 0), and the third makes it -1 and
        // fails.
        const bool resend = m_retries > 0;
        --m_retries;
        if (resend) {
            sendLogin();
        } else {
            stop();
            emit failed(QStringLiteral("retries"));
        }
    } else if (marker == &kLoginError) {
        // Resetting before stop leaves retries() reporting the full count after a refused login.
        m_retries = kRetries;
        stop();
        emit failed(QStringLiteral("failed"));
    } else {
        // The flag is set before anyone is told, so a request for a new
        // login handled meanwhile is not overwritten.
        m_telnet->setLoggedIn(true);
        stop();
        emit succeeded();
    }
}

LuConsoleSendQueue::LuConsoleSendQueue(LuTelnetManager *telnet, QObject *parent)
    : QObject(parent)
    , m_telnet(telnet)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LuConsoleSendQueue::sendNext);
}

int LuConsoleSendQueue::waitMs(double delaySeconds)
{
    // Examples: 1.5 s gives 1500, 0.0015 s gives 1 (truncated), and -1, 0 or NaN give 0; 3e6 s
    // gives INT_MAX.
    if (!std::isfinite(delaySeconds) || delaySeconds <= 0.0)
        return 0;
    const double ms = delaySeconds * 1000.0;
    return ms >= double(INT_MAX) ? INT_MAX : int(ms);
}

bool LuConsoleSendQueue::start(const QList<QPair<QString, int>> &lines)
{
    if (isRunning())
        return false;
    m_lines = lines;
    m_index = 0;
    // An empty list finishes at once, so finished(true) is emitted before start returns.
    if (m_lines.isEmpty()) {
        finish(true);
        return true;
    }
    // A non-empty list sends even its first line through the timer, so start returns before
    // anything is sent or signalled.
    m_timer.start(0);
    return true;
}

void LuConsoleSendQueue::cancel()
{
    if (isRunning())
        finish(false);
}

void LuConsoleSendQueue::finish(bool completed)
{
    m_timer.stop();
    m_index = -1;
    m_lines.clear();
    emit finished(completed);
}

void LuConsoleSendQueue::sendNext()
{
    if (!isRunning())
        return;
    if (!m_telnet->isConnected()) {
        finish(false);
        return;
    }
    // The text is copied, not referenced: a lineSent receiver may cancel, which clears m_lines
    // while the signal still passes the text on.
    const QString text = m_lines.at(m_index).first;
    m_telnet->sendData(text + QStringLiteral("\r\n"));
    const int sent = m_index++;
    emit lineSent(sent, text);
    // A receiver of lineSent may have cancelled, and finish has then already run.
    if (!isRunning())
        return;
    if (m_index >= m_lines.size()) {
        finish(true);
        return;
    }
    // The wait is the next line's own, raised to at least kMinSpacingMs: a line with wait 0 goes
    // 10 ms after the one before.
    m_timer.start(qMax(kMinSpacingMs, m_lines.at(m_index).second));
}
