#pragma once

// Arc length L of a circle of radius R over an angle of n degrees, with the
// formula the arc form shows: L = n * 3.14 * R / 180.
double arcLength(double degrees, double radius);
