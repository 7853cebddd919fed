#include "fit/turn_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "fit/similarity.h"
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
}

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

// The angle of the sums and the runways, and what a runway weighed.
// `errors`: the angle's and the center's standard errors too. The runway `skip` is
// left out, as if it were not there (a leave-one-out fit copies nothing);
// `cos_sin` holds each runway's turn's cosine and sine.
TurnFit angle_from(Sums sums, size_t points, const std::vector<RunwayWanted>& runways, int parameters,
                   bool errors, size_t skip, const double* cos_sin) {
  TurnFit fit;
  const Sums of_points = sums;
  fit.runway_weight = points > 0 ? sums.from_square / static_cast<double>(points) : 1.0;
  if (fit.runway_weight == 0) fit.runway_weight = 1.0;
  const RunwayWanted* first = nullptr;
  for (size_t i = 0; i < runways.size() && first == nullptr; ++i)
    if (i != skip) first = &runways[i];
  bool one_turn = points == 0 && first != nullptr;
  for (size_t i = 0; i < runways.size(); ++i) {
    if (i == skip) continue;
    const RunwayWanted& r = runways[i];
    double weight = r.weight >= 0 ? r.weight : fit.runway_weight;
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
  add_figures(fit, of_points, points, parameters, errors);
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
                   bool errors, size_t skip, const double* cos_sin) {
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
  TurnFit fit = angle_from(sums, points.size(), runways, 2, errors, skip, cos_sin);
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
              const std::vector<RunwayWanted>& runways, bool errors, size_t skip, const double* cos_sin) {
  Sums sums;
  for (const PointWanted& p : points) {
    sums.add_pair(p.from.east - center.east, p.from.north - center.north, p.want.east - center.east,
                  p.want.north - center.north, p.weight);
  }
  if (points.empty() && runways.size() == (skip < runways.size() ? 1u : 0u)) return too_few();
  TurnFit fit = angle_from(sums, points.size(), runways, 0, errors, skip, cos_sin);
  fit.center = center;
  if (!std::isfinite(fit.degrees)) {
    fit.refusal = FitRefusal::kUnfit;
    return fit;
  }
  find_worst(fit, points, center, center);
  if (!(fit.worst_error > kReadingLimit)) return fit;  // within, or no point
  // A turn with the center free, which is a turn and a shift, carries
  // every point within a reading's error: the shift is what is wanted.
  TurnFit free = and_center(points, runways, false, kNone, cos_sin);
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

TurnFit fit_turn_about(FitPosition center, const std::vector<PointWanted>& points,
                       const std::vector<RunwayWanted>& runways, double max_scale_change) {
  return judged_for_scale(about(center, points, runways, true, kNone, cos_sin_of(runways).data()), points,
                          max_scale_change);
}

TurnFit fit_turn_and_center(const std::vector<PointWanted>& points, const std::vector<RunwayWanted>& runways,
                            double max_scale_change) {
  return judged_for_scale(and_center(points, runways, true, kNone, cos_sin_of(runways).data()), points,
                          max_scale_change);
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
                    const std::vector<RunwayWanted>& runways, size_t skip, const double* cos_sin) {
  return center != nullptr ? about(*center, points, runways, false, skip, cos_sin)
                           : and_center(points, runways, false, skip, cos_sin);
}

}  // namespace

namespace {

// What a leave-one-out fit takes of each point, and of them all: the fit's
// sums about the reference center and, for a center fitted, the weighted
// positions that move the centroid; unweighted, what the others' residuals
// under another turn follow from (see others_square). Sums of a range with
// one left out are the sums before it and after it: nothing is taken away,
// so no rounding grows.
struct Moments {
  Sums fit;
  double weight = 0, from_e = 0, from_n = 0, want_e = 0, want_n = 0;  // weighted
  double count = 0, uu = 0, rr = 0, ur = 0, uxr = 0, ue = 0, un = 0, re = 0, rn = 0;
  Moments& operator+=(const Moments& o) {
    fit.a += o.fit.a, fit.b += o.fit.b, fit.from_square += o.fit.from_square,
        fit.want_square += o.fit.want_square;
    weight += o.weight, from_e += o.from_e, from_n += o.from_n, want_e += o.want_e, want_n += o.want_n;
    count += o.count, uu += o.uu, rr += o.rr, ur += o.ur, uxr += o.uxr;
    ue += o.ue, un += o.un, re += o.re, rn += o.rn;
    return *this;
  }
};
Moments operator+(Moments a, const Moments& b) { return a += b; }

// A point's moments: `from_ref` and `want_ref` are where the fit's sums are
// taken about; its residual r under the reference turn (sine s, cosine c)
// about `from_ref`, u its place from there.
Moments moments_of(const PointWanted& p, FitPosition from_ref, FitPosition want_ref, double s, double c) {
  Moments m;
  double ue = p.from.east - from_ref.east, un = p.from.north - from_ref.north;
  double ve = p.want.east - want_ref.east, vn = p.want.north - want_ref.north;
  m.fit.add_pair(ue, un, ve, vn, p.weight);
  m.weight = p.weight, m.from_e = p.weight * ue, m.from_n = p.weight * un;
  m.want_e = p.weight * ve, m.want_n = p.weight * vn;
  double re = from_ref.east + ue * c + un * s - p.want.east,
         rn = from_ref.north - ue * s + un * c - p.want.north;
  m.count = 1, m.uu = ue * ue + un * un, m.rr = re * re + rn * rn;
  m.ur = ue * re + un * rn, m.uxr = un * re - ue * rn;
  m.ue = ue, m.un = un, m.re = re, m.rn = rn;
  return m;
}

// The sum of the squared residuals of the points of `m` turned by the angle
// of sine s, cosine c about `at`: each residual is r + D u + g, D the
// difference of the two turns and g what the other center adds.
double others_square(const Moments& m, FitPosition reference, double s0, double c0, FitPosition at, double s,
                     double c) {
  double dc = c - c0, ds = s - s0;
  double de = at.east - reference.east, dn = at.north - reference.north;
  double ge = de - (de * c + dn * s), gn = dn - (-de * s + dn * c);
  double du_e = dc * m.ue + ds * m.un, du_n = -ds * m.ue + dc * m.un;  // D times the sum of u
  return std::max(0.0, m.rr + (dc * dc + ds * ds) * m.uu + m.count * (ge * ge + gn * gn) +
                           2 * (dc * m.ur + ds * m.uxr) + 2 * (ge * du_e + gn * du_n) +
                           2 * (ge * m.re + gn * m.rn));
}

// The runways' part of the sums: those without a sigma weigh alike, by the
// points' RMS distance; whether they all ask for one turn.
struct RunwayTotals {
  double plain_cos = 0, plain_sin = 0, weighed_cos = 0, weighed_sin = 0;
  size_t count = 0;
  bool one_turn = true;
  double turn = 0, turn_cos = 1, turn_sin = 0;  // the last runway's
};

// The left-out fit and its turn's sine and cosine.
struct LeftFit {
  TurnFit fit;
  double s = 0, c = 1;
};

// The angle of the left-out fit, as angle_from finds it, from the points'
// sums and the runways' totals.
LeftFit angle_of_totals(const Sums& sums, size_t points, const RunwayTotals& r, int parameters) {
  LeftFit left;
  TurnFit& fit = left.fit;
  fit.runway_weight = points > 0 ? sums.from_square / static_cast<double>(points) : 1.0;
  if (fit.runway_weight == 0) fit.runway_weight = 1.0;
  if (points == 0 && r.count > 0 && r.one_turn) {
    fit.degrees = r.turn;
    left.s = r.turn_sin, left.c = r.turn_cos;
    return left;
  }
  double a = sums.a + fit.runway_weight * r.plain_cos + r.weighed_cos;
  double b = sums.b + fit.runway_weight * r.plain_sin + r.weighed_sin;
  if (a == 0 && b == 0) {
    fit.refusal = FitRefusal::kTooFew;
    return left;
  }
  fit.degrees = angle_of(b, a);
  double length = std::hypot(a, b);  // the turn's sine and cosine, without reckoning them from the angle
  left.s = b / length, left.c = a / length;
  add_figures(fit, sums, points, parameters, false);
  return left;
}

// The fit without what `m` and `runways_left` leave: about `center`, or with
// the center fitted from the centroids moved by what was left out.
LeftFit fit_of_moments(const FitPosition* center, const Moments& m, size_t points,
                       const RunwayTotals& runways, FitPosition from_mid, FitPosition want_mid) {
  if (center != nullptr) {
    if (points == 0 && runways.count == 0) return {too_few()};
    LeftFit left = angle_of_totals(m.fit, points, runways, 0);
    left.fit.center = *center;
    return left;
  }
  if (points < 2) return {too_few()};
  // The sums about the centroid of those left: the whole centroid's, less
  // the part of the shift between the two.
  Sums sums = m.fit;
  double w = m.weight;
  sums.a -= (m.from_e * m.want_e + m.from_n * m.want_n) / w;
  sums.b -= (m.from_n * m.want_e - m.from_e * m.want_n) / w;
  sums.from_square -= (m.from_e * m.from_e + m.from_n * m.from_n) / w;
  sums.want_square -= (m.want_e * m.want_e + m.want_n * m.want_n) / w;
  if (!(sums.from_square > 0)) return {too_few()};  // every point in one place
  LeftFit left = angle_of_totals(sums, points, runways, 2);
  if (left.fit.refusal == FitRefusal::kTooFew) return left;
  // A refused fit keeps its center too, as a refit's does, and its reason.
  const FitRefusal refusal = left.fit.refusal;
  place_center(left.fit, {from_mid.east + m.from_e / w, from_mid.north + m.from_n / w},
               {want_mid.east + m.want_e / w, want_mid.north + m.want_n / w}, left.s, left.c);
  if (refusal != FitRefusal::kNone) left.fit.refusal = refusal;
  return left;
}

// Each constraint left out in time linear in their number: the fits of the
// others from the sums before and after it, and their residuals from the
// residuals under the whole fit's turn (see others_square).
std::vector<LeftOut> leave_each_out_from_sums(const FitPosition* center,
                                              const std::vector<PointWanted>& points,
                                              const std::vector<RunwayWanted>& runways) {
  const size_t n = points.size(), k = runways.size();
  // The reference: the given center or the points' weighted centroids, and the whole fit's turn.
  FitPosition from_mid = center != nullptr ? *center : FitPosition{}, want_mid = from_mid;
  if (center == nullptr && n > 0) {
    const Middles mid = middles_of(points);
    from_mid = mid.from, want_mid = mid.want;
  }
  const std::vector<double> cos_sin = cos_sin_of(runways);
  TurnFit whole = fit_without(center, points, runways, kNone, cos_sin.data());
  const double t0 = whole.refusal == FitRefusal::kTooFew ? 0 : radians(whole.degrees);
  const double s0 = rounded_sin(t0), c0 = rounded_cos(t0);
  // Prefix sums: before[i] holds the points before i, after[i] those from i on.
  std::vector<Moments> before(n + 1), after(n + 1);
  for (size_t i = 0; i < n; ++i)
    before[i + 1] = before[i] + moments_of(points[i], from_mid, want_mid, s0, c0);
  for (size_t i = n; i-- > 0;) after[i] = moments_of(points[i], from_mid, want_mid, s0, c0) + after[i + 1];
  // The runways' totals before and after each, and whether those before
  // (after) all ask for one turn.
  std::vector<double> turns(k);
  std::vector<RunwayTotals> r_before(k + 1), r_after(k + 1);
  auto add = [&](RunwayTotals& t, size_t i) {
    double cs = cos_sin[2 * i], sn = cos_sin[2 * i + 1];
    if (runways[i].weight >= 0) {
      t.weighed_cos += runways[i].weight * cs, t.weighed_sin += runways[i].weight * sn;
    } else {
      t.plain_cos += cs, t.plain_sin += sn;
    }
    t.one_turn &= t.count == 0 || t.turn == turns[i];
    t.turn = turns[i], t.turn_cos = cs, t.turn_sin = sn;
    ++t.count;
  };
  for (size_t i = 0; i < k; ++i) turns[i] = runway_turn(runways[i]);
  for (size_t i = 0; i < k; ++i) add(r_before[i + 1] = r_before[i], i);
  for (size_t i = k; i-- > 0;) add(r_after[i] = r_after[i + 1], i);
  auto joined = [](RunwayTotals a, const RunwayTotals& b) {
    a.plain_cos += b.plain_cos, a.plain_sin += b.plain_sin;
    a.weighed_cos += b.weighed_cos, a.weighed_sin += b.weighed_sin;
    a.one_turn = a.one_turn && b.one_turn && (a.count == 0 || b.count == 0 || a.turn == b.turn);
    if (b.count > 0) a.turn = b.turn, a.turn_cos = b.turn_cos, a.turn_sin = b.turn_sin;
    a.count += b.count;
    return a;
  };
  std::vector<LeftOut> out;
  out.reserve(n + k);
  for (size_t i = 0; i < n; ++i) {
    LeftOut l;
    const Moments others = before[i] + after[i + 1];
    const LeftFit left = fit_of_moments(center, others, n - 1, r_before[k], from_mid, want_mid);
    const TurnFit& fit = left.fit;
    if (fit.refusal != FitRefusal::kTooFew && n >= 3) {
      FitPosition at = center != nullptr ? *center : fit.center;
      const double s = left.s, c = left.c;
      double e = points[i].from.east - at.east, nn = points[i].from.north - at.north;
      FitPosition got{at.east + e * c + nn * s, at.north - e * s + nn * c};
      l = {true, fit.degrees, std::sqrt(others_square(others, from_mid, s0, c0, at, s, c) / others.count),
           std::hypot(got.east - points[i].want.east, got.north - points[i].want.north), false};
      l.outlier = l.error > kOutlierRatio * l.rms && l.error > kOutlierDistance;
    }
    out.push_back(l);
  }
  for (size_t i = 0; i < k; ++i) {
    LeftOut l;
    const LeftFit left =
        fit_of_moments(center, before[n], n, joined(r_before[i], r_after[i + 1]), from_mid, want_mid);
    const TurnFit& fit = left.fit;
    if (fit.refusal != FitRefusal::kTooFew && (n > 0 || k > 1)) {
      FitPosition at = center != nullptr ? *center : fit.center;
      const double s = left.s, c = left.c;
      l = {true, fit.degrees,
           n > 0 ? std::sqrt(others_square(before[n], from_mid, s0, c0, at, s, c) / n) : kUnknown,
           half_turn_range(turns[i] - fit.degrees), false};
      double sigma = runways[i].weight > 0 ? kDegreesPerRadian / std::sqrt(runways[i].weight) : 0;
      l.outlier = std::fabs(l.error) > kOutlierDegrees + sigma;
    }
    out.push_back(l);
  }
  return out;
}

}  // namespace

std::vector<LeftOut> leave_each_out(const FitPosition* center, const std::vector<PointWanted>& points,
                                    const std::vector<RunwayWanted>& runways) {
  if (points.size() + runways.size() > kRefitEach) return leave_each_out_from_sums(center, points, runways);
  const std::vector<double> cos_sin = cos_sin_of(runways);
  std::vector<LeftOut> out;
  std::vector<PointWanted> others;
  for (size_t i = 0; i < points.size(); ++i) {
    LeftOut l;
    others.assign(points.begin(), points.end());
    others.erase(others.begin() + static_cast<long>(i));
    TurnFit fit = fit_without(center, others, runways, kNone, cos_sin.data());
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
    TurnFit fit = fit_without(center, points, runways, i, cos_sin.data());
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
