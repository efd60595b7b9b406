#pragma once

#include <stddef.h>

// A small shared library called through its lazily opened stand-in: argument
// passing of every kind (integer and vector registers, the stack, variadic
// calls, a returned record) and a count of how often it was started.
extern "C" {

struct LazyFixtureRecord
{
    long first;
    long second;
    long third;
};

long lazyfix_ints(long a, long b, long c, long d, long e, long f, long g, long h);
double lazyfix_mixed(double a, int b, double c, long d, float e, double f, double g, double h, double i, double j,
                     double k);
int lazyfix_format(char *buffer, size_t size, const char *format, ...);
LazyFixtureRecord lazyfix_record(long seed);
// Set by lazyfix_start, which the test's open hook calls through the handle.
int lazyfix_start(int value);
int lazyfix_started();
}
