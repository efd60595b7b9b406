#pragma once

// The start of a crash test's child program: no core files from the faults
// it is about to cause, and the crash handler installed for the report base
// given on its command line. Header-only: the child links the handler.

#include "platform/crashdump/crashdump.h"

#include <QString>

#include <sys/resource.h>

namespace CrashChild {

inline void noCoreFiles()
{
    struct rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
}

inline bool installHandler(const char *base)
{
    return CrashDumpHandler::instance()->install(QString::fromUtf8(base).toStdWString(), 2);
}

} // namespace CrashChild
