// The sine and cosine against MPFR's correctly rounded ones, over the angles
// the program turns by and over arguments chosen to be hard. Each set also
// counts how often the C library's sine and cosine miss the nearest double,
// for the record: the test prints both counts.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>

#include "numeric/pi_tables.h"
#include "numeric/trig.h"

namespace scnturn {
namespace {

bool long_check() { return std::getenv("SCNTURN_LONG_CHECK") != nullptr; }

// An unoptimised build (the sanitizers') takes every 20th argument of the
// large sets.
#ifdef __OPTIMIZE__
constexpr long kStride = 1;
#else
constexpr long kStride = 20;
#endif

class Mpfr {
 public:
  Mpfr() {
    mpfr_init2(x_, 53);
    mpfr_init2(y_, 53);
  }
  ~Mpfr() {
    mpfr_clear(x_);
    mpfr_clear(y_);
  }
  Mpfr(const Mpfr&) = delete;
  Mpfr& operator=(const Mpfr&) = delete;

  double sin(double x) { return apply(x, mpfr_sin); }
  double cos(double x) { return apply(x, mpfr_cos); }

 private:
  double apply(double x, int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)) {
    mpfr_set_d(x_, x, MPFR_RNDN);  // exact
    f(y_, x_, MPFR_RNDN);
    return mpfr_get_d(y_, MPFR_RNDN);  // exact: the results are never denormal
  }
  mpfr_t x_, y_;
};

uint64_t bits(double x) { return std::bit_cast<uint64_t>(x); }

struct Tally {
  long arguments = 0;
  long ours_wrong = 0;
  long library_wrong = 0;
};

// Checks both functions at every argument `each` hands over, and prints the
// tally of the set.
void check_set(const char* name, const std::function<void(const std::function<void(double)>&)>& each) {
  Mpfr mpfr;
  Tally t;
  each([&](double x) {
    ++t.arguments;
    double want_sin = mpfr.sin(x), want_cos = mpfr.cos(x);
    double got_sin = rounded_sin(x), got_cos = rounded_cos(x);
    bool sin_ok = bits(got_sin) == bits(want_sin), cos_ok = bits(got_cos) == bits(want_cos);
    if (!sin_ok || !cos_ok) {
      if (++t.ours_wrong <= 5) {
        ADD_FAILURE() << std::hexfloat << name << ": at " << x << " sin " << got_sin << " (MPFR " << want_sin
                      << "), cos " << got_cos << " (MPFR " << want_cos << ")";
      }
    }
    t.library_wrong += (bits(std::sin(x)) != bits(want_sin)) + (bits(std::cos(x)) != bits(want_cos));
  });
  std::printf("%-40s %9ld arguments: ours wrong at %ld, the C library's sin or cos wrong %ld times\n", name,
              t.arguments, t.ours_wrong, t.library_wrong);
  EXPECT_EQ(t.ours_wrong, 0) << name;
}

// The radians of an angle, as the program computes them.
double radians_of(double degrees) { return degrees / 360.0 * -6.283185307; }

TEST(RoundedTrig, TablesHoldTheDigitsOfPi) {
  mpfr_t pi, v;
  mpfr_init2(pi, 3000);
  mpfr_init2(v, 3000);
  mpfr_const_pi(pi, MPFR_RNDN);
  auto fraction_words_match = [&](const uint32_t* table) {
    mpfr_frac(v, v, MPFR_RNDN);
    for (int i = 0; i < kPiTableWords; ++i) {
      mpfr_mul_2ui(v, v, 32, MPFR_RNDN);
      auto w = static_cast<uint32_t>(mpfr_get_ui(v, MPFR_RNDZ));
      if (w != table[i]) return false;
      mpfr_frac(v, v, MPFR_RNDN);
    }
    return true;
  };
  mpfr_ui_div(v, 2, pi, MPFR_RNDN);
  EXPECT_TRUE(fraction_words_match(kTwoOverPi));
  mpfr_div_2ui(v, pi, 1, MPFR_RNDN);
  EXPECT_TRUE(fraction_words_match(kHalfPiFraction));
  mpfr_clear(pi);
  mpfr_clear(v);
}

TEST(RoundedTrig, SignedZerosSpecialsAndTinyArguments) {
  EXPECT_EQ(bits(rounded_sin(-0.0)), bits(-0.0));
  EXPECT_EQ(bits(rounded_sin(0.0)), bits(0.0));
  EXPECT_EQ(rounded_cos(-0.0), 1.0);
  EXPECT_TRUE(std::isnan(rounded_sin(INFINITY)));
  EXPECT_TRUE(std::isnan(rounded_cos(-INFINITY)));
  EXPECT_TRUE(std::isnan(rounded_sin(NAN)));
  check_set("denormals, zeros and tiny arguments", [](const auto& f) {
    std::mt19937_64 random(3);
    for (int i = 0; i < 20000; ++i) {
      double x = std::bit_cast<double>(random() >> 12);  // denormal
      f(i % 2 ? -x : x);
      f(std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, -static_cast<int>(random() % 60)));
    }
    f(0x1p-26);
    f(-0x1p-26);
    f(0x1.fffffffffffffp-27);
    f(0x1p-27);
    f(0x1.fffffffffffffp-28);
  });
}

TEST(RoundedTrig, EveryAngleInTenthsAndThousandthsOfADegree) {
  check_set("tenths of a degree, -720 to 720", [](const auto& f) {
    for (long k = -7200; k <= 7200; ++k) f(radians_of(static_cast<double>(k) / 10.0));
  });
  check_set("thousandths of a degree, -720 to 720", [](const auto& f) {
    for (long k = -720000; k <= 720000; k += kStride) f(radians_of(static_cast<double>(k) / 1000.0));
  });
}

TEST(RoundedTrig, RandomDoublesOverAllExponents) {
  check_set("random doubles, every exponent", [](const auto& f) {
    std::mt19937_64 random(5);
    long n = long_check() ? 10'000'000 : 200'000 / kStride;
    for (long i = 0; i < n;) {
      double x = std::bit_cast<double>(random());
      if (!std::isfinite(x)) continue;
      f(x);
      ++i;
    }
  });
}

// Doubles nearest a multiple of pi/2 up to the top of the range, where the
// reduction must keep a thousand bits and more, and their neighbours.
TEST(RoundedTrig, HugeArgumentsNearMultiplesOfHalfPi) {
  check_set("huge arguments near multiples of pi/2", [](const auto& f) {
    mpfr_t half_pi, x, n;
    mpfr_init2(half_pi, 2400);
    mpfr_init2(x, 2400);
    mpfr_init2(n, 2400);
    mpfr_const_pi(half_pi, MPFR_RNDN);
    mpfr_div_2ui(half_pi, half_pi, 1, MPFR_RNDN);
    std::mt19937_64 random(9);
    long count = long_check() ? 200'000 : 20'000 / kStride;
    for (long i = 0; i < count; ++i) {
      double start =
          std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53, static_cast<int>(random() % 1023));
      mpfr_set_d(x, start, MPFR_RNDN);
      mpfr_div(n, x, half_pi, MPFR_RNDN);
      mpfr_rint(n, n, MPFR_RNDN);
      mpfr_mul(x, n, half_pi, MPFR_RNDN);
      double near = mpfr_get_d(x, MPFR_RNDN);
      if (!std::isfinite(near)) continue;
      f(near);
      double below = near, above = near;
      for (int s = 0; s < 2; ++s) {
        below = std::nextafter(below, 0.0);
        above = std::nextafter(above, INFINITY);
        f(below);
        f(above);
      }
    }
    for (double top : {0x1.fffffffffffffp1023, 1e300, -1e300, 0x1p1023, 1e22, radians_of(1e300),
                       radians_of(-1e300), radians_of(1e308)}) {
      f(top);
    }
    mpfr_clear(half_pi);
    mpfr_clear(x);
    mpfr_clear(n);
  });
}

// The arguments whose sine or cosine lies nearest a midpoint between two
// doubles, of 1.8 x 10^8 searched by tools/hard_trig_cases.cpp (angles in steps
// of 10^-5 degrees, random doubles, small arguments), with the bits past the
// last place that they share with the midpoint; and small arguments built so
// that x^2/2 or x^3/6 falls near half a unit of 1 or of x.
TEST(RoundedTrig, HardestCasesFound) {
  check_set("hardest cases found by search", [](const auto& f) {
    const struct {
      double x;
      bool cosine;  // which of the two is hard; both are checked
    } cases[] = {
        {-0x1.3bc2ac1db8f1ep+3, false},    // angles, 26 bits
        {-0x1.4c6b6ac837b91p+3, false},    // angles, 25 bits
        {0x1.2c699b03add61p+3, false},     // angles, 24 bits
        {0x1.2c1a91ae20f3ep-8, true},      // angles, 24 bits
        {0x1.329a455b547b8p+1, true},      // angles, 24 bits
        {-0x1.1a79ad523d2acp+2, true},     // angles, 24 bits
        {-0x1.2c1a91ae20f3ep-8, true},     // angles, 24 bits
        {-0x1.e59151d0963a6p+2, false},    // angles, 24 bits
        {-0x1.ac9cc993dbcd4p+2, true},     // angles, 24 bits
        {0x1.ac9cc993dbcd4p+2, true},      // angles, 24 bits
        {-0x1.c1861d5f0f5a8p+2, false},    // angles, 24 bits
        {-0x1.c3831df61ee7dp+1, false},    // angles, 24 bits
        {0x1.c1861d5f0f5a8p+2, false},     // angles, 24 bits
        {-0x1.2c1a91ae20f3ep-8, true},     // angles, 24 bits
        {-0x1.e59151d0963a6p+2, false},    // angles, 24 bits
        {0x1.4a2aa923551b5p+3, false},     // angles, 23 bits
        {0x1.6a028ef7fae91p+1, false},     // angles, 23 bits
        {-0x1.8cfc88980dc42p+1, true},     // angles, 23 bits
        {0x1.6741a1469da67p+3, false},     // angles, 23 bits
        {0x1.8e25e7542d831p+0, true},      // angles, 23 bits
        {0x1.60055d7185a74p+618, false},   // random, 32 bits
        {-0x1.49b61c64b55ap+647, false},   // random, 27 bits
        {-0x1.c9bb6cfac4da7p+620, false},  // random, 25 bits
        {-0x1.a1cb6a796bep+342, true},     // random, 25 bits
        {0x1.03ecf76c76902p+340, true},    // random, 24 bits
        {-0x1.4535d866db4f9p+657, false},  // random, 23 bits
        {0x1.9834df29e960ep+483, true},    // random, 23 bits
        {-0x1.36471908de00dp+96, false},   // random, 23 bits
        {0x1.da83a1a353c62p+892, false},   // random, 23 bits
        {-0x1.48a11ca084985p+262, true},   // random, 22 bits
        {-0x1.a38ca50822c27p+408, true},   // random, 22 bits
        {-0x1.5bf243f37a53cp+469, true},   // random, 22 bits
        {0x1.cef3a075ac217p+919, false},   // random, 22 bits
        {0x1.e026b0314a093p+902, true},    // random, 22 bits
        {0x1.b4b9545473118p+301, false},   // random, 22 bits
        {0x1.911ae77aa62e8p+692, false},   // random, 22 bits
        {0x1.93c8a41ba53a2p+422, false},   // random, 22 bits
        {0x1.8bb53e2786e13p-7, true},      // random, 22 bits
        {-0x1.36b6e2385defbp+936, false},  // random, 22 bits
        {0x1.672d81465f8e4p+88, true},     // random, 22 bits
        {0x1.a7818c8a5a98p-17, true},      // small, 27 bits
        {0x1.f246ec225f18dp-9, false},     // small, 25 bits
        {0x1.e9b803123b762p-18, true},     // small, 25 bits
        {0x1.2dc8538421b02p-7, true},      // small, 25 bits
        {0x1.44f6273ca2df4p-22, true},     // small, 24 bits
        {0x1.888d7acac6028p-13, true},     // small, 24 bits
        {0x1.d43a429e97b2cp+1, false},     // small, 24 bits
        {0x1.86cbb28a13e9bp-20, false},    // small, 24 bits
        {0x1.4bb1e44e4feb5p-18, true},     // small, 23 bits
        {0x1.2e1e2cb0f4d73p-1, false},     // small, 23 bits
        {0x1.403f4b2522ffbp-3, false},     // small, 23 bits
        {0x1.c131b018fe3f2p-22, false},    // small, 23 bits
        {0x1.089a1bb2d50d3p+1, true},      // small, 23 bits
        {0x1.3dd7bd0c50a49p-21, true},     // small, 23 bits
        {0x1.8cdc2a3b50ecfp-17, true},     // small, 23 bits
        {0x1.ce60605671b2cp-21, true},     // small, 23 bits
        {0x1.b5771d26da979p-16, false},    // small, 23 bits
        {0x1.c261387ed3adcp-18, false},    // small, 23 bits
        {0x1.4c01f478a0d44p-2, false},     // small, 23 bits
        {0x1.bc99a10d746c2p-22, false},    // small, 23 bits
    };
    for (const auto& c : cases) f(c.x);
  });
  check_set("small arguments near a midpoint", [](const auto& f) {
    for (int k = 0; k < 20000; ++k) {
      // cos x = 1 - x^2/2 + ...: x^2/2 near an odd multiple of 2^-54.
      f(std::sqrt((2.0 * k + 1.0) * 0x1p-53));
      // sin x = x - x^3/6 + ...: x^3/6 near half a unit of x's last place.
      double x = std::ldexp(1.0 + k * 0x1p-20, -20);
      f(std::cbrt(3.0 * x * 0x1p-52 * (2 * (k % 7) + 1)));
    }
  });
}

}  // namespace
}  // namespace scnturn
