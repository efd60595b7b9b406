/*
 * Computes arc length from an angle in degrees and a radius, using 3.14 for pi.
 */
#include "calculators/core/arccalc.h"

double arcLength(double degrees, double radius)
{
    return degrees * 3.14 * radius / 180.0;
}
