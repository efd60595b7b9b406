// Helper program for the single-instance tests. Builds the application
// object, prints "running" or "first" followed by the lock file path, and
// with the argument "hold" stays alive until its standard input is closed.
#include "platform/singleinstance/qtsingleapplication.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    bool hold = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "hold") == 0)
            hold = true;
    }
    QtSingleApplication app(argc, argv);
    const bool running = app.isRunning();
    std::printf("%s %s\n", running ? "running" : "first", qPrintable(app.lockFilePath()));
    std::fflush(stdout);
    if (hold) {
        char line[256];
        while (std::fgets(line, sizeof line, stdin)) {
        }
    }
    return 0;
}
