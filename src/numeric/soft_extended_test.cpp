// The software extended type against the x87 unit, bit for bit, over random
// operands of every class that rounding and special values make hard.
#include "numeric/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>

#include "numeric/extended.h"

namespace scnturn {
namespace {

// Operations per kind: 10^6 in the suite (10^5 in an unoptimised build, the
// sanitizers'); SCNTURN_LONG_CHECK=1 makes it 10^7.
[[maybe_unused]] long operation_count() {
  // Only the variable's presence is tested, so SCNTURN_LONG_CHECK=0 selects the long run just as 1
  // does.
  if (std::getenv("SCNTURN_LONG_CHECK")) return 10'000'000;
#ifdef __OPTIMIZE__
  return 1'000'000;
#else
  return 100'000;
#endif
}

// Tests compare doubles by their bits because == would take -0 for +0 and would find a NaN
// different from itself.
uint64_t double_bits(double x) { return std::bit_cast<uint64_t>(x); }

TEST(SoftExtended, ConvertsDoublesExactlyAndBack) {
  // Both zeros, the smallest denormal and another one, the smallest normal (negated) and the
  // largest finite double stand beside ordinary values.
  const double cases[] = {0.0,       -0.0,       1.0, -2.5, 0x1p-1074, -0x1p-1022, 0x1.fffffffffffffp1023,
                          0x1p-1060, 6.283185307};
  for (double x : cases) EXPECT_EQ(double_bits(static_cast<double>(SoftExtended(x))), double_bits(x)) << x;
  SoftExtended one(1.0);
  // 1.0 has exponent 0, stored as the bias 16383 = 0x3FFF, and its leading 1 is held explicitly at
  // bit 63.
  EXPECT_EQ(one.sign_exponent, 0x3FFF);
  EXPECT_EQ(one.significand, 0x8000000000000000u);
}

TEST(SoftExtended, ArithmeticBasics) {
  EXPECT_EQ(static_cast<double>(SoftExtended(1.5) + 2.25), 3.75);
  EXPECT_EQ(static_cast<double>(SoftExtended(1.5) - 2.25), -0.75);
  EXPECT_EQ(static_cast<double>(SoftExtended(1.5) * -2.0), -3.0);
  EXPECT_EQ(static_cast<double>(SoftExtended(1.0) / 4.0), 0.25);
  // 1 + 2^-60 is held, and lost only when rounded to a double.
  SoftExtended near_one = SoftExtended(1.0) + 0x1p-60;
  // Bit 63 is worth 1 here, so 2^-60 lands on bit 63 - 60 = 3, which adds 8 to the significand.
  EXPECT_EQ(near_one.significand, 0x8000000000000008u);
  EXPECT_EQ(static_cast<double>(near_one - 1.0), 0x1p-60);
  EXPECT_TRUE(SoftExtended(-0.0) == SoftExtended(0.0));
  EXPECT_FALSE(SoftExtended(-0.0) < SoftExtended(0.0));
  EXPECT_TRUE(SoftExtended(-1.0) < SoftExtended(-0.5));
  // Truncation goes toward zero: -2.75 becomes -2, or 0xFFFFFFFE modulo 2^32. Rounding down would
  // give -3, or 0xFFFFFFFD.
  EXPECT_EQ(soft_truncate_low32(SoftExtended(-2.75)), 0xFFFFFFFEu);
  EXPECT_EQ(soft_truncate_low32(SoftExtended(0x1p32 + 7.0)), 7u);
  EXPECT_EQ(soft_truncate_low32(SoftExtended(0x1p100)), 0u);
}

// Sums whose rounding turns on the bits shifted out below the last place:
// the x87 unit keeps them as a sticky bit, so a sum just above a tie rounds up.
TEST(SoftExtended, SumsRoundOnTheBitsShiftedOut) {
  // The 1 bits are 63 places apart, more than a double's 53 bits can span, so this value has to be
  // built from its parts.
  const SoftExtended one_and_ulp = SoftExtended::from_bits(0x3FFF, 0x8000000000000001u);  // 1 + 2^-63
  const struct {
    const char* what;
    SoftExtended sum;
    uint64_t significand;
  } cases[] = {
      {"1 + (1 + 2^-63) x 2^-64: above the tie", SoftExtended(1.0) + one_and_ulp * SoftExtended(0x1p-64),
       0x8000000000000001u},
      {"1 + 2^-64: a tie, to even", SoftExtended(1.0) + SoftExtended(0x1p-64), 0x8000000000000000u},
      {"(1 + 2^-63) + 2^-64: a tie, to even", one_and_ulp + SoftExtended(0x1p-64), 0x8000000000000002u},
      {"1 + 2^-64 + 2^-116: above the tie far below", SoftExtended(1.0) + SoftExtended(0x1p-64 + 0x1p-116),
       0x8000000000000001u},
      {"2 - (2^-64 + 2^-127): below the tie", SoftExtended(2.0) - one_and_ulp * SoftExtended(0x1p-64),
       0xFFFFFFFFFFFFFFFFu},
  };
  // From 1 up to 2 the unit is 2^-63, so 2 - 2^-64 lies midway between 2 - 2^-63 and 2 and would
  // go to 2, the even one. The further 2^-127 puts the last case below that midpoint, hence a
  // significand of all ones.
  for (const auto& c : cases) EXPECT_EQ(c.sum.significand, c.significand) << c.what;
}

#if SCNTURN_X87_LONG_DOUBLE

// In memory the unit's format is the 8 significand bytes, lowest first, then the 2 bytes of sign
// and exponent. Copying bytes, with the padding zeroed, keeps every bit, where a conversion by
// value could round.
long double to_native(SoftExtended x) {
  long double n = 0;
  unsigned char bytes[sizeof(long double)] = {};
  std::memcpy(bytes, &x.significand, 8);
  std::memcpy(bytes + 8, &x.sign_exponent, 2);
  std::memcpy(&n, bytes, sizeof n);
  return n;
}

// Only the ten bytes that carry the value are taken. The rest of a long double is padding with no
// defined content, and would make equal numbers look different.
SoftExtended from_native(long double n) {
  unsigned char bytes[sizeof(long double)];
  std::memcpy(bytes, &n, sizeof n);
  SoftExtended x;
  std::memcpy(&x.significand, bytes, 8);
  std::memcpy(&x.sign_exponent, bytes + 8, 2);
  return x;
}

// Stricter than operator==: the two zeros differ here, and a NaN matches itself when sign and
// payload agree.
bool same_bits(SoftExtended a, SoftExtended b) {
  return a.sign_exponent == b.sign_exponent && a.significand == b.significand;
}

::testing::AssertionResult bits_match(const char* what, SoftExtended a, SoftExtended b, SoftExtended soft,
                                      SoftExtended native) {
  if (same_bits(soft, native)) return ::testing::AssertionSuccess();
  char text[200];
  std::snprintf(text, sizeof text,
                "%s of %04x:%016llx and %04x:%016llx: software %04x:%016llx, x87 %04x:%016llx", what,
                a.sign_exponent, static_cast<unsigned long long>(a.significand), b.sign_exponent,
                static_cast<unsigned long long>(b.significand), soft.sign_exponent,
                static_cast<unsigned long long>(soft.significand), native.sign_exponent,
                static_cast<unsigned long long>(native.significand));
  return ::testing::AssertionFailure() << text;
}

// Random canonical values: a normal number of a chosen exponent, a denormal,
// a zero, an infinity or a quiet NaN.
class Operands {
 public:
  // All draws come from this one engine, so an added or removed draw changes every operand after
  // it. The distributions are left to the standard library, so one seed may give other operands on
  // another library.
  explicit Operands(uint64_t seed) : random_(seed) {}

  uint64_t bits() { return random_(); }
  // The sign comes already at bit 15, ready to be joined with an exponent field.
  unsigned sign() { return static_cast<unsigned>(random_() & 1) << 15; }
  // Both ends are included.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  // `field` must be from 1 to 0x7FFE: 0 belongs to zeros and denormals, 0x7FFF to infinities and
  // NaNs. The integer bit is forced on, as a normal number needs.
  SoftExtended normal(int field) {
    return SoftExtended::from_bits(static_cast<uint16_t>(sign() | static_cast<unsigned>(field)),
                                   bits() | 0x8000000000000000u);
  }
  // A shift of at least 1 clears bit 63, as exponent field 0 requires, and the varying shift gives
  // denormals of every width. The result can also be zero, for instance when a shift of 63 leaves
  // a 0 bit.
  SoftExtended denormal() {
    return SoftExtended::from_bits(static_cast<uint16_t>(sign()), bits() >> between(1, 63));
  }
  SoftExtended special() {
    switch (between(0, 3)) {
      case 0:
        return SoftExtended::from_bits(static_cast<uint16_t>(sign()), 0);
      case 1:
        return SoftExtended::from_bits(static_cast<uint16_t>(sign() | 0x7FFF), 0x8000000000000000u);
      case 2: {  // payloads from a few, so that two NaNs often have the same one
        // The shift by 2 leaves bits 62 and 63 to the constant below: the integer bit and the bit
        // that makes the NaN quiet. With two equal payloads only the signs can tell the operands
        // apart.
        uint64_t payload = between(0, 1) ? bits() >> 2 : static_cast<uint64_t>(between(0, 2));
        return SoftExtended::from_bits(static_cast<uint16_t>(sign() | 0x7FFF), 0xC000000000000000u | payload);
      }
      default:
        return denormal();
    }
  }
  SoftExtended any() {
    int pick = between(0, 15);
    if (pick == 0) return special();
    return normal(between(1, 0x7FFE));
  }
  // A value near x: the same or a neighbouring exponent, a significand a few
  // units away, or x itself: sums of the pair cancel.
  SoftExtended near(SoftExtended x) {
    int field = (x.sign_exponent & 0x7FFF) + between(-1, 1);
    // Past either end of the normal range x itself is returned, so a neighbour never turns into an
    // infinity or NaN by its exponent field alone.
    if (field < 1 || field > 0x7FFE) return x;
    // The sum wraps modulo 2^64, and setting bit 63 afterwards keeps the number normal. So
    // 0x8000000000000000 less 1 becomes 0xFFFFFFFFFFFFFFFF with the same field, at the other end
    // of that exponent's range.
    uint64_t s = x.significand + static_cast<uint64_t>(between(-4, 4));
    return SoftExtended::from_bits(static_cast<uint16_t>(sign() | static_cast<unsigned>(field)),
                                   s | 0x8000000000000000u);
  }
  // A significand of few bits at the top, so that products land on ties.
  SoftExtended short_significand(int field, int bits_kept) {
    // The lowest kept bit is set to 1, so the significand has exactly `bits_kept` significant
    // bits, which must be from 1 to 64. Two of 33 bits multiply to 65 or 66 bits ending in a 1,
    // and a 65-bit product is an exact tie at 64.
    uint64_t s = (bits() | 1u) << (64 - bits_kept);
    return SoftExtended::from_bits(static_cast<uint16_t>(sign() | static_cast<unsigned>(field)),
                                   s | 0x8000000000000000u);
  }

 private:
  std::mt19937_64 random_;
};

enum class Kind { kAdd, kSubtract, kMultiply, kDivide };

// Going through the operators tests their forwarding along with the functions behind them.
SoftExtended soft_apply(Kind kind, SoftExtended a, SoftExtended b) {
  switch (kind) {
    case Kind::kAdd:
      return a + b;
    case Kind::kSubtract:
      return a - b;
    case Kind::kMultiply:
      return a * b;
    case Kind::kDivide:
      return a / b;
  }
  return {};
}

SoftExtended native_apply(Kind kind, SoftExtended a, SoftExtended b) {
  // As volatile objects the operands must be read at run time, so the compiler cannot work the
  // result out beforehand.
  volatile long double x = to_native(a), y = to_native(b);
  long double r = 0;
  switch (kind) {
    case Kind::kAdd:
      r = x + y;
      break;
    case Kind::kSubtract:
      r = x - y;
      break;
    case Kind::kMultiply:
      r = x * y;
      break;
    case Kind::kDivide:
      r = x / y;
      break;
  }
  return from_native(r);
}

// One operand pair of a class: what makes that operation hard.
struct OperandClass {
  const char* name;
  // The lambdas below capture nothing and so convert to this plain pointer. Each must set both
  // operands, and may use the kind to aim at results that are hard for that operation.
  void (*make)(Operands& o, Kind kind, SoftExtended& a, SoftExtended& b);
};

const OperandClass kClasses[] = {
    {"any",
     [](Operands& o, Kind, SoftExtended& a, SoftExtended& b) {
       a = o.any();
       b = o.any();
     }},
    {"close exponents",
     [](Operands& o, Kind, SoftExtended& a, SoftExtended& b) {
       // The fields of b stay within 30 to 0x7F46, all normal. Gaps up to 70 pass the 64-bit
       // width, so the smaller operand overlaps the larger, or lies wholly below its last place
       // and acts only through rounding.
       int f = o.between(100, 0x7F00);
       a = o.normal(f);
       b = o.normal(f + o.between(-70, 70));
     }},
    {"cancellation",
     [](Operands& o, Kind, SoftExtended& a, SoftExtended& b) {
       // Starting from 3 to 0x7FFC, near() can move one exponent either way without meeting the
       // ends of the range.
       a = o.normal(o.between(3, 0x7FFC));
       b = o.near(a);
     }},
    {"ties",
     [](Operands& o, Kind kind, SoftExtended& a, SoftExtended& b) {
       int f = o.between(200, 0x7E00);
       if (kind == Kind::kMultiply || kind == Kind::kDivide) {
         a = o.short_significand(f, o.between(30, 36));
         b = o.short_significand(0x3FFF + o.between(-40, 40), o.between(30, 36));
         // Dividing the rounded product by b leads back to the short a, exactly when the product
         // fitted in 64 bits and otherwise to a quotient very close to it.
         if (kind == Kind::kDivide) a = from_native(to_native(a) * to_native(b));
       } else {
         // Half a unit of a's last place, or an odd number of halves.
         a = o.normal(f);
         // With field f - 64, the significand 0x8000000000000000 makes b exactly half of a's unit;
         // with f - 65, a quarter. The other significand is 1 + n/8 times as large, n from 1 to 7:
         // n = 4 gives 0.75 or 0.375 of a unit.
         uint64_t halves = static_cast<uint64_t>(o.between(1, 7)) << 60 | 0x8000000000000000u;
         b = SoftExtended::from_bits(
             static_cast<uint16_t>(o.sign() | static_cast<unsigned>(f - 64 - o.between(0, 1))),
             o.between(0, 1) ? 0x8000000000000000u : halves);
       }
     }},
    {"denormal results",
     [](Operands& o, Kind kind, SoftExtended& a, SoftExtended& b) {
       if (kind == Kind::kMultiply) {
         // The product's field is about the sum of the two less 16383, here at most about 70. The
         // results run from small normals through the denormals to values that underflow to zero.
         a = o.normal(o.between(1, 8000));
         b = o.normal(o.between(1, 16383 - (a.sign_exponent & 0x7FFF) + 70));
       } else if (kind == Kind::kDivide) {
         // The quotient's field is about a's less b's plus 0x3FFF, so from about -299 to 200, on
         // both sides of the denormal range.
         a = o.normal(o.between(1, 200));
         b = o.normal(o.between(0x3FFF, 0x3FFF + 300));
       } else {
         a = o.between(0, 1) ? o.denormal() : o.normal(o.between(1, 3));
         b = o.between(0, 1) ? o.denormal() : o.near(a);
       }
     }},
    {"overflowing results",
     [](Operands& o, Kind kind, SoftExtended& a, SoftExtended& b) {
       if (kind == Kind::kMultiply) {
         // The product's field starts at about 0x7FFE - 3, so some products stay just finite while
         // others overflow.
         a = o.normal(o.between(0x4000, 0x7FFE));
         b = o.normal(o.between(0x7FFE - (a.sign_exponent & 0x7FFF) + 0x3FFF - 3, 0x7FFE));
       } else if (kind == Kind::kDivide) {
         a = o.normal(o.between(0x7F00, 0x7FFE));
         b = o.normal(o.between(0x3F00, 0x3FFF));
       } else {
         // Such a sum overflows only when the signs make the magnitudes add and the carry leaves
         // the top exponent; the other pairs stay finite.
         a = o.normal(0x7FFE);
         b = o.normal(o.between(0x7FF0, 0x7FFE));
       }
     }},
    {"zeros, infinities and NaNs",
     [](Operands& o, Kind, SoftExtended& a, SoftExtended& b) {
       a = o.between(0, 2) ? o.special() : o.any();
       b = o.special();
       if (o.between(0, 1)) std::swap(a, b);
     }},
};

TEST(SoftExtended, ArithmeticMatchesX87BitForBit) {
  const struct {
    Kind kind;
    const char* name;
  } kinds[] = {{Kind::kAdd, "sum"},
               {Kind::kSubtract, "difference"},
               {Kind::kMultiply, "product"},
               {Kind::kDivide, "quotient"}};
  Operands o(20261222);
  long count = operation_count();
  for (const auto& kind : kinds) {
    for (const OperandClass& c : kClasses) {
      // The count is for one operation and is shared by its classes: 1,000,000 over 7 gives
      // 142,857 pairs each.
      long n = count / static_cast<long>(std::size(kClasses));
      int failures = 0;
      // Five failures end a class, so that a broken operation does not flood the log. Stopping
      // early also shifts the operands of the classes that follow.
      for (long i = 0; i < n && failures < 5; ++i) {
        SoftExtended a, b;
        c.make(o, kind.kind, a, b);
        SoftExtended soft = soft_apply(kind.kind, a, b), native = native_apply(kind.kind, a, b);
        ::testing::AssertionResult result = bits_match(kind.name, a, b, soft, native);
        EXPECT_TRUE(result) << " (" << c.name << ")";
        failures += !result;
      }
    }
  }
}

TEST(SoftExtended, ComparisonsMatchX87) {
  Operands o(7);
  long n = operation_count();
  int failures = 0;
  for (long i = 0; i < n && failures < 5; ++i) {
    SoftExtended a = o.any(), b;
    switch (o.between(0, 3)) {
      case 0:
        // The copy may be a NaN, which must compare unequal even to itself.
        b = a;
        break;
      case 1:
        b = o.near(a);
        break;
      case 2:
        b = o.special();
        break;
      default:
        b = o.any();
        break;
    }
    volatile long double x = to_native(a), y = to_native(b);
    // All five operators are checked because <= cannot stand as the opposite of >: with a NaN both
    // are false.
    bool ok = (a < b) == (x < y) && (a > b) == (x > y) && (a == b) == (x == y) && (a <= b) == (x <= y) &&
              (a >= b) == (x >= y);
    EXPECT_TRUE(ok) << a.sign_exponent << ":" << a.significand << " vs " << b.sign_exponent << ":"
                    << b.significand;
    failures += !ok;
  }
}

TEST(SoftExtended, DoubleConversionsMatchX87) {
  Operands o(11);
  long n = operation_count();
  int failures = 0;
  for (long i = 0; i < n && failures < 5; ++i) {
    // From a double: every bit pattern but signalling NaNs, which the unit
    // would quiet on the way in.
    double d = std::bit_cast<double>(o.bits());
    // Bit 51 is the quiet bit of a double; the payload below it stays as drawn.
    if (d != d) d = std::bit_cast<double>(std::bit_cast<uint64_t>(d) | 0x0008000000000000u);
    volatile double vd = d;
    long double nd = vd;
    bool from_ok = same_bits(SoftExtended(d), from_native(nd));
    EXPECT_TRUE(from_ok) << std::hex << std::bit_cast<uint64_t>(d);
    // To a double: values over and around the double range, with ties at the
    // 53rd bit and at every denormal width.
    SoftExtended x;
    switch (o.between(0, 3)) {
      case 0:
        // These exponents run past both ends of the double range: below 2^-1074 toward zero, and
        // from 2^1024 on to infinity.
        x = o.normal(0x3FFF + o.between(-1100, 1030));
        break;
      case 1:
        x = o.normal(0x3FFF + o.between(-1080, -1015));
        break;
      case 2: {
        x = o.normal(0x3FFF + o.between(-1080, 1026));
        int width = o.between(1, 63);
        // The low `width` bits become a 1 followed by zeros, half of 2^width. That is a tie at
        // width 11 for a normal double (64 - 53). At exponent -1030 the last place 2^-1074 is bit
        // 19 of the significand, so there the tie comes at width 19.
        x.significand = (x.significand & ~((uint64_t{1} << width) - 1)) | uint64_t{1} << (width - 1);
        break;
      }
      default:
        x = o.special();
        break;
    }
    volatile long double nx = to_native(x);
    double native = nx;
    bool to_ok = double_bits(static_cast<double>(x)) == double_bits(native);
    EXPECT_TRUE(to_ok) << std::hex << x.sign_exponent << ":" << x.significand;
    // A pass can count two failures, one for each direction.
    failures += !from_ok + !to_ok;
  }
}

TEST(SoftExtended, TruncationsMatchTheNativeOnes) {
  Operands o(13);
  long n = operation_count();
  int failures = 0;
  for (long i = 0; i < n && failures < 5; ++i) {
    SoftExtended x;
    switch (o.between(0, 3)) {
      case 0:
        x = o.normal(0x3FFF + o.between(-2, 70));
        break;  // up to and past 2^63
      case 1:
        // From exponent 95 up, even the last significand bit is worth 2^32 or more, so the
        // expected low word is 0.
        x = o.normal(o.between(0x3FFF, 0x7FFE));
        break;  // huge
      case 2:
        x = o.special();
        break;
      default:
        // Exponents up to 34 pass 2^32 slightly, so the integer part often has bits above the low
        // word that must be dropped.
        x = o.normal(0x3FFF + o.between(-2, 34));
        break;
    }
    bool ok = soft_truncate_low32(x) == truncate_native_low32(to_native(x));
    EXPECT_TRUE(ok) << std::hex << x.sign_exponent << ":" << x.significand;
    failures += !ok;
  }
}

// The rotation's fused forms against the unit evaluating the same expressions:
// positions as the file gives them (whole numbers of up to 33 bits) against a
// sine and cosine, and random doubles of close and distant exponents, where
// the double sum is inexact and a second rounding can land on a tie.
TEST(SoftExtended, RotationExpressionsMatchX87) {
  Operands o(17);
  std::mt19937_64 random(19);
  auto position = [&] {
    // Whole numbers from -2^33 to 2^33 - 1, each exact in a double.
    return static_cast<double>(static_cast<int64_t>(random() % (1ull << 34)) - (1ll << 33));
  };
  // 53 random bits scaled by 2^-53 give a magnitude from 0 up to but not including 1, with no
  // rounding.
  auto unit = [&] { return std::ldexp(static_cast<double>(random() >> 11), -53) * (random() & 1 ? 1 : -1); };
  auto any = [&](int spread) {
    return std::ldexp(1.0 + static_cast<double>(random() >> 12) * 0x1p-52, o.between(-spread, spread)) *
           (random() & 1 ? 1 : -1);
  };
  long n = operation_count();
  int failures = 0;
  for (long i = 0; i < n && failures < 5; ++i) {
    double a, b, c, d;
    switch (i % 6) {
      case 5:  // products near the ends of the range
        // Fields reach well outside what moderate() accepts, so many of these take
        // soft_products_sum_exactly. Some products would overflow a double but fit the extended
        // range.
        a = any(1000), b = any(1000), c = any(1000), d = any(1000);
        break;
      case 0:
        a = unit(), b = position(), c = unit(), d = position();
        break;
      case 4:  // the two products nearly cancel
        a = unit(), b = position(), c = unit();
        // d is the whole number nearest to -ab/c, moved by at most 2, so the leading bits of the
        // products cancel. The error bound grows with the products and not with their small sum,
        // which strains the fast path.
        d = std::nearbyint(-a * b / c) + static_cast<double>(o.between(-2, 2));
        break;
      case 1:
        a = any(4), b = any(4), c = any(4), d = any(4);
        break;
      case 2:
        a = any(60), b = any(60), c = any(60), d = any(60);
        break;
      default:
        // With c and d zero a single product is left. Two positions can need up to 66 bits, so it
        // may round once to 64 bits and again to 53.
        a = position(), b = o.between(0, 3) ? position() : unit(), c = 0, d = 0;
        break;
    }
    volatile long double x = a, y = b, z = c, w = d;
    // Each product and the sum are rounded to 64 bits, and the cast then rounds to 53. This double
    // rounding is what the soft forms must reproduce.
    double native_sum = static_cast<double>(x + y), native_products = static_cast<double>(x * y + z * w);
    bool ok = double_bits(soft_sum_to_double(a, b)) == double_bits(native_sum) &&
              double_bits(soft_products_sum_to_double(a, b, c, d)) == double_bits(native_products);
    EXPECT_TRUE(ok) << std::hexfloat << a << " " << b << " " << c << " " << d;
    failures += !ok;
  }
}

#else

TEST(SoftExtended, ArithmeticMatchesX87BitForBit) {
  // It bears the name of the first x87 comparison, so a build without the unit reports that test
  // as skipped instead of leaving it out.
  GTEST_SKIP() << "no x87 unit on this build to compare with";
}

#endif

}  // namespace
}  // namespace scnturn
