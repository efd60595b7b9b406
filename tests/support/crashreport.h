#pragma once

// Crash report tests run a child program that really faults and read the
// report it leaves behind.

#include "tests/support/sanitizer.h"

#include <QByteArray>
#include <QString>

namespace CrashReport {

struct ChildEnd
{
    bool signalled = false;
    int signal = 0;     // the signal that ended it, when signalled
    int exitCode = -1;  // when it ended normally
};

// Runs program with the report base and the action as its two arguments and
// waits for it to end.
ChildEnd runChild(const QString &program, const QString &base, const char *action);

// The report written for base (base + ".dmp"); empty when there is none.
QByteArray read(const QString &base);

} // namespace CrashReport
