#include "lazyfixture.h"

#include <cstdarg>
#include <cstdio>

namespace {
int g_started = 0;
}

extern "C" {

long lazyfix_ints(long a, long b, long c, long d, long e, long f, long g, long h)
{
    // Each argument gets its own decimal digit, so a=1 through h=8 gives 87654321.
    return a + 10 * b + 100 * c + 1000 * d + 10000 * e + 100000 * f + 1000000 * g + 10000000 * h;
}

double lazyfix_mixed(double a, int b, double c, long d, float e, double f, double g, double h, double i, double j,
                     double k)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k;
}

int lazyfix_format(char *buffer, size_t size, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

LazyFixtureRecord lazyfix_record(long seed)
{
    return {seed, seed * 2, seed * 3};
}

int lazyfix_start(int value)
{
    ++g_started;
    return value;
}

int lazyfix_started()
{
    return g_started;
}
}
