#pragma once

#include <cstdio>

// What the command-line drivers and benchmarks report about their own
// process at the end of a run.
namespace avsupport {

// Peak resident memory of this process in kB (VmHWM), -1 when unknown.
long peakResidentKb();

// User plus system CPU time of this process in seconds.
double cpuSeconds();

// Prints "maxrss <kB> kB" and "cpu <s> s", one per line.
void printProcessStats(std::FILE *out);

} // namespace avsupport
