// The extended precision every position, heading and normal is computed in:
// a 64-bit significand, rounded to a double only where a quantity is stored.
//
// Where `long double` is the x87 format (x86-64 Linux, MinGW) `Extended` is
// that type, and the unit does the work. Everywhere else, and wherever
// SCNTURN_SOFT_EXTENDED is defined, it is the software type, which gives the
// same bits. Code uses it as it would a long double: `Extended(x) - y`,
// `static_cast<double>(e)`, and `truncate_low32` for the integer conversions.
#pragma once

#include <cstdint>

#include "numeric/soft_extended.h"

#if defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && __LDBL_MAX_EXP__ == 16384
#define SCNTURN_X87_LONG_DOUBLE 1  // this platform's long double is the format itself
#else
#define SCNTURN_X87_LONG_DOUBLE 0
#endif

#if SCNTURN_X87_LONG_DOUBLE && !defined(SCNTURN_SOFT_EXTENDED)
#define SCNTURN_NATIVE_EXTENDED 1
#else
#define SCNTURN_NATIVE_EXTENDED 0
#endif

namespace scnturn {

#if SCNTURN_NATIVE_EXTENDED
using Extended = long double;
#else
using Extended = SoftExtended;
#endif

// The integer part of x, modulo 2^32, however large x is; 0 for NaN and
// infinities. Values that do not fit keep their low bits, as the format's
// writers always did; nothing saturates.
#if SCNTURN_X87_LONG_DOUBLE
uint32_t truncate_native_low32(long double x);
#endif
#if SCNTURN_NATIVE_EXTENDED
inline uint32_t truncate_low32(long double x) { return truncate_native_low32(x); }
#else
inline uint32_t truncate_low32(SoftExtended x) { return soft_truncate_low32(x); }
#endif

// The expressions the rotation evaluates for every point, each rounded once to
// a double: a + b and a - b, and a x b - c x d and a x b + c x d with both
// products and their sum in extended precision.
#if SCNTURN_NATIVE_EXTENDED
inline double extended_sum(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) + b);
}
inline double extended_difference(double a, double b) {
  return static_cast<double>(static_cast<long double>(a) - b);
}
inline double extended_products_difference(double a, double b, double c, double d) {
  return static_cast<double>(static_cast<long double>(a) * b - static_cast<long double>(c) * d);
}
inline double extended_products_sum(double a, double b, double c, double d) {
  return static_cast<double>(static_cast<long double>(a) * b + static_cast<long double>(c) * d);
}
#else
inline double extended_sum(double a, double b) { return soft_sum_to_double(a, b); }
inline double extended_difference(double a, double b) { return soft_sum_to_double(a, -b); }
inline double extended_products_difference(double a, double b, double c, double d) {
  return soft_products_sum_to_double(a, b, -c, d);
}
inline double extended_products_sum(double a, double b, double c, double d) {
  return soft_products_sum_to_double(a, b, c, d);
}
#endif

}  // namespace scnturn
