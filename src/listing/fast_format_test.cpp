#include "listing/fast_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace scnturn {
namespace {

std::string fixed(double v, int decimals) {
  char b[400];
  return std::string(b, format_fixed(b, v, decimals));
}

std::string printf_fixed(double v, int decimals) {
  char b[400];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

// The fraction's digits are scaled out without dividing; every value of every
// width is checked.
template <int N>
void expect_every_value_exact(uint32_t limit) {
  for (uint32_t n = 0; n < limit; ++n) {
    char got[8];
    char want[8];
    put_exact_digits<N>(got, n);
    std::snprintf(want, sizeof want, "%0*u", N, n);
    ASSERT_EQ(std::string(got, N), want);
  }
}

TEST(ExactDigits, EveryValueOfEveryWidth) {
  expect_every_value_exact<1>(10);
  expect_every_value_exact<2>(100);
  expect_every_value_exact<3>(1000);
  expect_every_value_exact<4>(10000);
  expect_every_value_exact<5>(100000);
  expect_every_value_exact<6>(1000000);
}

TEST(FormatFixed, MatchesPrintfOnEdgesAndTies) {
  const double inf = std::numeric_limits<double>::infinity();
  const double edges[] = {0.0,          -0.0,          0.5,       1.5,     2.5,         -2.5,
                          0.125,        0.375,         1e-300,    -1e-300, 5e-6,        -5e-6,
                          4.9999999e-6, 0.000015,      0.0000125, 16384.0, 65535.99999, 0x1p43,
                          -0x1p43,      0x1p43 - 1,    1e300,     -1e300,  inf,         -inf,
                          std::nan(""), 999999.999995, 0.0005,    0.0015};
  for (double v : edges) {
    for (int d : {0, 3, 4, 5}) EXPECT_EQ(fixed(v, d), printf_fixed(v, d)) << v << " %." << d << "f";
  }
}

TEST(FormatFixed, MatchesPrintfOnRandomValues) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 300000; ++i) {
    double v;
    switch (i % 4) {
      case 0:  // internal units over 65536, as the listing prints positions
        v = static_cast<double>(static_cast<int64_t>(rng() >> 28) - (int64_t{1} << 35)) / 65536.0;
        break;
      case 1:  // steps of 1/256 and ties at every precision
        v = static_cast<double>(static_cast<int32_t>(rng())) / 256.0 / 1000.0;
        break;
      case 2: {  // any bit pattern
        uint64_t bits = rng();
        std::memcpy(&v, &bits, sizeof v);
        break;
      }
      default:
        v = std::ldexp(static_cast<double>(rng() >> 11), static_cast<int>(rng() % 120) - 100);
    }
    int d = static_cast<int>(i % 7);
    ASSERT_EQ(fixed(v, d), printf_fixed(v, d)) << v;
  }
}

__attribute__((format(printf, 2, 3))) std::string via(bool fast, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s;
  if (fast) {
    char line[kFastLineRoom];
    size_t n = print_fast(line, format, args);
    s = n == kNotRendered ? "(not rendered)" : std::string(line, n);
  } else {
    FILE* f = std::tmpfile();
    std::vfprintf(f, format, args);
    std::rewind(f);
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
  }
  va_end(args);
  return s;
}

TEST(PrintFast, EveryConversionAsPrintfWritesIt) {
  static constexpr char f1[] = "\n #%-3u Model:%04X  Name:%s offset:%u (sz:%d)\n";
  for (unsigned n : {1u, 22u, 333u, 4444u}) {
    EXPECT_EQ(via(true, f1, n, 0xBEEFu, "BALLOON", 65535u, -32768),
              via(false, f1, n, 0xBEEFu, "BALLOON", 65535u, -32768));
  }
  static constexpr char f2[] = "   4 byte marker %c%c%c%c: %% %02X -> %02X %d %d\n";
  EXPECT_EQ(via(true, f2, 'H', 0, 'L', 255, 0x5u, 0x36u, 0, -2147483647 - 1),
            via(false, f2, 'H', 0, 'L', 255, 0x5u, 0x36u, 0, -2147483647 - 1));
  static constexpr char f3[] = "             Original: (%.5f,%.5f) -> (%.5f,%.5f) \n";
  EXPECT_EQ(via(true, f3, 16384.0, -0.0, 1e-9, -123.456789),
            via(false, f3, 16384.0, -0.0, 1e-9, -123.456789));
  std::string long_text(5000, 'x');
  EXPECT_EQ(via(true, "'%s'\n", long_text.c_str()), "(not rendered)");  // left to printf
  // Texts that fit one by one but not together: the line is measured as it grows.
  std::string half_line(500, 'y');
  std::string most_of_a_line(900, 'z');
  EXPECT_EQ(via(true, "%s|%s\n", half_line.c_str(), half_line.c_str()),
            via(false, "%s|%s\n", half_line.c_str(), half_line.c_str()));
  EXPECT_EQ(via(true, "%s|%s\n", most_of_a_line.c_str(), most_of_a_line.c_str()), "(not rendered)");
  EXPECT_EQ(via(true, "at %08lX\n", 1ul), "(not rendered)");
  EXPECT_EQ(via(true, "%5.2f", 1.0), "(not rendered)");
}

}  // namespace
}  // namespace scnturn
