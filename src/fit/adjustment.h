// The least-squares adjustment behind a turn found by fit_turn_about or
// fit_turn_and_center: its normal equations at the solution, the parameters'
// covariance, each constraint's residual, redundancy and standardized
// residual, the test that finds a wrong reading, and each constraint left out
// by one update of the adjustment (time linear in their number).
#pragma once

#include <cstddef>
#include <vector>

#include "fit/turn_fit.h"

namespace scnturn {

// What the adjustment is given: the solved turn (clockwise degrees, about
// `center`, fitted where `free_center`), each point with its weight
// (1 / sigma^2, FS units, all above 0) and each runway's turn asked
// (radians) with its weight (1 / sigma^2, radians). `known`: every sigma was
// given, so that the variance factor is tested and the w test used; otherwise
// the points' sigma was estimated and the residuals are studentized.
struct AdjustInput {
  bool free_center = false;
  double degrees = 0;
  FitPosition center;
  const std::vector<PointWanted>* points = nullptr;
  std::vector<double> turns, runway_weights;
  bool known = true;
  bool test_factor = true;  // the variance factor tested (no sigma assumed)
  // With some points' sigma given and others' estimated: each point's given
  // (else it shares the estimate); null where none is given or all are.
  const std::vector<bool>* point_given = nullptr;
};

// One constraint's share: its readings (2 for a point, 1 for a runway), its
// residuals (wanted less fitted; FS units or radians), their cofactor matrix
// Q_r (the residuals' covariance over the variance factor) and the model's
// derivatives by the parameters.
struct Block {
  int readings = 0;
  double r[2] = {0, 0};
  double qr[2][2] = {{0, 0}, {0, 0}};
  double jacobian[2][3] = {{0, 0, 0}, {0, 0, 0}};
  double weight = 0;
};

struct Adjustment {
  int parameters = 1, dof = 0;
  bool solvable = false;
  double omega = 0;           // the weighted sum of squared residuals
  double q[3][3] = {};        // the inverse of the normal matrix
  std::vector<Block> blocks;  // each point, then each runway
  // The points' unweighted sums that the others' RMS after a left-out update follows from.
  double point_square = 0, point_gradient[3] = {0, 0, 0}, point_normal[3][3] = {};
  size_t point_count = 0;
};

// The adjustment at the solution of `in`.
Adjustment adjust(const AdjustInput& in);

// The fit's figures from it: angle_se, center_se, center_ellipse,
// variance_factor, sigma0, dof and whether the factor is too large.
void add_adjusted_figures(const AdjustInput& in, const Adjustment& a, TurnFit& fit);

// Each constraint's redundancy, standardized residual, test and fit
// without it; the test's level shared among `count` constraints, or among
// those the adjustment can test where they are more.
std::vector<LeftOut> test_each(const AdjustInput& in, const Adjustment& a, size_t count);

// The constraint that fails the test most named (its `outlier` set);
// `cannot_tell` where another fails nearly as much, or the fit without it
// is unknown: the readings are too few to tell which is wrong.
void name_worst(std::vector<LeftOut>& each, bool& cannot_tell);

// The share of a whole fit's false alarms that the test of the constraints allows.
inline constexpr double kTestLevel = 0.03;
// Two constraints whose tests fail within this ratio of each other cannot be
// told apart: neither is named.
inline constexpr double kTellApart = 0.8;

}  // namespace scnturn
