#include "fit/adjustment.h"

#include <algorithm>
#include <cmath>

#include "fit/levels.h"
#include "numeric/trig.h"

namespace scnturn {

namespace {

constexpr double kDegreesPerRadian = 180.0 / kPi;

// A symmetric 2 x 2 matrix's eigenvalues (larger first) and the unit
// eigenvector of the larger.
struct Eigen2 {
  double large = 0, small = 0, e = 1, n = 0;
};
Eigen2 eigen_of(double a, double b, double d) {
  Eigen2 out;
  double mean = (a + d) / 2, half = (a - d) / 2, r = std::sqrt(half * half + b * b);
  out.large = mean + r, out.small = mean - r;
  double x1 = b, y1 = out.large - a, x2 = out.large - d, y2 = b;
  double n1 = x1 * x1 + y1 * y1, n2 = x2 * x2 + y2 * y2;
  double x = n1 >= n2 ? x1 : x2, y = n1 >= n2 ? y1 : y2, length = std::sqrt(std::max(n1, n2));
  if (length > 0) out.e = x / length, out.n = y / length;
  return out;
}

// The inverse of a symmetric matrix of size 1 or 3; false where it is singular.
bool invert(const double n[3][3], int size, double q[3][3]) {
  if (size == 1) {
    if (!(n[0][0] > 0)) return false;
    q[0][0] = 1 / n[0][0];
    return true;
  }
  double c00 = n[1][1] * n[2][2] - n[1][2] * n[2][1], c01 = n[1][2] * n[2][0] - n[1][0] * n[2][2],
         c02 = n[1][0] * n[2][1] - n[1][1] * n[2][0];
  double det = n[0][0] * c00 + n[0][1] * c01 + n[0][2] * c02;
  double scale = n[0][0] * n[1][1] * n[2][2];
  if (!(std::fabs(det) > 1e-12 * std::fabs(scale)) || !std::isfinite(det)) return false;
  q[0][0] = c00 / det, q[0][1] = c01 / det, q[0][2] = c02 / det;
  q[1][1] = (n[0][0] * n[2][2] - n[0][2] * n[2][0]) / det;
  q[1][2] = (n[0][2] * n[1][0] - n[0][0] * n[1][2]) / det;
  q[2][2] = (n[0][0] * n[1][1] - n[0][1] * n[1][0]) / det;
  q[1][0] = q[0][1], q[2][0] = q[0][2], q[2][1] = q[1][2];
  return true;
}

// J Q J^T of a block's rows.
void spread(const Adjustment& a, const Block& b, double out[2][2]) {
  for (int i = 0; i < b.readings; ++i)
    for (int j = 0; j < b.readings; ++j) {
      double sum = 0;
      for (int k = 0; k < a.parameters; ++k)
        for (int l = 0; l < a.parameters; ++l) sum += b.jacobian[i][k] * a.q[k][l] * b.jacobian[j][l];
      out[i][j] = sum;
    }
}

}  // namespace

// The parameters: the angle (radians), and with the center free the shift
// of the points' weighted centroid (east, north), in which the normal
// equations are well conditioned at any angle; the center's covariance
// follows from the shift's (add_adjusted_figures). Redundancy numbers and
// left-out updates do not depend on the choice.
Adjustment adjust(const AdjustInput& in) {
  Adjustment a;
  const std::vector<PointWanted>& points = *in.points;
  a.parameters = in.free_center ? 3 : 1;
  const double t = in.degrees / kDegreesPerRadian, s = rounded_sin(t), c = rounded_cos(t);
  // With the center free, the turn carries the points' weighted centroid
  // onto their wanted one (the least squares' shift, whatever the center).
  FitPosition about = in.center, onto = in.center;
  if (in.free_center) {
    double w = 0, e = 0, n = 0, we = 0, wn = 0;
    for (const PointWanted& p : points) {
      w += p.weight, e += p.weight * p.from.east, n += p.weight * p.from.north;
      we += p.weight * p.want.east, wn += p.weight * p.want.north;
    }
    if (w > 0) about = {e / w, n / w}, onto = {we / w, wn / w};
  }
  double normal[3][3] = {};
  a.blocks.reserve(points.size() + in.turns.size());
  for (const PointWanted& p : points) {
    Block b;
    b.readings = 2, b.weight = p.weight;
    double de = p.from.east - about.east, dn = p.from.north - about.north;
    double qe = de * c + dn * s, qn = -de * s + dn * c;
    b.r[0] = p.want.east - (onto.east + qe), b.r[1] = p.want.north - (onto.north + qn);
    b.jacobian[0][0] = qn, b.jacobian[1][0] = -qe;
    if (in.free_center) b.jacobian[0][1] = 1, b.jacobian[1][2] = 1;
    a.blocks.push_back(b);
  }
  for (size_t j = 0; j < in.turns.size(); ++j) {
    Block b;
    b.readings = 1, b.weight = in.runway_weights[j];
    b.r[0] = std::remainder(in.turns[j] - t, 2 * kPi);
    b.jacobian[0][0] = 1;
    a.blocks.push_back(b);
  }
  for (const Block& b : a.blocks) {
    for (int i = 0; i < b.readings; ++i) {
      a.omega += b.weight * b.r[i] * b.r[i];
      for (int k = 0; k < a.parameters; ++k)
        for (int l = 0; l < a.parameters; ++l) normal[k][l] += b.weight * b.jacobian[i][k] * b.jacobian[i][l];
    }
    if (b.readings != 2) continue;
    ++a.point_count;
    for (int i = 0; i < 2; ++i) {
      a.point_square += b.r[i] * b.r[i];
      for (int k = 0; k < a.parameters; ++k) {
        a.point_gradient[k] += b.jacobian[i][k] * b.r[i];
        for (int l = 0; l < a.parameters; ++l) a.point_normal[k][l] += b.jacobian[i][k] * b.jacobian[i][l];
      }
    }
  }
  a.dof = static_cast<int>(2 * points.size() + in.turns.size()) - a.parameters;
  a.solvable = invert(normal, a.parameters, a.q);
  if (!a.solvable) return a;
  for (Block& b : a.blocks) {
    double jqj[2][2];
    spread(a, b, jqj);
    for (int i = 0; i < b.readings; ++i)
      for (int j = 0; j < b.readings; ++j) b.qr[i][j] = (i == j ? 1 / b.weight : 0) - jqj[i][j];
  }
  return a;
}

void add_adjusted_figures(const AdjustInput& in, const Adjustment& a, TurnFit& fit) {
  fit.dof = a.dof;
  if (!a.solvable) return;
  if (a.dof > 0) fit.variance_factor = a.omega / a.dof;
  if (in.test_factor && a.dof > 0) fit.factor_too_large = a.omega > chi_square_95(a.dof);
  // The points' residuals over their share of the redundancy: one reading's error.
  double square = 0, redundancy = 0;
  for (const Block& b : a.blocks) {
    if (b.readings != 2) continue;
    square += b.r[0] * b.r[0] + b.r[1] * b.r[1];
    redundancy += b.weight * (b.qr[0][0] + b.qr[1][1]);
  }
  if (redundancy > kEnoughRedundancy) fit.sigma0 = std::sqrt(square / redundancy);
  if (a.dof <= 0 && !in.known) return;  // no residual to scale the errors by
  fit.angle_se = std::sqrt(a.q[0][0]) * kDegreesPerRadian;
  if (!in.free_center) return;
  // c = (I - R)^-1 (t - R m + m - ...): the center moves with the shift by
  // (I - R)^-1 and with the angle by (I - R)^-1 P R (c - m), P R d the turn's
  // derivative of R d.
  const double t = in.degrees / kDegreesPerRadian, s = rounded_sin(t), c = rounded_cos(t);
  double det = (1 - c) * (1 - c) + s * s;
  if (!(det > 1e-18)) return;
  // (I - R) = [[1 - c, -s], [s, 1 - c]] in (east, north); its inverse.
  double inv[2][2] = {{(1 - c) / det, s / det}, {-s / det, (1 - c) / det}};
  const std::vector<PointWanted>& points = *in.points;
  double w = 0, me = 0, mn = 0;
  for (const PointWanted& p : points)
    w += p.weight, me += p.weight * p.from.east, mn += p.weight * p.from.north;
  me /= w, mn /= w;
  double de = in.center.east - me, dn = in.center.north - mn;
  double qe = de * c + dn * s, qn = -de * s + dn * c;  // R (c - m)
  double g[2][3];
  for (int i = 0; i < 2; ++i) {
    g[i][0] = inv[i][0] * qn + inv[i][1] * -qe;
    g[i][1] = inv[i][0], g[i][2] = inv[i][1];
  }
  double cov[2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      double sum = 0;
      for (int k = 0; k < 3; ++k)
        for (int l = 0; l < 3; ++l) sum += g[i][k] * a.q[k][l] * g[j][l];
      cov[i][j] = sum;
    }
  fit.center_se_east = std::sqrt(cov[0][0]), fit.center_se_north = std::sqrt(cov[1][1]);
  Eigen2 axes = eigen_of(cov[0][0], cov[0][1], cov[1][1]);
  fit.center_ellipse.major = std::sqrt(std::max(0.0, axes.large));
  fit.center_ellipse.minor = std::sqrt(std::max(0.0, axes.small));
  double bearing = angle_of(axes.e, axes.n);  // clockwise from grid north
  if (bearing < 0) bearing += 180;
  if (bearing >= 180) bearing -= 180;
  fit.center_ellipse.bearing = bearing;
}

namespace {

// A block's test: its statistic r^T Q_r^+ r over the directions it checks,
// their number, and the redundancy left in them.
struct Test {
  int rank = 0;
  double statistic = 0, redundancy = 0;
  double inverse[2][2] = {{0, 0}, {0, 0}};  // Q_r's pseudo-inverse
};

// A redundancy below this, in a reading's direction, checks nothing.
constexpr double kChecks = 1e-9;

Test test_of(const Block& b) {
  Test t;
  if (b.readings == 1) {
    t.redundancy = b.weight * b.qr[0][0];
    if (t.redundancy > kChecks) {
      t.rank = 1;
      t.inverse[0][0] = 1 / b.qr[0][0];
      t.statistic = b.r[0] * b.r[0] * t.inverse[0][0];
    }
    return t;
  }
  Eigen2 e = eigen_of(b.qr[0][0], b.qr[0][1], b.qr[1][1]);
  t.redundancy = b.weight * (e.large + e.small) / 2;
  const double vectors[2][2] = {{e.e, e.n}, {-e.n, e.e}}, values[2] = {e.large, e.small};
  for (int k = 0; k < 2; ++k) {
    if (!(b.weight * values[k] > kChecks)) continue;
    ++t.rank;
    double along = vectors[k][0] * b.r[0] + vectors[k][1] * b.r[1];
    t.statistic += along * along / values[k];
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) t.inverse[i][j] += vectors[k][i] * vectors[k][j] / values[k];
  }
  return t;
}

// The fit without block `b`, by one update: its angle (degrees), the other
// points' RMS, and the constraint's own residual against it.
void leave_out(const AdjustInput& in, const Adjustment& a, const Block& b, const Test& t, LeftOut& l) {
  double u[2] = {0, 0};  // Q_r^+ r
  for (int i = 0; i < b.readings; ++i)
    for (int j = 0; j < b.readings; ++j) u[i] += t.inverse[i][j] * b.r[j];
  double delta[3] = {0, 0, 0};  // the parameters' change: -Q J^T Q_r^+ r
  for (int k = 0; k < a.parameters; ++k)
    for (int l2 = 0; l2 < a.parameters; ++l2)
      for (int i = 0; i < b.readings; ++i) delta[k] -= a.q[k][l2] * b.jacobian[i][l2] * u[i];
  l.known = true;
  l.degrees = in.degrees + delta[0] * kDegreesPerRadian;
  // The others' squared residuals r - J delta, from the points' sums less this block's share.
  double square = a.point_square, gradient[3], normal[3][3];
  size_t count = a.point_count;
  for (int k = 0; k < 3; ++k) {
    gradient[k] = a.point_gradient[k];
    for (int m = 0; m < 3; ++m) normal[k][m] = a.point_normal[k][m];
  }
  if (b.readings == 2) {
    --count;
    for (int i = 0; i < 2; ++i) {
      square -= b.r[i] * b.r[i];
      for (int k = 0; k < a.parameters; ++k) {
        gradient[k] -= b.jacobian[i][k] * b.r[i];
        for (int m = 0; m < a.parameters; ++m) normal[k][m] -= b.jacobian[i][k] * b.jacobian[i][m];
      }
    }
  }
  double others = square;
  for (int k = 0; k < a.parameters; ++k) {
    others -= 2 * delta[k] * gradient[k];
    for (int m = 0; m < a.parameters; ++m) others += delta[k] * normal[k][m] * delta[m];
  }
  l.rms = count > 0 ? std::sqrt(std::max(0.0, others) / static_cast<double>(count)) : kUnknown;
  // Its own residual against the others' fit: W^-1 Q_r^+ r.
  if (b.readings == 2)
    l.error = std::hypot(u[0], u[1]) / b.weight;
  else
    l.error = u[0] / b.weight * kDegreesPerRadian;
}

}  // namespace

namespace {

// Whether block i shares the points' estimated sigma (with some points'
// sigma given, only those given none do).
bool shares(const AdjustInput& in, size_t i) {
  if (in.known) return false;
  if (in.point_given == nullptr) return true;
  return i < in.point_given->size() && !(*in.point_given)[i];
}

// The residuals and the redundancy that a block is studentized against, and
// the critical values at the test's level for its degrees of freedom left.
struct Pool {
  double square = 0;
  int dof = 0;
  double student[2] = {0, 0};  // by the block's rank
  void levels(double level) {
    if (dof - 1 >= 1) {
      double t = student_two_sided(level, dof - 1);
      student[0] = t * t;
    }
    if (dof - 2 >= 1) student[1] = fisher2_upper(level, dof - 2);
  }
};

// The sharing points' own share of the residuals and the redundancy.
Pool shared_pool(const AdjustInput& in, const Adjustment& a) {
  double square = 0, redundancy = 0;
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    if (!shares(in, i)) continue;
    const Block& b = a.blocks[i];
    square += b.weight * (b.r[0] * b.r[0] + b.r[1] * b.r[1]);
    redundancy += b.weight * (b.qr[0][0] + b.qr[1][1]);
  }
  Pool p;
  p.square = square, p.dof = static_cast<int>(nearest_whole(redundancy));
  return p;
}

}  // namespace

// With every sigma given, each block by the w test. With the points' sigma
// estimated, each by its externally studentized residual: against the
// whole fit's residuals, or, where some points have a sigma given, a point
// sharing the estimate against the sharing points' own share (a loose
// reading of known sigma then cannot swell it).
std::vector<LeftOut> test_each(const AdjustInput& in, const Adjustment& a, size_t count) {
  std::vector<LeftOut> out(a.blocks.size());
  if (!a.solvable) return out;
  std::vector<Test> tests(a.blocks.size());
  Pool whole;
  whole.square = a.omega, whole.dof = a.dof;
  Pool shared = in.point_given != nullptr ? shared_pool(in, a) : whole;
  auto pool_of = [&](size_t i) -> const Pool* {
    if (in.known) return nullptr;
    return shares(in, i) ? &shared : &whole;
  };
  size_t tested = 0;
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    tests[i] = test_of(a.blocks[i]);
    out[i].redundancy = tests[i].redundancy;
    const Pool* pool = pool_of(i);
    bool testable = tests[i].rank > 0 && (pool == nullptr || pool->dof - tests[i].rank >= 1);
    if (testable) ++tested;
    if (tests[i].rank < a.blocks[i].readings) continue;  // leaving it out leaves too few
    leave_out(in, a, a.blocks[i], tests[i], out[i]);
  }
  if (tested == 0) return out;
  // Bonferroni's share of the whole fit's level for each constraint tested:
  // the w test's chi-square by the block's rank, and the externally
  // studentized residual's F (t squared for one reading).
  const double level = kTestLevel / static_cast<double>(std::max(tested, count));
  const double z = normal_upper(level / 2);
  const double known_of[2] = {z * z, chi_square2_upper(level) / 2};
  if (!in.known) {
    whole.levels(level);
    if (in.point_given != nullptr)
      shared.levels(level);
    else
      shared = whole;
  }
  for (size_t i = 0; i < a.blocks.size(); ++i) {
    const Test& t = tests[i];
    if (t.rank == 0) continue;
    const Block& b = a.blocks[i];
    double value = t.statistic / t.rank, critical = known_of[t.rank - 1], scale = 1;
    if (const Pool* pool = pool_of(i)) {
      int left = pool->dof - t.rank;
      if (left < 1) continue;
      double others = std::max(0.0, pool->square - t.statistic) / left;
      scale = pool->square / pool->dof;
      value = others > 0 ? value / others : HUGE_VAL;
      critical = pool->student[t.rank - 1];
    }
    out[i].std_residual =
        b.readings == 1 ? b.r[0] * std::sqrt(t.inverse[0][0] / scale) : std::sqrt(t.statistic / scale);
    out[i].test_ratio = value / critical;
    out[i].fails = out[i].test_ratio > 1;
  }
  return out;
}

void name_worst(std::vector<LeftOut>& each, bool& cannot_tell) {
  cannot_tell = false;
  size_t worst = each.size();
  for (size_t i = 0; i < each.size(); ++i)
    if (each[i].fails && (worst == each.size() || each[i].test_ratio > each[worst].test_ratio)) worst = i;
  if (worst == each.size()) return;
  for (size_t i = 0; i < each.size(); ++i)
    if (i != worst && each[i].fails && each[i].test_ratio >= kTellApart * each[worst].test_ratio)
      cannot_tell = true;
  if (!each[worst].known) cannot_tell = true;
  if (!cannot_tell) each[worst].outlier = true;
}

}  // namespace scnturn
