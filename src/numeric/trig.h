// Sine and cosine, correctly rounded: the double nearest the exact value, for
// every finite argument in radians. They are computed from integer and double
// operations alone, so every platform gives the same bits (the C library's
// differ between machines, and from the nearest double).
#pragma once

namespace scnturn {

inline constexpr double kPi = 3.141592653589793;  // the double nearest pi

double rounded_sin(double radians);  // sin(-0.0) is -0.0
double rounded_cos(double radians);
// NaN for an infinity or a NaN.

// The angle of (x, y) in radians, from -pi to pi, as atan2 gives it: not
// correctly rounded but within an ulp or two, from + - * / and the square
// root alone, so that every platform gives the same bits. 0 for (0, 0).
double arc_tangent2(double y, double x);

}  // namespace scnturn
