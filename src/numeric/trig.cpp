#include "numeric/trig.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "numeric/bit_cast.h"
#include "numeric/pi_tables.h"
#include "numeric/soft_extended.h"

namespace scnturn {

namespace {

// A fixed-point number of `fraction` 32-bit words below the point and one
// word above it, least significant word first. Every value here is below 2.
constexpr int kMostWords = 36;

struct Fixed {
  std::array<uint32_t, kMostWords> word{};
};

// Words of a number with f fraction words: f + 1.
void add(Fixed& a, const Fixed& b, int words) {
  uint64_t carry = 0;
  for (int i = 0; i < words; ++i) {
    carry += static_cast<uint64_t>(a.word[i]) + b.word[i];
    a.word[i] = static_cast<uint32_t>(carry);
    carry >>= 32;
  }
}

void subtract(Fixed& a, const Fixed& b, int words) {  // a >= b
  int64_t borrow = 0;
  for (int i = 0; i < words; ++i) {
    int64_t d = static_cast<int64_t>(a.word[i]) - b.word[i] - borrow;
    borrow = d < 0;
    a.word[i] = static_cast<uint32_t>(d);
  }
}

bool is_zero(const Fixed& a, int words) {
  for (int i = 0; i < words; ++i) {
    if (a.word[i] != 0) return false;
  }
  return true;
}

// a x b, both with f fraction words, truncated to f fraction words.
Fixed multiply(const Fixed& a, const Fixed& b, int f) {
  std::array<uint32_t, 2 * kMostWords + 1> product{};
  int words = f + 1;
  for (int i = 0; i < words; ++i) {
    if (a.word[i] == 0) continue;
    uint64_t carry = 0;
    for (int j = 0; j < words; ++j) {
      carry += static_cast<uint64_t>(a.word[i]) * b.word[j] + product[i + j];
      product[i + j] = static_cast<uint32_t>(carry);
      carry >>= 32;
    }
    product[i + words] = static_cast<uint32_t>(carry);
  }
  Fixed r;
  for (int i = 0; i < words; ++i) r.word[i] = product[i + f];
  return r;
}

// a / d, truncated.
void divide(Fixed& a, uint32_t d, int words) {
  uint64_t rest = 0;
  for (int i = words - 1; i >= 0; --i) {
    uint64_t n = rest << 32 | a.word[i];
    a.word[i] = static_cast<uint32_t>(n / d);
    rest = n % d;
  }
}

// The 32 bits of 2/pi at fraction positions high - 31 to high (position 1 is
// the first bit after the point), position `high` in the lowest bit; positions
// before the point are 0.
uint32_t two_over_pi_bits(int high) {
  uint32_t bits = 0;
  for (int k = 0; k < 32; ++k) {
    int position = high - k;
    if (position < 1) break;
    int index = position - 1;
    uint32_t bit = kTwoOverPi[index / 32] >> (31 - index % 32) & 1u;
    bits |= bit << k;
  }
  return bits;
}

// The fraction words of a table (most significant first) as a number with f
// fraction words and the given integer part.
Fixed from_table(const uint32_t* table, uint32_t integer, int f) {
  Fixed r;
  for (int i = 0; i < f; ++i) r.word[f - 1 - i] = table[i];
  r.word[f] = integer;
  return r;
}

// An argument reduced: |x| = (4k + quadrant) pi/2 + r, with |r| <= pi/4.
struct Reduced {
  Fixed magnitude;  // |r|, f fraction words
  bool negative;    // r < 0
  unsigned quadrant;
};

// The significand and exponent of a finite positive double: x = m 2^e.
struct Parts {
  uint64_t m;
  int e;
};

Parts parts_of(double x) {
  uint64_t bits = bit_cast<uint64_t>(x);
  auto field = static_cast<int>(bits >> 52 & 0x7FF);
  uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
  if (field == 0) return {fraction, -1074};
  return {fraction | 1ull << 52, field - 1075};
}

// x exactly, for 2^-80 <= x < 2, as a number with f >= 3 fraction words.
Fixed exact_fixed(Parts p, int f) {
  Fixed r;
  int shift = 32 * f + p.e;  // x 2^(32 f) = m 2^shift, shift >= 0 here
  for (int i = 0; i < 64; ++i) {
    if ((p.m >> i & 1) == 0) continue;
    int bit = i + shift;
    r.word[bit / 32] |= 1u << (bit % 32);
  }
  return r;
}

Reduced reduce(double x, int f) {
  Parts p = parts_of(x);
  if (x < 0.78) return {exact_fixed(p, f), false, 0};  // below pi/4 already
  // x 2/pi to g = f + 2 fraction words: m times the bits of 2/pi from
  // position e - 1 to e + 32 g (the earlier ones only add multiples of 4), with
  // an error below m 2^-32g, under 2^-(32 f + 11).
  int g = f + 2;
  int top = p.e + 32 * g;
  Fixed window;  // g + 1 words, the top one holding the two integer bits
  for (int i = 0; i <= g; ++i) window.word[i] = two_over_pi_bits(top - 32 * i);
  window.word[g] &= 3u;
  Fixed product;
  uint64_t m_low = p.m & 0xFFFFFFFFu, m_high = p.m >> 32;
  uint64_t carry = 0;
  for (int i = 0; i <= g; ++i) {
    uint64_t low = m_low * window.word[i] + (carry & 0xFFFFFFFFu);
    uint64_t high = m_high * window.word[i] + (carry >> 32) + (low >> 32);
    product.word[i] = static_cast<uint32_t>(low);
    carry = high;  // what carries into word i + 1, up to 54 bits
  }
  unsigned quadrant = product.word[g] & 3u;
  product.word[g] = 0;
  bool negative = false;
  if ((product.word[g - 1] & 0x80000000u) != 0) {  // the fraction is 1/2 or more: r = (fraction - 1) pi/2
    ++quadrant;
    negative = true;
    Fixed one;
    one.word[g] = 1;
    subtract(one, product, g + 1);
    product = one;
  }
  Fixed half_pi = from_table(kHalfPiFraction, 1, g);
  Fixed r = multiply(product, half_pi, g);
  Fixed cut;
  for (int i = 0; i <= f; ++i) cut.word[i] = r.word[i + 2];
  return {cut, negative, quadrant & 3u};
}

// sin r or cos r for 0 <= r <= pi/4 by their series, the terms falling below
// the last place of f fraction words; the error is a few hundred units there.
Fixed series(const Fixed& r, bool cosine, int f) {
  int words = f + 1;
  Fixed r2 = multiply(r, r, f);
  Fixed term;
  if (cosine) {
    term.word[f] = 1;
  } else {
    term = r;
  }
  Fixed sum = term;
  uint32_t k = cosine ? 1 : 2;
  for (bool minus = true; !is_zero(term, words); minus = !minus, k += 2) {
    term = multiply(term, r2, f);
    divide(term, k * (k + 1), words);
    if (minus) {
      subtract(sum, term, words);
    } else {
      add(sum, term, words);
    }
  }
  return sum;
}

// The double nearest a (positive, at least 2^-70, f fraction words).
double nearest(const Fixed& a, int f) {
  int top_word = f;
  while (a.word[top_word] == 0) --top_word;
  int top = 32 * top_word + 31 - std::countl_zero(a.word[top_word]);  // bit number of the leading 1
  auto bit = [&](int n) -> uint64_t { return n < 0 ? 0 : a.word[n / 32] >> (n % 32) & 1u; };
  uint64_t m = 0;
  for (int n = top; n > top - 64; --n) m = m << 1 | bit(n);
  bool sticky = false;
  int below = top - 64;  // the bits from here down make the sticky bit
  if (below >= 0) {
    sticky = (a.word[below / 32] & (below % 32 == 31 ? 0xFFFFFFFFu : (2u << (below % 32)) - 1)) != 0;
    for (int w = below / 32 - 1; w >= 0 && !sticky; --w) sticky = a.word[w] != 0;
  }
  return round_pack_to_double(0, top - 32 * f, m, sticky);
}

// The value rounded, if every number within `error` units of its last place
// rounds to the same double; 0 otherwise.
double decided(const Fixed& value, int f, uint32_t error) {
  Fixed e, low = value, high = value;
  e.word[0] = error;
  subtract(low, e, f + 1);
  add(high, e, f + 1);
  double a = nearest(low, f), b = nearest(high, f);
  return a == b ? a : 0.0;
}

double evaluate(double x, bool cosine) {
  bool negative_x = x < 0;
  double magnitude = negative_x ? -x : x;
  // Ziv's way: 128 bits decide all but results within about 2^-60 units of a
  // midpoint, and those far below 1 (arguments near a multiple of pi/2); more
  // words for those. At f fraction words the reduction errs by less than
  // 2^-(32f + 11) and the series by a few hundred units of 2^-32f, so the
  // computed value lies within 2^14 units of 2^-32f of the exact one, and a
  // step answers only when every number that near rounds to one double:
  //   f = 4:  within 2^-114 of the exact value;
  //   f = 8:  within 2^-242;
  //   f = 16: within 2^-498;
  //   f = 32: within 2^-1010, where what is left is rounded as it stands.
  // The hardest cases the search of tools/hard_trig_cases.cpp found are kept
  // in the test against MPFR.
  for (int f = 4;; f = f * 2 < 32 ? f * 2 : 32) {
    Reduced r = reduce(magnitude, f);
    // sin x: sin r, cos r, -sin r, -cos r by quadrant; cos x: cos r, -sin r, ...
    unsigned q = (r.quadrant + (cosine ? 1u : 0u)) & 3u;
    bool use_cosine = (q & 1u) != 0;
    bool negative = (q & 2u) != 0;
    if (!use_cosine && r.negative) negative = !negative;  // sin of a negative r
    if (!cosine && negative_x) negative = !negative;      // sin is odd, cos even
    Fixed value = series(r.magnitude, use_cosine, f);
    double d = decided(value, f, 1u << 14);
    if (d != 0.0 || f >= 32) {
      if (d == 0.0) d = nearest(value, f);
      return negative ? -d : d;
    }
  }
}

}  // namespace

double rounded_sin(double radians) {
  if (radians != radians || radians - radians != 0.0) return std::numeric_limits<double>::quiet_NaN();
  // Below 2^-26, x - x^3/6 is nearer x than any other double: sin x rounds to x.
  if (radians > -0x1p-26 && radians < 0x1p-26) return radians;
  return evaluate(radians, false);
}

double rounded_cos(double radians) {
  if (radians != radians || radians - radians != 0.0) return std::numeric_limits<double>::quiet_NaN();
  // Below 2^-27, 1 - x^2/2 is nearer 1 than 1 - 2^-53.
  if (radians > -0x1p-27 && radians < 0x1p-27) return 1.0;
  return evaluate(radians, true);
}

namespace {

// atan(x) for 0 <= x <= 1: halved twice (atan x = 2 atan(x / (1 + sqrt(1 + x^2)))),
// to at most tan(pi/16), then its series to past the last bit.
double small_arc_tangent(double x) {
  for (int i = 0; i < 2; ++i) x = x / (1.0 + std::sqrt(1.0 + x * x));
  const double x2 = x * x;
  double sum = 0;
  for (int k = 13; k >= 0; --k) sum = 1.0 / (2 * k + 1) - x2 * sum;
  return 4.0 * x * sum;
}

}  // namespace

double arc_tangent2(double y, double x) {
  if (x == 0 && y == 0) return 0;
  double ax = std::fabs(x), ay = std::fabs(y);
  double r = ay <= ax ? small_arc_tangent(ay / ax) : kPi / 2 - small_arc_tangent(ax / ay);
  if (x < 0) r = kPi - r;
  return y < 0 ? -r : r;
}

}  // namespace scnturn
