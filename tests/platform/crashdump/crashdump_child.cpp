// Helper program for the crash report test: installs the handler for the
// base given as the first argument, then does what the second one says.

#include "platform/crashdump/crashdump.h"
#include "tests/support/crashchild.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void nullWrite()
{
    volatile int *volatile target = nullptr;
    *target = 42;
}

void busError()
{
    // Reading a mapped page past the end of its file raises SIGBUS.
    char name[] = "/tmp/lumaret-bus-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::exit(3);
    unlink(name);
    if (ftruncate(fd, 4096) != 0)
        std::exit(3);
    auto *page = static_cast<volatile char *>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED)
        std::exit(3);
    if (ftruncate(fd, 0) != 0)
        std::exit(3);
    volatile char c = page[0];
    (void)c;
}

void divideByZero()
{
    volatile int zero = 0;
    volatile int result = 1 / zero;
    (void)result;
    raise(SIGFPE); // where integer division does not trap
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    CrashChild::noCoreFiles();

    const std::string action = argv[2];
    if (action.rfind("noinstall-", 0) != 0) {
        if (!CrashChild::installHandler(argv[1]))
            return 4;
        if (CrashDumpHandler::instance() != CrashDumpHandler::instance())
            return 5;
    }

    if (action == "paths") {
        std::printf("%s\n%d\n", CrashDumpHandler::dumpPath().c_str(), CrashDumpHandler::dumpType());
        return 0;
    }
    if (action == "segv" || action == "noinstall-segv")
        nullWrite();
    else if (action == "thread-segv")
        std::thread(nullWrite).join();
    else if (action == "bus")
        busError();
    else if (action == "kill-segv")
        kill(getpid(), SIGSEGV);
    else if (action == "fpe")
        divideByZero();
    else if (action == "abort")
        std::abort();
    else if (action == "term")
        kill(getpid(), SIGTERM);
    else if (action == "none")
        return 0;
    else
        return 2;
    sleep(2); // a signal sent by kill() arrives before this ends
    return 0;
}
