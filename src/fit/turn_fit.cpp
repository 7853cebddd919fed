#include "fit/turn_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "numeric/trig.h"

namespace scnturn {

namespace {

constexpr double kDegreesPerRadian = 180.0 / kPi;

double radians(double degrees) { return degrees / kDegreesPerRadian; }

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

// The figures of the fit from the points' sums: `parameters` are the
// turn's besides the angle (two for a fitted center), each point giving two
// readings. The residuals' variance is their sum over the readings left.
void add_figures(TurnFit& fit, const Sums& points, size_t count, int parameters, bool errors) {
  const double readings = 2.0 * static_cast<double>(count);
  if (points.from_square <= 0) return;
  double similar = points.a * points.a + points.b * points.b;
  fit.scale = std::sqrt(similar) / points.from_square;
  double t = radians(fit.degrees);
  if (errors && readings - 1 - parameters > 0) {
    double turned_dot = points.a * rounded_cos(t) + points.b * rounded_sin(t);
    double residual = std::max(0.0, points.from_square + points.want_square - 2 * turned_dot);
    double s = std::sqrt(residual / (readings - 1 - parameters));
    fit.angle_se = s / std::sqrt(points.from_square) * kDegreesPerRadian;
    if (parameters > 0) {
      double half = std::fabs(rounded_sin(t / 2));
      fit.center_se = half > 1e-9 ? s / std::sqrt(static_cast<double>(count)) / (2 * half) : kUnknown;
    }
  }
  if (readings - 2 - parameters > 0) {
    double left = std::max(0.0, points.want_square - similar / points.from_square);
    fit.scale_se = std::sqrt(left / (readings - 2 - parameters)) / std::sqrt(points.from_square);
  }
}

// Whether the points show a change of scale: more than the tolerance, and
// more than its own errors allow (or far beyond what any errors allow).
bool shows_scale(const TurnFit& fit) {
  double off = std::fabs(fit.scale - 1);
  bool far = !(fit.scale * kScaleFar >= 1 && fit.scale <= kScaleFar);
  return off > kScaleTolerance && (std::isnan(fit.scale_se) || off > kScaleSigmas * fit.scale_se || far);
}

// The angle of the sums and the runways, and what a runway weighed.
// `errors`: the angle's and the center's standard errors too (the scale's
// and the scale itself always, which tell a refusal). The runway `skip` is
// left out, as if it were not there (a leave-one-out fit copies nothing).
TurnFit angle_from(Sums sums, size_t points, const std::vector<RunwayWanted>& runways, int parameters,
                   bool errors, size_t skip) {
  TurnFit fit;
  const Sums of_points = sums;
  fit.runway_weight = points > 0 ? sums.from_square / static_cast<double>(points) : 1.0;
  if (fit.runway_weight == 0) fit.runway_weight = 1.0;
  const RunwayWanted* first = nullptr;
  for (size_t i = 0; i < runways.size() && first == nullptr; ++i)
    if (i != skip) first = &runways[i];
  bool one_turn = points == 0 && first != nullptr;
  double last_turn = std::nan(""), cos_turn = 0, sin_turn = 0;  // runways of one turn, reckoned once
  for (size_t i = 0; i < runways.size(); ++i) {
    if (i == skip) continue;
    const RunwayWanted& r = runways[i];
    double turn = radians(runway_turn(r));
    double weight = r.weight >= 0 ? r.weight : fit.runway_weight;
    if (turn != last_turn) {
      last_turn = turn;
      cos_turn = rounded_cos(turn);
      sin_turn = rounded_sin(turn);
    }
    sums.a += weight * cos_turn;
    sums.b += weight * sin_turn;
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
  add_figures(fit, of_points, points, parameters, errors);
  if (shows_scale(fit)) fit.refusal = FitRefusal::kScale;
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

TurnFit and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                   bool errors, size_t skip = kNone) {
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
  TurnFit fit = angle_from(sums, points.size(), runways, 2, errors, skip);
  if (!std::isfinite(fit.degrees)) {
    fit.refusal = FitRefusal::kUnfit;
    return fit;
  }
  find_worst(fit, points, mid.from, mid.want);
  fit.move = std::hypot(mid.want.east - mid.from.east, mid.want.north - mid.from.north);
  double spread = 0;  // the farthest a point lies from the middle
  for (const PointWanted& p : points)
    spread = std::max(spread, std::hypot(p.from.east - mid.from.east, p.from.north - mid.from.north));
  // want = R from + t, and t = (I - R) center: the center is where the turn
  // carries the centroid's move. A refused fit keeps it too, to show where
  // its best turn would land each point.
  double s = rounded_sin(radians(fit.degrees)), c = rounded_cos(radians(fit.degrees));
  double te = mid.want.east - (mid.from.east * c + mid.from.north * s);
  double tn = mid.want.north - (-mid.from.east * s + mid.from.north * c);
  double det = (1 - c) * (1 - c) + s * s;
  bool no_turn = det < 1e-18;  // no turn to speak of
  fit.center =
      no_turn ? mid.from : FitPosition{((1 - c) * te + s * tn) / det, (-s * te + (1 - c) * tn) / det};
  // The format's coordinates run from 0 to 65536 FS units.
  bool in_range =
      fit.center.east >= 0 && fit.center.east < 65536 && fit.center.north >= 0 && fit.center.north < 65536;
  if (fit.worst_error > kReadingLimit)
    fit.refusal = FitRefusal::kUnfit;
  else if (fit.refusal == FitRefusal::kNone && fit.move > kReadingLimit && fit.move > 2 * spread)
    fit.refusal = FitRefusal::kFarShift;  // about a center beyond every point: a shift, not a turn
  else if (fit.refusal == FitRefusal::kNone && (no_turn ? fit.move > 1e-6 : !in_range))
    fit.refusal = FitRefusal::kShift;
  return fit;
}

TurnFit about(FitPosition center, const std::vector<PointWanted>& points,
              const std::vector<RunwayWanted>& runways, bool errors, size_t skip = kNone) {
  Sums sums;
  for (const PointWanted& p : points) {
    sums.add_pair(p.from.east - center.east, p.from.north - center.north, p.want.east - center.east,
                  p.want.north - center.north, p.weight);
  }
  if (points.empty() && runways.size() == (skip < runways.size() ? 1u : 0u)) return too_few();
  TurnFit fit = angle_from(sums, points.size(), runways, 0, errors, skip);
  fit.center = center;
  if (!std::isfinite(fit.degrees)) {
    fit.refusal = FitRefusal::kUnfit;
    return fit;
  }
  find_worst(fit, points, center, center);
  if (!(fit.worst_error > kReadingLimit)) return fit;  // within, or no point
  // A turn with the center free, which is a turn and a shift, carries
  // every point within a reading's error: the shift is what is wanted.
  TurnFit free = and_center(points, runways, false);
  bool carried = points.size() < 2 || free.refusal == FitRefusal::kNone ||
                 free.refusal == FitRefusal::kShift || free.refusal == FitRefusal::kFarShift;
  fit.refusal = carried ? FitRefusal::kFarShift : FitRefusal::kUnfit;
  return fit;
}

}  // namespace

TurnFit fit_turn_about(FitPosition center, const std::vector<PointWanted>& points,
                       const std::vector<RunwayWanted>& runways) {
  return about(center, points, runways, true);
}

TurnFit fit_turn_and_center(const std::vector<PointWanted>& points,
                            const std::vector<RunwayWanted>& runways) {
  return and_center(points, runways, true);
}

namespace {

// The other points' residuals under a turn by the angle whose sine and
// cosine are s and c: their RMS, FS units.
double others_rms(const std::vector<PointWanted>& points, size_t left, FitPosition center, double s,
                  double c) {
  double square = 0;
  size_t count = 0;
  for (size_t j = 0; j < points.size(); ++j) {
    if (j == left) continue;
    double e = points[j].from.east - center.east, n = points[j].from.north - center.north;
    FitPosition got{center.east + e * c + n * s, center.north - e * s + n * c};
    square += (got.east - points[j].want.east) * (got.east - points[j].want.east) +
              (got.north - points[j].want.north) * (got.north - points[j].want.north);
    ++count;
  }
  return count > 0 ? std::sqrt(square / static_cast<double>(count)) : kUnknown;
}

TurnFit fit_without(const FitPosition* center, const std::vector<PointWanted>& points,
                    const std::vector<RunwayWanted>& runways, size_t skip = kNone) {
  return center != nullptr ? about(*center, points, runways, false, skip)
                           : and_center(points, runways, false, skip);
}

}  // namespace

std::vector<LeftOut> leave_each_out(const FitPosition* center, const std::vector<PointWanted>& points,
                                    const std::vector<RunwayWanted>& runways) {
  std::vector<LeftOut> out;
  for (size_t i = 0; i < points.size(); ++i) {
    LeftOut l;
    std::vector<PointWanted> others = points;
    others.erase(others.begin() + static_cast<long>(i));
    TurnFit fit = fit_without(center, others, runways);
    if (fit.refusal != FitRefusal::kTooFew && points.size() >= 3) {
      FitPosition at = center != nullptr ? *center : fit.center;
      const double s = rounded_sin(radians(fit.degrees)), c = rounded_cos(radians(fit.degrees));
      double e = points[i].from.east - at.east, n = points[i].from.north - at.north;
      FitPosition got{at.east + e * c + n * s, at.north - e * s + n * c};  // as turned() turns it
      l = {true, fit.degrees, others_rms(points, i, at, s, c),
           std::hypot(got.east - points[i].want.east, got.north - points[i].want.north), false};
      l.outlier = l.error > kOutlierRatio * l.rms && l.error > kOutlierDistance;
    }
    out.push_back(l);
  }
  for (size_t i = 0; i < runways.size(); ++i) {
    LeftOut l;
    TurnFit fit = fit_without(center, points, runways, i);
    if (fit.refusal != FitRefusal::kTooFew && (!points.empty() || runways.size() > 1)) {
      FitPosition at = center != nullptr ? *center : fit.center;
      l = {true, fit.degrees,
           others_rms(points, points.size(), at, rounded_sin(radians(fit.degrees)),
                      rounded_cos(radians(fit.degrees))),
           half_turn_range(runway_turn(runways[i]) - fit.degrees), false};
      // Beyond its own sigma, where one was given.
      double sigma = runways[i].weight > 0 ? kDegreesPerRadian / std::sqrt(runways[i].weight) : 0;
      l.outlier = std::fabs(l.error) > kOutlierDegrees + sigma;
    }
    out.push_back(l);
  }
  return out;
}

}  // namespace scnturn
