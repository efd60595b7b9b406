#pragma once

#include <string>

#include <signal.h>

// Writes a crash report when the process hits an access violation.
//
// On Windows this would be a minidump; here the handler takes SIGSEGV and
// SIGBUS on an alternate stack and writes a text report (signal, code, fault
// address, thread, backtrace and the memory map) to base + ".dmp". Every crash
// overwrites the previous report; the file is readable by its owner only.
// After writing, the previous signal disposition is restored so the process
// still dies the way it would have without the handler. Other signals
// (SIGFPE, SIGABRT, ...) are left alone.
class CrashDumpHandler
{
public:
    static CrashDumpHandler *instance();

    // Stores the dump type and the report path (base + ".dmp") and installs
    // the signal handler. Returns false when the handler could not be
    // installed or the path is too long. Calling it again replaces the path.
    bool install(const std::wstring &base, int dumpType);

    // The report path as given to install (UTF-8), empty before install.
    static std::string dumpPath();
    static int dumpType();

    // The signal handler itself (async-signal-safe).
    static void onException(int signalNumber, siginfo_t *info, void *context);

private:
    CrashDumpHandler() = default;
};

// Gives the calling thread an alternate signal stack of its own, so that a
// stack overflow on that thread still runs the crash handler and writes the
// report. Every thread the program starts calls it once at its start (further
// calls do nothing); the stack is released when the thread ends. Returns
// false when no stack could be set up. Async-signal-unsafe: call it from the
// thread's normal code, not from a handler.
bool installThreadCrashStack();
