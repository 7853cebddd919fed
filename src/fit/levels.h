// The critical values of scnfit's tests: quantiles of the normal, Student's t,
// chi-square and F distributions at the levels the tests use. Each is built
// from + - * / and the square root (and the program's own arc tangent), so
// that a test's verdict, and so the report, is the same on every build.
#pragma once

namespace scnturn {

// The natural logarithm and the exponential, to a few units of the last
// place, for positive finite x (log) and x below 700 (exp).
double log_of(double x);
double exp_of(double x);

// z with P(Z > z) = p for a standard normal Z, p in (0, 1).
double normal_upper(double p);

// t with P(|T| > t) = p for Student's T with `dof` degrees of freedom (a
// whole number from 1), p in (0, 1).
double student_two_sided(double p, int dof);

// The value that a chi-square variable of `dof` degrees of freedom exceeds
// with probability 5 %: tabulated to 30, Wilson and Hilferty's cube beyond.
double chi_square_95(int dof);

// x with P(X > x) = p for X chi-square of two degrees of freedom, and for
// X of Fisher's F with 2 and `dof` degrees of freedom.
double chi_square2_upper(double p);
double fisher2_upper(double p, int dof);

}  // namespace scnturn
