#include "fit/turn_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "fit/adjustment.h"
#include "fit/similarity.h"
#include "numeric/trig.h"

namespace scnturn {

namespace {

constexpr double kDegreesPerRadian = 180.0 / kPi;

double radians(double degrees) { return degrees / kDegreesPerRadian; }

// What a runway with no sigma given weighs: 1 / sigma^2, sigma in radians.
constexpr double kHeadingWeight = kDegreesPerRadian * kDegreesPerRadian / (kHeadingSigma * kHeadingSigma);

TurnFit too_few() {
  TurnFit fit;
  fit.refusal = FitRefusal::kTooFew;
  return fit;
}

// The sums whose angle is the best turn: A = sum of dot products, B = sum
// of the clockwise cross products (each runway adds its own turn, weighed).
struct Sums {
  double a = 0, b = 0;
  double from_square = 0, want_square = 0;  // sums of squared distances
  void add_pair(double ue, double un, double ve, double vn, double w) {
    a += w * (ue * ve + un * vn);
    b += w * (un * ve - ue * vn);
    from_square += w * (ue * ue + un * un);
    want_square += w * (ve * ve + vn * vn);
  }
};

// Each runway's turn's cosine and sine, reckoned once for each turn asked.
std::vector<double> cos_sin_of(const std::vector<RunwayWanted>& runways) {
  std::vector<double> cos_sin;
  cos_sin.reserve(2 * runways.size());
  std::map<double, std::pair<double, double>> known;
  for (const RunwayWanted& r : runways) {
    double turn = radians(runway_turn(r));
    auto found = known.find(turn);
    if (found == known.end())
      found = known.emplace(turn, std::make_pair(rounded_cos(turn), rounded_sin(turn))).first;
    cos_sin.push_back(found->second.first);
    cos_sin.push_back(found->second.second);
  }
  return cos_sin;
}

// The angle from the closed form, made the weighted least squares' own by
// Newton's steps: the runways' unit vectors weigh their residuals by the
// sine where the squares weigh them by the angle itself.
double weighted_optimum(double degrees, const Sums& points, const std::vector<RunwayWanted>& runways,
                        size_t skip) {
  double t = radians(degrees);
  for (int step = 0; step < 4; ++step) {
    double s = rounded_sin(t), c = rounded_cos(t);
    double slope = points.a * s - points.b * c, curve = points.a * c + points.b * s;
    for (size_t i = 0; i < runways.size(); ++i) {
      if (i == skip) continue;
      double weight = runways[i].weight >= 0 ? runways[i].weight : kHeadingWeight;
      slope -= weight * std::remainder(radians(runway_turn(runways[i])) - t, 2 * kPi);
      curve += weight;
    }
    if (!(curve > 0)) break;
    t -= slope / curve;
  }
  return half_turn_range(t * kDegreesPerRadian);
}

// The angle of the sums and the runways, each runway's unit vector added by
// its weight (1 / sigma^2 in radians, as a point's in FS units: the sum is
// then the weighted least squares' to the second order of the residuals).
// The runway `skip` is left out, as if it were not there; `cos_sin` holds
// each runway's turn's cosine and sine.
TurnFit angle_from(Sums sums, size_t points, const std::vector<RunwayWanted>& runways, size_t skip,
                   const double* cos_sin) {
  TurnFit fit;
  const Sums of_points = sums;
  const RunwayWanted* first = nullptr;
  for (size_t i = 0; i < runways.size() && first == nullptr; ++i)
    if (i != skip) first = &runways[i];
  bool one_turn = points == 0 && first != nullptr;
  for (size_t i = 0; i < runways.size(); ++i) {
    if (i == skip) continue;
    const RunwayWanted& r = runways[i];
    double weight = r.weight >= 0 ? r.weight : kHeadingWeight;
    sums.a += weight * cos_sin[2 * i];
    sums.b += weight * cos_sin[2 * i + 1];
    one_turn &= runway_turn(r) == runway_turn(*first);
  }
  if (one_turn) {
    fit.degrees = runway_turn(*first);
    return fit;
  }
  if (sums.a == 0 && sums.b == 0) {
    fit.refusal = FitRefusal::kTooFew;
    return fit;
  }
  fit.degrees = angle_of(sums.b, sums.a);
  if (points > 0 && runways.size() > (skip < runways.size() ? 1u : 0u))
    fit.degrees = weighted_optimum(fit.degrees, of_points, runways, skip);
  return fit;
}

}  // namespace

double angle_of(double y, double x) {
  // As atan2 of the magnitudes, the sign put on after: (y = -0, x < 0) is 180.
  double degrees = arc_tangent2(std::fabs(y), x) * kDegreesPerRadian;
  return y < 0 && degrees != 180.0 ? -degrees : degrees;
}

double runway_turn(const RunwayWanted& runway) {
  double turn = half_turn_range(runway.want_heading - runway.from_heading);
  if (runway.decimals < 0 || runway.decimals > 9) return turn;
  double scale = 1;
  for (int i = 0; i < runway.decimals; ++i) scale *= 10;
  return nearest_whole(turn * scale) / scale;
}

double nearest_whole(double value) {
  double magnitude = std::fabs(value);
  auto whole = static_cast<int64_t>(magnitude);  // toward zero
  if (magnitude - static_cast<double>(whole) >= 0.5) ++whole;
  return value < 0 ? -static_cast<double>(whole) : static_cast<double>(whole);
}

double half_turn_range(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

FitPosition turned(FitPosition at, FitPosition center, double degrees) {
  double s = rounded_sin(radians(degrees)), c = rounded_cos(radians(degrees));
  double e = at.east - center.east, n = at.north - center.north;
  return {center.east + e * c + n * s, center.north - e * s + n * c};
}

namespace {

// No runway is skipped where `skip` is past the last.
constexpr size_t kNone = SIZE_MAX;

// The points' centroids, each point by its weight (with no sigma given, all
// alike): where they are and where they are wanted.
struct Middles {
  FitPosition from, want;
};

Middles middles_of(const std::vector<PointWanted>& points) {
  Middles mid;
  double count = 0;
  for (const PointWanted& p : points) {
    mid.from.east += p.weight * p.from.east, mid.from.north += p.weight * p.from.north;
    mid.want.east += p.weight * p.want.east, mid.want.north += p.weight * p.want.north;
    count += p.weight;
  }
  return {{mid.from.east / count, mid.from.north / count}, {mid.want.east / count, mid.want.north / count}};
}

// The farthest any point lies from where the fit's turn carries it, the
// turn taking `from_mid` onto `want_mid` (about a center: the center both).
void find_worst(TurnFit& fit, const std::vector<PointWanted>& points, FitPosition from_mid,
                FitPosition want_mid) {
  const double s = rounded_sin(radians(fit.degrees)), c = rounded_cos(radians(fit.degrees));
  fit.worst_error = points.empty() ? kUnknown : 0;
  for (size_t i = 0; i < points.size(); ++i) {
    double e = points[i].from.east - from_mid.east, n = points[i].from.north - from_mid.north;
    double off = std::hypot(want_mid.east + e * c + n * s - points[i].want.east,
                            want_mid.north - e * s + n * c - points[i].want.north);
    if (off > fit.worst_error) {
      fit.worst_error = off;
      fit.worst_point = i;
    }
  }
}

// The center of the fit's turn: where it carries the from centroid's move
// to the want centroid, or a shift where there is no turn to speak of.
// `s` and `c` are the turn's sine and cosine.
void place_center(TurnFit& fit, FitPosition from_mid, FitPosition want_mid, double s, double c) {
  // want = R from + t, and t = (I - R) center: the center is where the turn
  // carries the centroid's move.
  double te = want_mid.east - (from_mid.east * c + from_mid.north * s);
  double tn = want_mid.north - (-from_mid.east * s + from_mid.north * c);
  double det = (1 - c) * (1 - c) + s * s;
  double shift = std::sqrt((want_mid.east - from_mid.east) * (want_mid.east - from_mid.east) +
                           (want_mid.north - from_mid.north) * (want_mid.north - from_mid.north));
  if (det < 1e-18) {  // no turn to speak of
    fit.center = from_mid;
    if (shift > 1e-6) fit.refusal = FitRefusal::kShift;
    return;
  }
  fit.center = {((1 - c) * te + s * tn) / det, (-s * te + (1 - c) * tn) / det};
  // The format's coordinates run from 0 to 65536 FS units.
  if (!(fit.center.east >= 0 && fit.center.east < 65536 && fit.center.north >= 0 && fit.center.north < 65536))
    fit.refusal = FitRefusal::kShift;
}

TurnFit and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                   size_t skip, const double* cos_sin) {
  if (points.size() < 2) return too_few();
  const Middles mid = middles_of(points);
  Sums sums;
  for (const PointWanted& p : points) {
    sums.add_pair(p.from.east - mid.from.east, p.from.north - mid.from.north, p.want.east - mid.want.east,
                  p.want.north - mid.want.north, p.weight);
  }
  if (sums.from_square == 0) return too_few();  // every point in one place
  // Wanted all in one place, the points tell no angle: too few, unless
  // they lie too far apart for any reading (below).
  TurnFit fit = angle_from(sums, points.size(), runways, skip, cos_sin);
  if (!std::isfinite(fit.degrees)) {
    fit.refusal = FitRefusal::kUnfit;
    return fit;
  }
  find_worst(fit, points, mid.from, mid.want);
  fit.move = std::hypot(mid.want.east - mid.from.east, mid.want.north - mid.from.north);
  double spread = 0;  // the farthest a point lies from the middle
  for (const PointWanted& p : points)
    spread = std::max(spread, std::hypot(p.from.east - mid.from.east, p.from.north - mid.from.north));
  // A refused fit keeps its center too, to show where its best turn would
  // land each point.
  const FitRefusal before = fit.refusal;
  place_center(fit, mid.from, mid.want, rounded_sin(radians(fit.degrees)), rounded_cos(radians(fit.degrees)));
  const bool shift = before == FitRefusal::kNone && fit.refusal == FitRefusal::kShift;
  fit.refusal = before;
  if (fit.worst_error > kReadingLimit)
    fit.refusal = FitRefusal::kUnfit;
  else if (fit.refusal == FitRefusal::kNone && fit.move > kReadingLimit && fit.move > 2 * spread)
    fit.refusal = FitRefusal::kFarShift;  // about a center beyond every point: a shift, not a turn
  else if (shift)
    fit.refusal = FitRefusal::kShift;
  return fit;
}

TurnFit about(FitPosition center, const std::vector<PointWanted>& points,
              const std::vector<RunwayWanted>& runways, size_t skip, const double* cos_sin) {
  Sums sums;
  for (const PointWanted& p : points) {
    sums.add_pair(p.from.east - center.east, p.from.north - center.north, p.want.east - center.east,
                  p.want.north - center.north, p.weight);
  }
  if (points.empty() && runways.size() == (skip < runways.size() ? 1u : 0u)) return too_few();
  TurnFit fit = angle_from(sums, points.size(), runways, skip, cos_sin);
  fit.center = center;
  if (!std::isfinite(fit.degrees)) {
    fit.refusal = FitRefusal::kUnfit;
    return fit;
  }
  find_worst(fit, points, center, center);
  if (!(fit.worst_error > kReadingLimit)) return fit;  // within, or no point
  // A turn with the center free, which is a turn and a shift, carries
  // every point within a reading's error: the shift is what is wanted.
  TurnFit free = and_center(points, runways, kNone, cos_sin);
  bool carried = points.size() < 2 || free.refusal == FitRefusal::kNone ||
                 free.refusal == FitRefusal::kShift || free.refusal == FitRefusal::kFarShift;
  fit.refusal = carried ? FitRefusal::kFarShift : FitRefusal::kUnfit;
  return fit;
}

// The scale of the similarity on the fit's points, and the refusal it
// makes (see kMaxScaleChange).
TurnFit judged_for_scale(TurnFit fit, const std::vector<PointWanted>& points, double max_scale_change) {
  const Similarity similar = fit_similarity(points);
  const ScaleJudgement judged = judge_scale(similar, max_scale_change);
  fit.scale = similar.scale, fit.scale_se = similar.scale_se, fit.scale_shown = judged.shown;
  // A shift the turn cannot give is no slip of a reading; beyond a
  // reading's error the points must be more than the similarity's own four
  // parameters to tell a scale from a slip.
  const bool stands = fit.refusal == FitRefusal::kNone || fit.refusal == FitRefusal::kShift;
  const bool slip = fit.refusal == FitRefusal::kUnfit || fit.refusal == FitRefusal::kFarShift;
  if (judged.refused && (stands || (slip && judged.shown && similar.freedom > 0)))
    fit.refusal = FitRefusal::kScale;
  return fit;
}

}  // namespace

namespace {

// The points with the weights the fit takes (those without a sigma given
// weighing by the points' shared one) and the runways with theirs.
struct Weighed {
  std::vector<PointWanted> points;
  std::vector<RunwayWanted> runways;
  std::vector<bool> point_given;  // a sigma of its own
};

Weighed weighed(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                double point_sigma) {
  Weighed w{points, runways, std::vector<bool>(points.size())};
  for (size_t i = 0; i < points.size(); ++i) {
    w.point_given[i] = points[i].weight > 0;
    if (!w.point_given[i]) w.points[i].weight = 1 / (point_sigma * point_sigma);
  }
  for (RunwayWanted& r : w.runways)
    if (r.weight < 0) r.weight = kHeadingWeight;
  return w;
}

AdjustInput input_of(const FitPosition* center, const Weighed& w, const TurnFit& fit) {
  AdjustInput in;
  in.free_center = center == nullptr;
  in.degrees = fit.degrees;
  in.center = fit.center;
  in.points = &w.points;
  for (const RunwayWanted& r : w.runways) {
    in.turns.push_back(radians(runway_turn(r)));
    in.runway_weights.push_back(r.weight);
  }
  return in;
}

// The points' shared sigma from the residuals of those without one: their
// sum of squares over their share of the redundancy; 0 where that share is
// too small to tell.
double shared_sigma(const Adjustment& a, const std::vector<bool>& given) {
  double square = 0, redundancy = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    if (given[i]) continue;
    const Block& b = a.blocks[i];
    square += b.r[0] * b.r[0] + b.r[1] * b.r[1];
    redundancy += b.weight * (b.qr[0][0] + b.qr[1][1]);
  }
  if (!(redundancy > kEnoughRedundancy)) return 0;
  return std::max(kSmallestSigma, std::sqrt(square / redundancy));
}

// The fit without constraint `i` (a point, then the runways), refitted with
// the weights of the whole fit.
void refit_without(const FitPosition* center, const Weighed& w, size_t i, const double* cos_sin, LeftOut& l) {
  const size_t n = w.points.size();
  std::vector<PointWanted> points = w.points;
  if (i < n) points.erase(points.begin() + static_cast<long>(i));
  const size_t skip = i < n ? kNone : i - n;
  TurnFit fit = center != nullptr ? about(*center, points, w.runways, skip, cos_sin)
                                  : and_center(points, w.runways, skip, cos_sin);
  if (fit.refusal == FitRefusal::kTooFew || !std::isfinite(fit.degrees)) {
    l.known = false;
    return;
  }
  const FitPosition at = center != nullptr ? *center : fit.center;
  double square = 0;
  for (const PointWanted& p : points) {
    FitPosition got = turned(p.from, at, fit.degrees);
    square += (got.east - p.want.east) * (got.east - p.want.east) +
              (got.north - p.want.north) * (got.north - p.want.north);
  }
  l.known = true;
  l.degrees = fit.degrees;
  l.rms = points.empty() ? kUnknown : std::sqrt(square / static_cast<double>(points.size()));
  if (i < n) {
    FitPosition got = turned(w.points[i].from, at, fit.degrees);
    l.error = std::hypot(got.east - w.points[i].want.east, got.north - w.points[i].want.north);
  } else {
    l.error = half_turn_range(runway_turn(w.runways[skip]) - fit.degrees);
  }
}

// The points' tests where their shared sigma is estimated beside readings
// of known sigma: from the points' own adjustment, so that a wrong point,
// which swells the estimate, does not hand the fit to the other readings
// and hide among the residuals they leave on every point.
void test_points_alone(const FitPosition* center, const Weighed& w, std::vector<LeftOut>& each) {
  const Weighed alone{w.points, {}, w.point_given};
  TurnFit fit = center != nullptr ? about(*center, alone.points, {}, kNone, nullptr)
                                  : and_center(alone.points, {}, kNone, nullptr);
  if (fit.refusal == FitRefusal::kTooFew || !std::isfinite(fit.degrees)) return;
  AdjustInput in = input_of(center, alone, fit);
  in.known = false;
  Adjustment a = adjust(in);
  if (!a.solvable || a.dof < 2) return;
  std::vector<LeftOut> points = test_each(in, a, each.size());
  for (size_t i = 0; i < points.size(); ++i) {
    each[i].fails = points[i].fails;
    each[i].test_ratio = points[i].test_ratio;
    each[i].std_residual = points[i].std_residual;
  }
}

}  // namespace

Adjusted adjust_turn(const FitPosition* center, const std::vector<PointWanted>& points,
                     const std::vector<RunwayWanted>& runways, double max_scale_change) {
  const std::vector<double> cos_sin = cos_sin_of(runways);
  bool shared = false, runway_assumed = false;
  for (const PointWanted& p : points) shared |= !(p.weight > 0);
  for (const RunwayWanted& r : runways) runway_assumed |= r.weight < 0;
  // The points' shared sigma comes from their own residuals, the points
  // fitted alone: where runways joined them, a sigma found together with
  // the fit would grow until the points gave way to a runway that lies.
  // Each fit's residuals give the next sigma, until it settles.
  double sigma = kPointSigma;
  bool estimated = false;
  Adjusted out;
  Weighed w;
  Adjustment a;
  AdjustInput in;
  const std::vector<RunwayWanted> no_runway;
  for (int round = 0; shared && round < kSigmaRounds; ++round) {
    w = weighed(points, no_runway, sigma);
    TurnFit alone = center != nullptr ? about(*center, w.points, no_runway, kNone, cos_sin.data())
                                      : and_center(w.points, no_runway, kNone, cos_sin.data());
    if (alone.refusal == FitRefusal::kTooFew || !std::isfinite(alone.degrees)) break;
    in = input_of(center, w, alone);
    a = adjust(in);
    if (!a.solvable) break;
    double next = shared_sigma(a, w.point_given);
    if (next == 0) break;
    bool settled = std::fabs(next - sigma) <= 1e-12 * sigma;
    estimated = true;
    sigma = next;
    if (settled) break;
  }
  w = weighed(points, runways, sigma);
  out.fit = center != nullptr ? about(*center, w.points, w.runways, kNone, cos_sin.data())
                              : and_center(w.points, w.runways, kNone, cos_sin.data());
  if (out.fit.refusal == FitRefusal::kTooFew || !std::isfinite(out.fit.degrees)) {
    out.fit = judged_for_scale(out.fit, w.points, max_scale_change);
    return out;
  }
  in = input_of(center, w, out.fit);
  a = adjust(in);
  in.known = !shared;
  bool some_given = false;
  for (const PointWanted& p : points) some_given |= p.weight > 0;
  if (shared && some_given) in.point_given = &w.point_given;
  in.test_factor = !shared && !runway_assumed;
  add_adjusted_figures(in, a, out.fit);
  out.fit.point_sigma = shared ? sigma : kUnknown;
  out.fit.point_sigma_estimated = estimated;
  out.each = test_each(in, a, 0);
  if (shared && !some_given && !runways.empty()) test_points_alone(center, w, out.each);
  bool cannot_tell = false;
  name_worst(out.each, cannot_tell);
  out.fit.cannot_tell = cannot_tell;
  size_t refitted = 0;
  for (size_t i = 0; i < out.each.size() && refitted < kRefitFailing; ++i)
    if (out.each[i].fails && out.each[i].known) {
      refit_without(center, w, i, cos_sin.data(), out.each[i]);
      ++refitted;
    }
  // With the center free, one point is too few to fit it.
  if (center == nullptr && points.size() <= 2)
    for (size_t i = 0; i < points.size(); ++i) out.each[i].known = false;
  for (size_t i = 0; i < out.each.size(); ++i) {
    LeftOut& l = out.each[i];
    if (i < points.size()) {
      l.sigma = 1 / std::sqrt(w.points[i].weight);
      l.sigma_assumed = !w.point_given[i];
    } else {
      const size_t r = i - points.size();
      l.sigma = kDegreesPerRadian / std::sqrt(w.runways[r].weight);
      l.sigma_assumed = runways[r].weight < 0;
    }
  }
  out.fit = judged_for_scale(out.fit, w.points, max_scale_change);
  return out;
}

TurnFit fit_turn_about(FitPosition center, const std::vector<PointWanted>& points,
                       const std::vector<RunwayWanted>& runways, double max_scale_change) {
  return adjust_turn(&center, points, runways, max_scale_change).fit;
}

TurnFit fit_turn_and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                            double max_scale_change) {
  return adjust_turn(nullptr, points, runways, max_scale_change).fit;
}

std::vector<LeftOut> leave_each_out(const FitPosition* center, const std::vector<PointWanted>& points,
                                    const std::vector<RunwayWanted>& runways) {
  return adjust_turn(center, points, runways).each;
}

}  // namespace scnturn
