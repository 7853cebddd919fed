// Searches for the arguments whose sine or cosine lies nearest a midpoint
// between two doubles: the hardest to round correctly. Prints the hardest
// found as lines for the MPFR test's table, with how many bits past the last
// place they agree with the midpoint.
//
//   hard_trig_cases <set> <count> <seed>
//   sets: angles (degrees in steps of 1e-5 over [-720, 720], as radians the
//   program computes), random (random doubles over every exponent), small
//   (random doubles in [2^-26, 4])
#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

struct Case {
  double x;
  bool cosine;
  double agreement;  // bits past the 53rd at which the value leaves the midpoint
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: hard_trig_cases angles|random|small count seed\n");
    return 2;
  }
  const char* set = argv[1];
  long count = std::atol(argv[2]);
  std::mt19937_64 random(std::strtoull(argv[3], nullptr, 10));
  mpfr_t x, y, t;
  mpfr_init2(x, 53);
  mpfr_init2(y, 200);
  mpfr_init2(t, 200);
  std::vector<Case> hardest;
  for (long i = 0; i < count; ++i) {
    double a;
    if (std::strcmp(set, "angles") == 0) {
      a = (static_cast<double>(static_cast<long>(random() % 144000001) - 72000000) / 100000.0) / 360.0 *
          -6.283185307;
    } else if (std::strcmp(set, "small") == 0) {
      a = std::ldexp(1.0 + static_cast<double>(random() >> 11) * 0x1p-53,
                     -static_cast<int>(random() % 27) + 2);
    } else {
      a = std::bit_cast<double>(random());
      if (!std::isfinite(a) || std::fabs(a) < 0x1p-26) continue;
    }
    mpfr_set_d(x, a, MPFR_RNDN);
    for (int c = 0; c < 2; ++c) {
      (c ? mpfr_cos : mpfr_sin)(y, x, MPFR_RNDN);
      // The value in units of its last double place: its distance from the
      // nearest midpoint, in bits.
      mpfr_abs(t, y, MPFR_RNDN);
      long e = mpfr_get_exp(t);
      mpfr_mul_2si(t, t, 53 - e, MPFR_RNDN);
      mpfr_frac(t, t, MPFR_RNDN);
      mpfr_sub_d(t, t, 0.5, MPFR_RNDN);
      mpfr_abs(t, t, MPFR_RNDN);
      if (mpfr_zero_p(t)) continue;
      double agreement = -static_cast<double>(mpfr_get_exp(t));
      if (hardest.size() < 20 || agreement > hardest.back().agreement) {
        hardest.push_back({a, c == 1, agreement});
        std::sort(hardest.begin(), hardest.end(),
                  [](const Case& p, const Case& q) { return p.agreement > q.agreement; });
        if (hardest.size() > 20) hardest.pop_back();
      }
    }
  }
  for (const Case& c : hardest)
    std::printf("    {%a, %s},  // %s, %.0f bits\n", c.x, c.cosine ? "true" : "false", set, c.agreement);
  mpfr_clear(x);
  mpfr_clear(y);
  mpfr_clear(t);
  return 0;
}
