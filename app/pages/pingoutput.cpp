#include "app/pages/pingoutput.h"

#include <QRegularExpression>

namespace PingOutput {

QString program()
{
    return QStringLiteral("ping");
}

QStringList probeArguments(const QString &address)
{
#ifdef Q_OS_WIN
    return {address, QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("-i"),
            QStringLiteral("2")};
#else
    // iputils: -c count, -t time to live, -W seconds to wait for the answer.
    return {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-t"), QStringLiteral("2"),
            QStringLiteral("-W"), QStringLiteral("2"), address};
#endif
}

QStringList runArguments(const QString &address)
{
#ifdef Q_OS_WIN
    return {address};
#else
    // Without a count the Linux ping never ends (and never prints its
    // statistics); four requests as on Windows. -O reports a request left
    // unanswered when the next one goes out (otherwise a host that does not
    // answer shows nothing until the end); -W 4 waits at most 4 s for the
    // last answer, as Windows does, instead of 10 s.
    return {QStringLiteral("-O"), QStringLiteral("-W"), QStringLiteral("4"), QStringLiteral("-c"),
            QStringLiteral("4"), address};
#endif
}

int lossPercent(const QString &output)
{
    const int percent = output.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return -1;
    int start = percent;
    while (start > 0 && output.at(start - 1).isDigit()
           && output.at(start - 1).unicode() < 128)
        --start;
    const QString digits = output.mid(start, percent - start);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const int value = digits.toInt(&ok, 10);
    return ok ? value : 0;
}

Verdict judge(const QString &output, const QString &unreachablePhrase)
{
    const int loss = lossPercent(output);
    if (loss < 0)
        return Verdict::None;
    if (!unreachablePhrase.isEmpty() && output.contains(unreachablePhrase, Qt::CaseInsensitive))
        return Verdict::Failed;
    return loss == 100 ? Verdict::Failed : Verdict::Success;
}

namespace {

// Lines longer than this are passed on as they are, unfinished or not: the
// program's output is bounded in what it keeps.
constexpr int kMaxLine = 4096;
// More requests than this in one statistics line are not filled in.
constexpr int kMaxFilled = 64;

int captured(const QRegularExpression &pattern, const QString &line)
{
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return -1;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    return ok ? value : -1;
}

} // namespace

int unansweredSequence(const QString &line)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(?:\\[[0-9.]+\\] )?no answer yet for icmp_seq=([0-9]{1,9})\\s*$"));
    return captured(pattern, line);
}

int answeredSequence(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("\\bicmp_seq=([0-9]{1,9})\\b"));
    if (unansweredSequence(line) >= 0)
        return -1;
    return captured(pattern, line);
}

bool isStatisticsHeader(const QString &line)
{
    return line.startsWith(QLatin1String("--- ")) && line.endsWith(QLatin1String(" ping statistics ---"));
}

int transmittedCount(const QString &line)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,9}) packets transmitted"));
    return captured(pattern, line);
}

Transcript::Transcript(const QString &timeoutLine)
    : m_timeoutLine(timeoutLine)
{
}

QByteArray Transcript::add(const QByteArray &bytes)
{
    m_pending += bytes;
    QByteArray out;
    int start = 0;
    for (;;) {
        const int end = m_pending.indexOf('\n', start);
        if (end < 0)
            break;
        out += takeLine(m_pending.mid(start, end + 1 - start));
        start = end + 1;
    }
    m_pending.remove(0, start);
    if (m_pending.size() > kMaxLine) {
        out += takeLine(m_pending);
        m_pending.clear();
    }
    return out;
}

QByteArray Transcript::finish()
{
    QByteArray out;
    if (!m_pending.isEmpty())
        out += takeLine(m_pending);
    m_pending.clear();
    out += m_held;
    m_held.clear();
    m_heldHeader = false;
    return out;
}

QByteArray Transcript::timeoutLine(int sequence) const
{
    return m_timeoutLine.arg(sequence).toLocal8Bit() + '\n';
}

QByteArray Transcript::missingUpTo(int transmitted)
{
    QByteArray out;
    for (int sequence = 1; sequence <= transmitted && sequence <= kMaxFilled; ++sequence) {
        if (!m_accounted.contains(sequence)) {
            m_accounted.insert(sequence);
            out += timeoutLine(sequence);
        }
    }
    return out;
}

QByteArray Transcript::takeLine(const QByteArray &line)
{
    const QString text = QString::fromLocal8Bit(line).trimmed();

    // Blank lines and the statistics header wait for the next line: when it
    // is the count, the requests ping gave up on without a report come
    // first, where they happened.
    if ((text.isEmpty() || isStatisticsHeader(text)) && m_held.size() < kMaxLine) {
        m_held += line;
        m_heldHeader = m_heldHeader || isStatisticsHeader(text);
        return QByteArray();
    }
    QByteArray out;
    if (m_heldHeader) {
        const int transmitted = transmittedCount(text);
        if (transmitted > 0)
            out += missingUpTo(transmitted);
    }
    out += m_held;
    m_held.clear();
    m_heldHeader = false;

    const int unanswered = unansweredSequence(text);
    if (unanswered >= 0) {
        if (unanswered <= kMaxFilled)
            m_accounted.insert(unanswered);
        return out + timeoutLine(unanswered);
    }
    const int answered = answeredSequence(text);
    if (answered >= 0 && answered <= kMaxFilled)
        m_accounted.insert(answered);
    return out + line;
}

} // namespace PingOutput
