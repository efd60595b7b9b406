/*
 * Reads this process's peak resident memory from /proc/self/status and its CPU time from
 * getrusage, and prints both.
 */
#include "modules/avsupport/processstats.h"

#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace avsupport {

long peakResidentKb()
{
    std::FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof(line), status)) {
        if (!std::strncmp(line, "VmHWM:", 6)) {
            // atol skips the spaces after the tag and stops at the unit, so a line "VmHWM:   5120
            // kB" gives 5120.
            kb = std::atol(line + 6);
            break;
        }
    }
    std::fclose(status);
    return kb;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void printProcessStats(std::FILE *out)
{
    std::fprintf(out, "maxrss %ld kB\n", peakResidentKb());
    std::fprintf(out, "cpu %.3f s\n", cpuSeconds());
}

} // namespace avsupport
