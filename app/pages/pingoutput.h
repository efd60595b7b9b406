#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

// The ping program's command lines and the reading of its output.
//
// "ping" is started from the search path with an argument list (never one
// command string). The probe sends one echo request with a time to live of
// 2 and is only waited for; the shown run is read and judged.
namespace PingOutput {

enum class Verdict {
    None,    // no statistics in the output: nothing to report
    Success, // some echo request was answered
    Failed,  // all requests lost, or the destination was unreachable
};

QString program();
QStringList probeArguments(const QString &address);
QStringList runArguments(const QString &address);

// The loss figure: the run of digits right before the first "%" of the
// text, 0 when there are none; -1 when the text has no "%" at all.
int lossPercent(const QString &output);

// Judges the whole output of one run. unreachablePhrase is matched without
// regard to case (Windows writes "Destination host unreachable", Linux
// "Destination Host Unreachable").
Verdict judge(const QString &output, const QString &unreachablePhrase);

// The sequence number of iputils' report of an unanswered request ("no
// answer yet for icmp_seq=N", written with -O when the next request goes
// out); -1 for any other line.
int unansweredSequence(const QString &line);

// The sequence number a reply or error line of iputils is about
// ("... icmp_seq=N ..."); -1 when the line names none.
int answeredSequence(const QString &line);

// The "--- <host> ping statistics ---" line of iputils.
bool isStatisticsHeader(const QString &line);

// The request count of the statistics ("N packets transmitted, ..."); -1
// for any other line.
int transmittedCount(const QString &line);

// Passes the ping program's output on in whole lines, with each unanswered
// request shown as the page's timeout line: the ones ping reports as they
// happen, and, before the statistics, the ones it gave up on without a
// report (the last request). Other lines pass unchanged. Works on the raw
// bytes so a character split between two reads is never decoded in halves.
class Transcript
{
public:
    // timeoutLine: the shown line, "%1" standing for the sequence number.
    explicit Transcript(const QString &timeoutLine);

    // The complete lines of everything added so far that were not given yet.
    QByteArray add(const QByteArray &bytes);
    // The rest at the end of the output.
    QByteArray finish();

private:
    QByteArray takeLine(const QByteArray &line);
    QByteArray timeoutLine(int sequence) const;
    QByteArray missingUpTo(int transmitted);

    QString m_timeoutLine;
    QByteArray m_pending;        // an unfinished last line
    QByteArray m_held;           // blank lines and the statistics header
    bool m_heldHeader = false;   // m_held holds the statistics header
    QSet<int> m_accounted;       // answered, failed or reported requests
};

} // namespace PingOutput
