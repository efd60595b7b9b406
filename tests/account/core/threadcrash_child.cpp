// Helper program for the thread crash test: installs the crash handler for
// the base given as the first argument, then overflows the stack of a worker
// thread, which does or does not set up its own signal stack first.

#include "platform/crashdump/crashdump.h"
#include "tests/support/crashchild.h"

#include <cstring>
#include <thread>

namespace {

volatile int g_stop = 0;

__attribute__((noinline)) int recurse(int depth)
{
    volatile char pad[1024];
    std::memset(const_cast<char *>(pad), depth & 0xff, sizeof pad);
    if (g_stop)
        return pad[0];
    return recurse(depth + 1) + pad[depth & 1023];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    CrashChild::noCoreFiles();
    if (!CrashChild::installHandler(argv[1]))
        return 4;
    const bool withStack = std::strcmp(argv[2], "overflow") == 0;
    if (!withStack && std::strcmp(argv[2], "overflow-without-stack") != 0)
        return 2;
    std::thread worker([withStack]() {
        if (withStack && !installThreadCrashStack())
            std::_Exit(5);
        recurse(0);
    });
    worker.join();
    return 0;
}
