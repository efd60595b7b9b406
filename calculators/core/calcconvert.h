#pragma once

#include <QtGlobal>

#include <cmath>
#include <limits>

// Truncation toward zero of a calculated value that may be infinite, not a
// number or beyond the target type (a typed 0 divides, a spin box reaches
// 1e24); such values give 0 instead of undefined behaviour.
template <typename Int = int>
inline Int truncChecked(double v)
{
    if (!std::isfinite(v))
        return 0;
    const double t = std::trunc(v);
    if (t < static_cast<double>(std::numeric_limits<Int>::min())
        || t >= static_cast<double>(std::numeric_limits<Int>::max()))
        return 0;
    return static_cast<Int>(t);
}

// A field's text as a number: a full stop as decimal point, no grouping;
// empty or unreadable text reads as 0.
float fieldFloat(const QString &text);
double fieldDouble(const QString &text);
int fieldInt(const QString &text);
