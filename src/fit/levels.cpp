/*
 * Turns probabilities into critical values, with its own logarithm and exponential underneath. The
 * logarithm serves the normal quantile's tails and, with the exponential, the closed forms for two
 * degrees of freedom. Student's t is found by bisecting its tail probability, or for many degrees
 * of freedom by correcting the normal quantile. No function keeps state between calls.
 */
#include "fit/levels.h"

#include <cmath>

#include "numeric/trig.h"

namespace scnturn {

namespace {

constexpr double kLn2 = 0.6931471805599453;

}  // namespace

double log_of(double x) {
  // x = m 2^e with m in [1/sqrt 2, sqrt 2); ln m = 2 atanh((m - 1) / (m + 1)).
  if (!(x > 0) || !std::isfinite(x)) return x == 0 ? -HUGE_VAL : x;
  int e = 0;
  double m = std::frexp(x, &e);  // exact: m in [1/2, 1)
  // Centring m about 1 keeps s within 0.172, so the series converges fast. For 10, frexp gives
  // 0.625 and 4, which become 1.25 and 3: 0.2231 + 3 * 0.6931 = 2.3026.
  if (m < 0.7071067811865476) {
    m *= 2;
    --e;
  }
  double s = (m - 1) / (m + 1), s2 = s * s, term = s, sum = 0;
  for (int k = 1; k < 60; k += 2) {
    sum += term / k;
    term *= s2;
  }
  return 2 * sum + e * kLn2;
}

double exp_of(double x) {
  // The result would round to 0 anyway, and k stays small enough for the int below.
  if (x < -745) return 0;
  // Taking the nearest whole k leaves r within half of ln 2. For 3, k is 4 and r 0.2274, and 16 *
  // 1.2553 = 20.085.
  double k = std::floor(x / kLn2 + 0.5);
  double r = x - k * kLn2, term = 1, sum = 1;
  for (int n = 1; n < 30; ++n) {
    term *= r / n;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));  // exact
}

double normal_upper(double p) {
  // Acklam's rational approximations (relative error below 1.2e-9), for
  // the lower quantile of 1 - p's complement.
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  auto tail = [&](double q) {
    double t = std::sqrt(-2 * log_of(q));
    return (((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
           ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
  };
  constexpr double kLow = 0.02425;
  // The tail formula gives lower quantiles, which are negative: right as it is for p near 1,
  // negated for p near 0.
  if (p > 1 - kLow) return tail(1 - p);
  if (p < kLow) return -tail(p);
  // Measured downwards from 0.5, so that a smaller p gives a larger z; 0.5 itself gives 0.
  double q = 0.5 - p, r = q * q;
  return (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
         (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
}

namespace {

// P(|T| > t) for Student's T of `dof` degrees of freedom, by the finite
// series of the distribution for a whole number of them.
double student_tail(double t, int dof) {
  double m = dof, root = std::sqrt(m + t * t);
  double cos_t = std::sqrt(m) / root, sin_t = t / root, c2 = cos_t * cos_t;
  double inside = 0;
  // For two degrees the loop does not run and inside is sin_t: at t = 4.3027 that is 0.95, leaving
  // a tail of 0.05.
  if (dof % 2 == 0) {
    double term = 1, sum = 1;
    for (int k = 2; k <= dof - 2; k += 2) {
      term *= c2 * (k - 1) / k;
      sum += term;
    }
    inside = sin_t * sum;
  } else {
    double theta = arc_tangent2(t, std::sqrt(m)), sum = 0;
    // One degree has the angle alone; three have cos_t as the whole sum.
    if (dof > 1) {
      double term = cos_t;
      sum = term;
      for (int k = 3; k <= dof - 2; k += 2) {
        term *= c2 * (k - 1) / k;
        sum += term;
      }
    }
    inside = 2 / kPi * (theta + sin_t * sum);
  }
  return 1 - inside;
}

}  // namespace

double student_two_sided(double p, int dof) {
  if (dof > 1000) {
    // Cornish and Fisher's expansion about the normal quantile.
    double z = normal_upper(p / 2), z2 = z * z, m = dof;
    return z + z * (z2 + 1) / (4 * m) + z * ((5 * z2 + 16) * z2 + 3) / (96 * m * m) +
           z * (((3 * z2 + 19) * z2 + 17) * z2 - 15) / (384 * m * m * m);
  }
  // The tail shrinks as t grows, so doubling high until the tail is no more than p brackets the
  // answer: for p = 0.05 and one degree it stops at 16, above 12.706.
  double low = 0, high = 1;
  while (student_tail(high, dof) > p && high < 1e12) high *= 2;
  for (int i = 0; i < 200 && high - low > 1e-12 * high; ++i) {
    double mid = (low + high) / 2;
    (student_tail(mid, dof) > p ? low : high) = mid;
  }
  return (low + high) / 2;
}

double chi_square_95(int dof) {
  static const double table[] = {3.841459,  5.991465,  7.814728,  9.487729,  11.070498, 12.591587,
                                 14.067140, 15.507313, 16.918978, 18.307038, 19.675138, 21.026070,
                                 22.362032, 23.684791, 24.995790, 26.296228, 27.587112, 28.869299,
                                 30.143527, 31.410433, 32.670573, 33.924438, 35.172462, 36.415029,
                                 37.652484, 38.885139, 40.113272, 41.337138, 42.556968, 43.772972};
  // With no degrees of freedom, no finite value exceeds the limit.
  if (dof < 1) return HUGE_VAL;
  if (dof <= 30) return table[dof - 1];
  constexpr double kZ95 = 1.6448536269514722;
  // For 31 degrees h is 0.00717 and the cube's root 1.1321, giving 44.98.
  double v = dof, h = 2 / (9 * v), cube = 1 - h + kZ95 * std::sqrt(h);
  return v * cube * cube * cube;
}

// The tail is exp(-x / 2), so 0.05 gives 5.991, the table's second entry.
double chi_square2_upper(double p) { return -2 * log_of(p); }

double fisher2_upper(double p, int dof) {
  // P(F > x) = (1 + 2 x / m)^(-m / 2).
  double m = dof;
  // That tail solved for x: p = 0.05 with 10 degrees gives 5 * (1.8206 - 1) = 4.103.
  return m / 2 * (exp_of(-2 / m * log_of(p)) - 1);
}

}  // namespace scnturn
