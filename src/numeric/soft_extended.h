// The 80-bit extended format in software: a sign, a 15-bit biased exponent and
// an explicit 64-bit significand, as the x87 unit holds a number, with its
// results bit for bit: rounding to nearest with ties to even, gradual
// underflow, overflow to infinity, and the x87 unit's way with NaNs. It serves
// where `long double` is some other format, so that every build turns a file
// into the same bytes.
#pragma once

#include <cstdint>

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

// The two expressions every point of a rotation goes through, as the x87 unit
// evaluates them and rounds the result to a double, without building the
// extended values where the operands allow (they nearly always do):
// a + b, and a x b + c x d, each product rounded to 64 bits, then their sum.
double soft_sum_to_double(double a, double b);
double soft_products_sum_to_double(double a, double b, double c, double d);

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
