#include "numeric/soft_extended.h"

#include <bit>
#include <utility>

#include "numeric/bit_cast.h"

namespace scnturn {

static_assert(sizeof(unsigned __int128) == 16, "the software extended type needs 128-bit integers");

namespace {

using U128 = unsigned __int128;

constexpr int kBias = 16383;
constexpr int kMinExponent = 1 - kBias;  // of the smallest normal number
constexpr uint16_t kMaxField = 0x7FFF;   // infinities and NaNs
constexpr uint64_t kTopBit = 0x8000000000000000u;
constexpr uint64_t kQuietBit = 0x4000000000000000u;

// The default NaN the x87 unit makes of an invalid operation.
SoftExtended invalid() { return SoftExtended::from_bits(0xFFFF, 0xC000000000000000u); }
SoftExtended infinity(unsigned sign) {
  return SoftExtended::from_bits(static_cast<uint16_t>(sign << 15 | kMaxField), kTopBit);
}
SoftExtended zero(unsigned sign) { return SoftExtended::from_bits(static_cast<uint16_t>(sign << 15), 0); }

unsigned sign_of(SoftExtended x) { return x.sign_exponent >> 15; }
unsigned field_of(SoftExtended x) { return x.sign_exponent & kMaxField; }
bool is_nan(SoftExtended x) { return field_of(x) == kMaxField && (x.significand << 1) != 0; }
bool is_infinite(SoftExtended x) { return field_of(x) == kMaxField && (x.significand << 1) == 0; }
bool is_zero(SoftExtended x) { return field_of(x) != kMaxField && x.significand == 0; }

// A NaN operand passes through, made quiet; of two, the one with the larger
// significand, and of two equal ones the positive.
SoftExtended propagate(SoftExtended a, SoftExtended b) {
  bool a_nan = is_nan(a), b_nan = is_nan(b);
  a.significand |= kQuietBit;
  b.significand |= kQuietBit;
  if (a_nan && b_nan) {
    if (a.significand != b.significand) return a.significand > b.significand ? a : b;
    return sign_of(a) == 0 ? a : b;
  }
  return a_nan ? a : b;
}

// A finite nonzero number as significand x 2^(exponent - 63), the significand
// normalized to bit 63 (a denormal gets an exponent below the smallest).
struct Unpacked {
  unsigned sign;
  int exponent;
  uint64_t significand;
};

Unpacked unpack(SoftExtended x) {
  int field = static_cast<int>(field_of(x));
  int exponent = (field == 0 ? 1 : field) - kBias;
  int shift = std::countl_zero(x.significand);
  return {sign_of(x), exponent - shift, x.significand << shift};
}

// The number of bits of m, up to its leading 1.
int bit_length(U128 m) {
  auto high = static_cast<uint64_t>(m >> 64);
  return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<uint64_t>(m));
}

// m shifted right by `shift` bits (1 to 127) and rounded to nearest, ties to
// even, where the result fits 64 bits; a carry to 2^64 gives 2^63 and one
// more in `shift`.
uint64_t round_right_to_64(U128 m, int& shift) {
  auto kept = static_cast<uint64_t>(m >> shift);
  U128 rest = m & ((static_cast<U128>(1) << shift) - 1);
  U128 half = static_cast<U128>(1) << (shift - 1);
  if (rest > half || (rest == half && (kept & 1) != 0)) {
    if (++kept == 0) {
      kept = kTopBit;
      ++shift;
    }
  }
  return kept;
}

// The shift right of m by n bits, the bits shifted out kept as one sticky bit.
U128 shift_right_sticky(U128 m, int n) {
  if (n == 0) return m;
  if (n >= 128) return m != 0;
  bool sticky = (m & ((static_cast<U128>(1) << n) - 1)) != 0;
  return (m >> n) | static_cast<U128>(sticky);
}

// Rounds significand x 2^(exponent - 127), the significand normalized to bit
// 127, to the extended format: 64 bits, or fewer below the smallest normal
// exponent. Every operation of the type ends here.
SoftExtended round_pack_to_extended(unsigned sign, int exponent, U128 m) {
  if (exponent < kMinExponent) {
    m = shift_right_sticky(m, kMinExponent - exponent);
    exponent = kMinExponent;
  }
  int shift = 64;
  uint64_t high = round_right_to_64(m, shift);
  exponent += shift - 64;  // a carry out of the significand
  if (exponent + kBias >= static_cast<int>(kMaxField)) return infinity(sign);
  // Still a denormal (or zero) unless the rounding reached bit 63.
  int field = (high & kTopBit) != 0 ? exponent + kBias : 0;
  return SoftExtended::from_bits(static_cast<uint16_t>(sign << 15 | static_cast<unsigned>(field)), high);
}

SoftExtended add_signed(SoftExtended a, SoftExtended b, unsigned b_sign) {
  if (is_nan(a) || is_nan(b)) return propagate(a, b);
  unsigned a_sign = sign_of(a);
  if (is_infinite(a)) return is_infinite(b) && a_sign != b_sign ? invalid() : a;
  if (is_infinite(b)) return infinity(b_sign);
  if (is_zero(b)) return is_zero(a) ? zero(a_sign & b_sign) : a;
  if (is_zero(a))
    return SoftExtended::from_bits(static_cast<uint16_t>(b_sign << 15 | field_of(b)), b.significand);

  Unpacked x = unpack(a), y = unpack(b);
  x.sign = a_sign;
  y.sign = b_sign;
  if (x.exponent < y.exponent || (x.exponent == y.exponent && x.significand < y.significand)) {
    Unpacked t = x;
    x = y;
    y = t;
  }
  // Two bits of headroom above the significands, 62 guard bits below them.
  U128 mx = static_cast<U128>(x.significand) << 62;
  U128 my = shift_right_sticky(static_cast<U128>(y.significand) << 62, x.exponent - y.exponent);
  U128 m = x.sign == y.sign ? mx + my : mx - my;
  if (m == 0) return zero(0);
  int lead = bit_length(m) - 1;
  // m's bit 125 stands for 2^x.exponent.
  int exponent = x.exponent + (lead - 125);
  m = lead == 127 ? m : m << (127 - lead);
  return round_pack_to_extended(x.sign, exponent, m);
}

}  // namespace

double round_pack_to_double(unsigned sign, int exponent, uint64_t m, bool sticky) {
  uint64_t sign_bit = static_cast<uint64_t>(sign) << 63;
  if (m == 0) return bit_cast<double>(sign_bit);
  // Kept bits: 53 for a normal double, fewer below 2^-1022.
  int kept = exponent >= -1022 ? 53 : 53 - (-1022 - exponent);
  if (kept < 0) return bit_cast<double>(sign_bit);  // below half the smallest denormal
  uint64_t r;
  bool round_up;
  if (kept == 0) {
    r = 0;
    round_up = m > kTopBit || (m == kTopBit && sticky);  // above half of 2^-1074 (a tie goes to even, 0)
  } else {
    r = m >> (64 - kept);
    uint64_t rest = m << kept;  // the dropped bits, at the top
    round_up = rest > kTopBit || (rest == kTopBit && (sticky || (r & 1) != 0));
  }
  if (round_up) {
    ++r;
    if (kept == 53 && r == (1ull << 53)) {
      r >>= 1;
      ++exponent;
    }
  }
  if (exponent > 1023) return bit_cast<double>(sign_bit | 0x7FF0000000000000u);
  if (exponent < -1022) return bit_cast<double>(sign_bit | r);  // denormal, or 2^-1022 after a carry
  return bit_cast<double>(sign_bit | static_cast<uint64_t>(exponent + 1023) << 52 | (r & 0xFFFFFFFFFFFFFu));
}

SoftExtended::SoftExtended(double x) {
  uint64_t bits = bit_cast<uint64_t>(x);
  auto sign = static_cast<unsigned>(bits >> 63);
  auto field = static_cast<int>((bits >> 52) & 0x7FF);
  uint64_t fraction = bits & 0xFFFFFFFFFFFFFu;
  if (field == 0x7FF) {
    *this = from_bits(static_cast<uint16_t>(sign << 15 | kMaxField), kTopBit | fraction << 11);
    return;
  }
  if (field == 0) {
    if (fraction == 0) {
      *this = zero(sign);
      return;
    }
    int shift = std::countl_zero(fraction);  // at least 12
    *this = from_bits(static_cast<uint16_t>(sign << 15 | static_cast<unsigned>(-1022 - (shift - 11) + kBias)),
                      fraction << shift);
    return;
  }
  *this = from_bits(static_cast<uint16_t>(sign << 15 | static_cast<unsigned>(field - 1023 + kBias)),
                    kTopBit | fraction << 11);
}

SoftExtended::operator double() const {
  uint64_t sign = static_cast<uint64_t>(sign_of(*this)) << 63;
  if (field_of(*this) == kMaxField) {
    if (!is_nan(*this)) return bit_cast<double>(sign | 0x7FF0000000000000u);
    return bit_cast<double>(sign | 0x7FF8000000000000u | (significand & ~kTopBit) >> 11);
  }
  if (significand == 0) return bit_cast<double>(sign);
  Unpacked u = unpack(*this);
  return round_pack_to_double(u.sign, u.exponent, u.significand, false);
}

SoftExtended soft_add(SoftExtended a, SoftExtended b) { return add_signed(a, b, sign_of(b)); }
SoftExtended soft_subtract(SoftExtended a, SoftExtended b) { return add_signed(a, b, sign_of(b) ^ 1u); }

SoftExtended soft_multiply(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return propagate(a, b);
  unsigned sign = sign_of(a) ^ sign_of(b);
  if (is_infinite(a) || is_infinite(b)) return is_zero(a) || is_zero(b) ? invalid() : infinity(sign);
  if (is_zero(a) || is_zero(b)) return zero(sign);
  Unpacked x = unpack(a), y = unpack(b);
  U128 m = static_cast<U128>(x.significand) * y.significand;
  int exponent = x.exponent + y.exponent;
  if ((m >> 127) != 0) {
    ++exponent;
  } else {
    m <<= 1;
  }
  return round_pack_to_extended(sign, exponent, m);
}

SoftExtended soft_divide(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return propagate(a, b);
  unsigned sign = sign_of(a) ^ sign_of(b);
  if (is_infinite(a)) return is_infinite(b) ? invalid() : infinity(sign);
  if (is_infinite(b)) return zero(sign);
  if (is_zero(b)) return is_zero(a) ? invalid() : infinity(sign);
  if (is_zero(a)) return zero(sign);
  Unpacked x = unpack(a), y = unpack(b);
  int exponent = x.exponent - y.exponent;
  // The numerator's shift puts the first quotient digit at bit 63: two steps of
  // 64 digits, the remainder kept as a sticky bit.
  U128 numerator = static_cast<U128>(x.significand) << 64;
  if (x.significand >= y.significand) {
    numerator >>= 1;
  } else {
    --exponent;
  }
  auto q1 = static_cast<uint64_t>(numerator / y.significand);
  U128 r = numerator % y.significand;
  U128 next = r << 64;
  auto q2 = static_cast<uint64_t>(next / y.significand);
  bool sticky = next % y.significand != 0;
  U128 m = static_cast<U128>(q1) << 64 | q2 | static_cast<U128>(sticky);
  return round_pack_to_extended(sign, exponent, m);
}

bool soft_less(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return false;
  if (is_zero(a) && is_zero(b)) return false;
  unsigned sa = sign_of(a), sb = sign_of(b);
  if (sa != sb) return sa > sb;
  // Same sign: the magnitudes order by (field, significand); a denormal's
  // field 0 stands below every normal one.
  bool below = field_of(a) != field_of(b) ? field_of(a) < field_of(b) : a.significand < b.significand;
  bool same = field_of(a) == field_of(b) && a.significand == b.significand;
  if (same) return false;
  return sa == 0 ? below : !below;
}

bool soft_equal(SoftExtended a, SoftExtended b) {
  if (is_nan(a) || is_nan(b)) return false;
  if (is_zero(a) && is_zero(b)) return true;
  return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

double soft_sum_exactly(double a, double b) { return static_cast<double>(SoftExtended(a) + SoftExtended(b)); }

namespace {

// A finite nonzero double as (-1)^sign m 2^e with m a 53-bit integer; false
// for zeros, denormals, infinities and NaNs, and for exponents far enough out
// that a result could leave the normal range.
struct Integral {
  unsigned sign;
  int e;
  uint64_t m;
};

bool integral(double x, Integral& out) {
  uint64_t bits = bit_cast<uint64_t>(x);
  auto field = static_cast<int>(bits >> 52 & 0x7FF);
  if (field < 200 || field > 1800) return false;
  out = {static_cast<unsigned>(bits >> 63), field - 1075, (bits & 0xFFFFFFFFFFFFFu) | 1ull << 52};
  return true;
}

// The product of two 53-bit significands, leading bits set, rounded to 64
// bits as the unit rounds it: the product has 105 or 106 bits. The bits
// dropped are added to e.
inline uint64_t product_to_64_bits(uint64_t x, uint64_t y, int& e) {
  U128 p = static_cast<U128>(x) * y;
  int shift = (static_cast<uint64_t>(p >> 64) >> 41) != 0 ? 42 : 41;
  uint64_t kept = round_right_to_64(p, shift);
  e += shift;
  return kept;
}

// A nonzero sum x 2^e of up to 127 bits rounded to 64 bits, as the unit holds
// it, and then to a double.
inline double sum_to_double(unsigned sign, U128 sum, int e) {
  uint64_t k;
  int length = bit_length(sum);
  if (length > 64) {
    int shift = length - 64;
    k = round_right_to_64(sum, shift);
    e += shift;
  } else {
    k = static_cast<uint64_t>(sum);
  }
  int bits = 64 - std::countl_zero(k);
  return round_pack_to_double(sign, e + bits - 1, k << (64 - bits), false);
}

}  // namespace

double soft_products_sum_exactly(double a, double b, double c, double d) {
  // Otherwise exactly, in integers.
  Integral x, y, z, w;
  if (integral(a, x) && integral(b, y) && integral(c, z) && integral(d, w)) {
    // Each product exactly, then rounded to 64 bits as the unit does.
    int ep = x.e + y.e, eq = z.e + w.e;
    uint64_t p = product_to_64_bits(x.m, y.m, ep);
    uint64_t q = product_to_64_bits(z.m, w.m, eq);
    unsigned sp = x.sign ^ y.sign, sq = z.sign ^ w.sign;
    if (ep < eq) {
      std::swap(p, q);
      std::swap(ep, eq);
      std::swap(sp, sq);
    }
    // Their sum exactly, when the larger product's exponent is within 63 of
    // the other's: both then fit 128 bits on the smaller one's scale.
    if (ep - eq <= 63) {
      U128 big = static_cast<U128>(p) << (ep - eq);
      U128 sum;
      unsigned sign = sp;
      if (sp == sq) {
        sum = big + q;
      } else if (big >= q) {
        sum = big - q;
      } else {
        sum = q - big;
        sign = sq;
      }
      if (sum != 0 && bit_length(sum) <= 127) return sum_to_double(sign, sum, eq);
    }
  }
  return static_cast<double>(SoftExtended(a) * SoftExtended(b) + SoftExtended(c) * SoftExtended(d));
}

uint32_t soft_truncate_low32(SoftExtended x) {
  if (field_of(x) == kMaxField || is_zero(x)) return 0;
  Unpacked u = unpack(x);
  if (u.exponent < 0) return 0;
  uint32_t n;
  if (u.exponent <= 63) {
    n = static_cast<uint32_t>(u.significand >> (63 - u.exponent));
  } else {
    int shift = u.exponent - 63;
    n = shift >= 32 ? 0 : static_cast<uint32_t>(u.significand << shift);
  }
  return u.sign != 0 ? 0u - n : n;
}

}  // namespace scnturn
