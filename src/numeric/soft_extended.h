// The 80-bit extended format in software: a sign, a 15-bit biased exponent and
// an explicit 64-bit significand, as the x87 unit holds a number, with its
// results bit for bit: rounding to nearest with ties to even, gradual
// underflow, overflow to infinity, and the x87 unit's way with NaNs. It serves
// where `long double` is some other format, so that every build turns a file
// into the same bytes.
#pragma once

#include <cstdint>

#include "numeric/bit_cast.h"

namespace scnturn {

struct SoftExtended {
  uint64_t significand = 0;    // explicit integer bit at 63
  uint16_t sign_exponent = 0;  // sign at bit 15, exponent biased by 16383

  SoftExtended() = default;
  // Every double converts exactly.
  SoftExtended(double x);  // NOLINT(google-explicit-constructor): as a long double converts
  explicit operator double() const;

  static SoftExtended from_bits(uint16_t sign_exponent, uint64_t significand) {
    SoftExtended x;
    x.sign_exponent = sign_exponent;
    x.significand = significand;
    return x;
  }
};

SoftExtended soft_add(SoftExtended a, SoftExtended b);
SoftExtended soft_subtract(SoftExtended a, SoftExtended b);
SoftExtended soft_multiply(SoftExtended a, SoftExtended b);
SoftExtended soft_divide(SoftExtended a, SoftExtended b);
// Ordered comparisons; false whenever a NaN takes part. -0 equals +0.
bool soft_less(SoftExtended a, SoftExtended b);
bool soft_equal(SoftExtended a, SoftExtended b);
// The integer part, modulo 2^32 (toward zero, then two's complement); 0 for
// NaN and the infinities.
uint32_t soft_truncate_low32(SoftExtended x);

// Rounds m x 2^(exponent - 63), m normalized to bit 63 (or 0), with `sticky`
// telling of nonzero bits below m, to the nearest double, ties to even:
// denormals, overflow to infinity and underflow to zero included. Every
// result of the type and of the sine and cosine that becomes a double ends here.
double round_pack_to_double(unsigned sign, int exponent, uint64_t m, bool sticky);

// The two expressions every point of a rotation goes through, as the x87 unit
// evaluates them and rounds the result to a double, without building the
// extended values where the operands allow (they nearly always do):
// a + b, and a x b + c x d, each product rounded to 64 bits, then their sum.

// The slow ways of the two, exact for every operand.
double soft_sum_exactly(double a, double b);
double soft_products_sum_exactly(double a, double b, double c, double d);

namespace soft_detail {

// Doubles whose products, and the parts of products below, stay normal:
// magnitudes from 2^-423 to 2^477, or zero.
inline bool moderate(double x) {
  uint64_t bits = bit_cast<uint64_t>(x);
  auto field = static_cast<int>(bits >> 52 & 0x7FF);
  return (field >= 600 && field <= 1500) || (bits << 1) == 0;
}

// a x b = high + low exactly (Dekker's product, without a fused multiply-add).
inline void exact_product(double a, double b, double& high, double& low) {
  constexpr double kSplit = 134217729.0;  // 2^27 + 1
  double ta = kSplit * a, tb = kSplit * b;
  double a_high = ta - (ta - a), b_high = tb - (tb - b);
  double a_low = a - a_high, b_low = b - b_high;
  high = a * b;
  low = ((a_high * b_high - high) + a_high * b_low + a_low * b_high) + a_low * b_low;
}

// a + b = sum + error exactly (Knuth).
inline void exact_sum(double a, double b, double& sum, double& error) {
  sum = a + b;
  double b_part = sum - a;
  error = (a - (sum - b_part)) + (b - b_part);
}

// The unit in the last place of r, where r is normal, well inside the range
// and not a power of two (whose lower neighbour is nearer); 0 otherwise.
inline double plain_unit(double r) {
  uint64_t bits = bit_cast<uint64_t>(r);
  auto field = static_cast<int>(bits >> 52 & 0x7FF);
  if (field <= 100 || field >= 2000 || (bits & 0xFFFFFFFFFFFFFu) == 0) return 0.0;
  return bit_cast<double>(static_cast<uint64_t>(field - 52) << 52);
}

inline double magnitude(double x) { return x < 0 ? -x : x; }

}  // namespace soft_detail

inline double soft_sum_to_double(double a, double b) {
  double s, error;
  soft_detail::exact_sum(a, b, s, error);
  // Exact: every precision gives s, signed zeros included, by the same rules.
  if (error == 0.0 && s - s == 0.0) return s;
  // Otherwise the unit rounds a + b to 64 bits, within 2^-12 units of s's last
  // place, and then to 53. That lands on s unless the 64-bit sum is a midpoint
  // between s and a neighbour: unless |error| is within 2^-12 units of half a
  // unit.
  double unit = soft_detail::plain_unit(s);
  if (unit != 0.0 && soft_detail::magnitude(soft_detail::magnitude(error) - 0.5 * unit) > unit * 0x1p-12)
    return s;
  return soft_sum_exactly(a, b);
}

inline double soft_products_sum_to_double(double a, double b, double c, double d) {
  // First in doubles: the exact value v = ab + cd, all but 2^-100 of it, as
  // r + error, r the double nearest. The unit's 64-bit result lies within
  // 2^-63 (|ab| + |cd| + |v|) of v; when that keeps it strictly between the
  // midpoints around r, it rounds to r.
  using namespace soft_detail;
  if (moderate(a) && moderate(b) && moderate(c) && moderate(d)) {
    double ph, pl, qh, ql, s, e1, r, error;
    exact_product(a, b, ph, pl);
    exact_product(c, d, qh, ql);
    exact_sum(ph, qh, s, e1);
    exact_sum(s, (e1 + pl) + ql, r, error);
    double unit = plain_unit(r);
    double bound = (magnitude(ph) + magnitude(qh) + magnitude(r)) * 0x1p-62;
    if (unit != 0.0 && 0.5 * unit - magnitude(error) > bound) return r;
  }
  return soft_products_sum_exactly(a, b, c, d);
}

inline SoftExtended operator+(SoftExtended a, SoftExtended b) { return soft_add(a, b); }
inline SoftExtended operator-(SoftExtended a, SoftExtended b) { return soft_subtract(a, b); }
inline SoftExtended operator*(SoftExtended a, SoftExtended b) { return soft_multiply(a, b); }
inline SoftExtended operator/(SoftExtended a, SoftExtended b) { return soft_divide(a, b); }
inline SoftExtended operator-(SoftExtended a) {
  a.sign_exponent ^= 0x8000u;
  return a;
}
inline bool operator<(SoftExtended a, SoftExtended b) { return soft_less(a, b); }
inline bool operator>(SoftExtended a, SoftExtended b) { return soft_less(b, a); }
inline bool operator<=(SoftExtended a, SoftExtended b) { return soft_less(a, b) || soft_equal(a, b); }
inline bool operator>=(SoftExtended a, SoftExtended b) { return soft_less(b, a) || soft_equal(a, b); }
inline bool operator==(SoftExtended a, SoftExtended b) { return soft_equal(a, b); }
inline bool operator!=(SoftExtended a, SoftExtended b) { return !soft_equal(a, b); }

}  // namespace scnturn
