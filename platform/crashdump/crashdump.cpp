#include "platform/crashdump/crashdump.h"

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Everything the handler reads is prepared by install(): no allocation and
// no locale or stdio work is done while a signal is being handled.
constexpr size_t kMaxPath = 4096;
char g_dumpPath[kMaxPath] = {0};
int g_dumpType = 0;

bool g_actionsSaved = false;
struct sigaction g_previousSegv;
struct sigaction g_previousBus;

void *g_altStack = nullptr;
constexpr size_t kAltStackSize = 128 * 1024;

CrashDumpHandler *g_instance = nullptr;

// The alternate stack of one thread: switched off and freed when the thread
// ends, before its memory could be reused by anything else.
class ThreadAltStack
{
public:
    ~ThreadAltStack()
    {
        if (!m_memory)
            return;
        stack_t disable;
        std::memset(&disable, 0, sizeof disable);
        disable.ss_flags = SS_DISABLE;
        sigaltstack(&disable, nullptr);
        std::free(m_memory);
    }

    bool install()
    {
        if (m_memory)
            return true;
        stack_t current;
        // The main thread's stack from install() is already in place.
        if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
            return true;
        void *memory = std::malloc(kAltStackSize);
        if (!memory)
            return false;
        stack_t stack;
        std::memset(&stack, 0, sizeof stack);
        stack.ss_sp = memory;
        stack.ss_size = kAltStackSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            std::free(memory);
            return false;
        }
        m_memory = memory;
        return true;
    }

private:
    void *m_memory = nullptr;
};

void writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char *text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeDecimal(int fd, long long value)
{
    char buffer[32];
    char *end = buffer + sizeof buffer;
    char *p = end;
    const bool negative = value < 0;
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative)
        *--p = '-';
    writeAll(fd, p, static_cast<size_t>(end - p));
}

void writeHex(int fd, uintptr_t value)
{
    static const char digits[] = "0123456789abcdef";
    char buffer[2 + 2 * sizeof(uintptr_t)];
    buffer[0] = '0';
    buffer[1] = 'x';
    for (size_t i = 0; i < 2 * sizeof(uintptr_t); ++i) {
        const unsigned shift = static_cast<unsigned>(4 * (2 * sizeof(uintptr_t) - 1 - i));
        buffer[2 + i] = digits[(value >> shift) & 0xf];
    }
    writeAll(fd, buffer, sizeof buffer);
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    default: return "?";
    }
}

void copyMemoryMap(int fd)
{
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) {
        writeText(fd, "(not readable)\n");
        return;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(maps, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        writeAll(fd, buffer, static_cast<size_t>(n));
    }
    ::close(maps);
}

void writeReport(int signalNumber, const siginfo_t *info)
{
    // Created (or truncated) readable by its owner only: the report can hold
    // paths and account names. fchmod also narrows an older, wider file.
    const int fd = ::open(g_dumpPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);

    writeText(fd, "LumaretAssist crash report\n");
    writeText(fd, "signal: ");
    writeDecimal(fd, signalNumber);
    writeText(fd, " (");
    writeText(fd, signalName(signalNumber));
    writeText(fd, ")\n");
    if (info) {
        writeText(fd, "code: ");
        writeDecimal(fd, info->si_code);
        writeText(fd, "\n");
        if (info->si_code <= 0) {
            writeText(fd, "sent by process: ");
            writeDecimal(fd, info->si_pid);
            writeText(fd, "\n");
        } else {
            writeText(fd, "fault address: ");
            writeHex(fd, reinterpret_cast<uintptr_t>(info->si_addr));
            writeText(fd, "\n");
        }
    }
    writeText(fd, "process: ");
    writeDecimal(fd, static_cast<long long>(::getpid()));
    writeText(fd, "\nthread: ");
    writeDecimal(fd, static_cast<long long>(::syscall(SYS_gettid)));
    writeText(fd, "\ndump type: ");
    writeDecimal(fd, g_dumpType);

    writeText(fd, "\n\nbacktrace:\n");
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);

    writeText(fd, "\nmemory map:\n");
    copyMemoryMap(fd);
    ::close(fd);
}

} // namespace

CrashDumpHandler *CrashDumpHandler::instance()
{
    if (!g_instance)
        g_instance = new CrashDumpHandler;
    return g_instance;
}

bool CrashDumpHandler::install(const std::wstring &base, int dumpType)
{
    const QByteArray path = (QString::fromStdWString(base) + QStringLiteral(".dmp")).toUtf8();
    if (base.empty() || static_cast<size_t>(path.size()) >= kMaxPath)
        return false;

    // Both are read by the handler; block the two signals while they change.
    sigset_t blocked, previousMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGSEGV);
    sigaddset(&blocked, SIGBUS);
    pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    std::memcpy(g_dumpPath, path.constData(), static_cast<size_t>(path.size()) + 1);
    g_dumpType = dumpType;
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);

    // The first backtrace() call loads the unwinder; do it now, not inside
    // the handler.
    void *frames[4];
    ::backtrace(frames, 4);

    // A stack overflow leaves no stack to run the handler on; give this
    // thread a separate one.
    if (!g_altStack) {
        g_altStack = std::malloc(kAltStackSize);
        if (g_altStack) {
            stack_t stack;
            std::memset(&stack, 0, sizeof stack);
            stack.ss_sp = g_altStack;
            stack.ss_size = kAltStackSize;
            stack.ss_flags = 0;
            if (sigaltstack(&stack, nullptr) != 0) {
                std::free(g_altStack);
                g_altStack = nullptr;
            }
        }
    }

    if (g_actionsSaved)
        return true;

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &CrashDumpHandler::onException;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGSEGV, &action, &g_previousSegv) != 0)
        return false;
    if (sigaction(SIGBUS, &action, &g_previousBus) != 0) {
        sigaction(SIGSEGV, &g_previousSegv, nullptr);
        return false;
    }
    g_actionsSaved = true;
    return true;
}

bool installThreadCrashStack()
{
    thread_local ThreadAltStack stack;
    return stack.install();
}

std::string CrashDumpHandler::dumpPath()
{
    return std::string(g_dumpPath);
}

int CrashDumpHandler::dumpType()
{
    return g_dumpType;
}

void CrashDumpHandler::onException(int signalNumber, siginfo_t *info, void *context)
{
    (void)context;
    const int savedErrno = errno;

    if (signalNumber == SIGSEGV || signalNumber == SIGBUS) {
        if (g_dumpPath[0] != '\0')
            writeReport(signalNumber, info);

        // Hand the signal back to whoever had it before (normally the default
        // action, which ends the process).
        sigaction(signalNumber, signalNumber == SIGSEGV ? &g_previousSegv : &g_previousBus,
                  nullptr);
        if (!info || info->si_code <= 0) {
            // Sent by kill/raise/sigqueue: returning would not repeat it, so
            // send it again; it is delivered once this handler returns.
            raise(signalNumber);
        }
        // A real fault repeats when the faulting instruction runs again.
    }
    errno = savedErrno;
}
