#include "fit/levels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scnturn {
namespace {

TEST(Levels, LogAndExpAgreeWithTheLibrary) {
  for (double x : {1e-300, 1e-12, 0.05 / 20000, 0.3, 0.7071, 1.0, 1.4142, 2.0, 10.0, 12345.678, 1e300}) {
    EXPECT_NEAR(log_of(x), std::log(x), 4e-16 * std::max(1.0, std::fabs(std::log(x)))) << x;
  }
  for (double x : {-700.0, -20.0, -1.0, -1e-9, 0.0, 0.5, 3.0, 50.0, 690.0})
    EXPECT_NEAR(exp_of(x) / std::exp(x), 1.0, 1e-13) << x;
}

// P(Z > z) from the library's erfc: the quantiles checked by their tails.
TEST(Levels, QuantilesGiveTheirTails) {
  for (double p : {0.4, 0.05, 0.025, 0.01, 0.02425, 0.001, 1e-5, 0.05 / 40000}) {
    double z = normal_upper(p);
    EXPECT_NEAR(0.5 * std::erfc(z / std::sqrt(2.0)) / p, 1.0, 5e-8) << p;
    EXPECT_NEAR(chi_square2_upper(p), -2 * std::log(p), 1e-12);
  }
  EXPECT_NEAR(normal_upper(0.975), -1.959963984540054, 1e-8);
  // Student's t from its table and, far out, from the normal's.
  EXPECT_NEAR(student_two_sided(0.05, 1), 12.706204736174705, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 2), 4.302652729749464, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 10), 2.228138851986274, 1e-9);
  // Odd degrees past three take the odd series' terms.
  EXPECT_NEAR(student_two_sided(0.01, 3), 5.840909309733349, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 5), 2.570581835636314, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 7), 2.364624251592785, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 9), 2.262157162740992, 1e-9);
  EXPECT_NEAR(student_two_sided(0.01, 30), 2.749995653567, 1e-9);
  EXPECT_NEAR(student_two_sided(0.05, 1000), 1.962339145, 1e-6);
  EXPECT_NEAR(student_two_sided(0.05, 1001), 1.962330, 1e-5);
  EXPECT_NEAR(student_two_sided(0.05, 100000), 1.959987, 1e-5);
  // F(2, m): its tail (1 + 2 x / m)^(-m / 2) at its quantile.
  for (int m : {1, 3, 10, 200})
    for (double p : {0.05, 1e-4}) {
      double x = fisher2_upper(p, m);
      EXPECT_NEAR(std::pow(1 + 2 * x / m, -m / 2.0) / p, 1.0, 1e-10) << m << ", " << p;
    }
  EXPECT_NEAR(chi_square_95(1), 3.841459, 1e-6);
  EXPECT_NEAR(chi_square_95(30), 43.772972, 1e-6);
  EXPECT_NEAR(chi_square_95(31), 44.985343, 1e-2);  // Wilson and Hilferty's, past the table
  EXPECT_NEAR(chi_square_95(100), 124.342113, 3e-3);
  EXPECT_NEAR(chi_square_95(40000), 40466.4, 0.5);
}

}  // namespace
}  // namespace scnturn
