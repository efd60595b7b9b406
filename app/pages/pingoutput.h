#pragma once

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

} // namespace PingOutput
