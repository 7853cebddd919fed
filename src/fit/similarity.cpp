#include "fit/similarity.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace scnturn {

Similarity fit_similarity(const std::vector<PointWanted>& points) {
  Similarity s;
  // The weighted centroids: with the shift free, the similarity carries one
  // onto the other, and its scale and angle come from the points about them.
  double weight = 0;
  int count = 0;
  FitPosition from, want;
  for (const PointWanted& p : points) {
    if (!(p.weight > 0)) continue;  // weighs nothing, tells nothing
    weight += p.weight;
    ++count;
    from.east += p.weight * p.from.east, from.north += p.weight * p.from.north;
    want.east += p.weight * p.want.east, want.north += p.weight * p.want.north;
  }
  if (count < 2 || !std::isfinite(weight)) return s;
  from = {from.east / weight, from.north / weight};
  want = {want.east / weight, want.north / weight};
  // a = scale x cosine, b = scale x sine of the clockwise turn, as the fit's
  // sums of dot and cross products give its angle.
  double a = 0, b = 0, square = 0;
  for (const PointWanted& p : points) {
    if (!(p.weight > 0)) continue;
    double ue = p.from.east - from.east, un = p.from.north - from.north;
    double ve = p.want.east - want.east, vn = p.want.north - want.north;
    a += p.weight * (ue * ve + un * vn);
    b += p.weight * (un * ve - ue * vn);
    square += p.weight * (ue * ue + un * un);
  }
  if (!(square > 0)) return s;  // every point in one place
  a /= square, b /= square;
  s.scale = std::sqrt(a * a + b * b);
  // The residuals reckoned point by point, not as a difference of sums,
  // which would lose them to rounding where they are small beside the
  // points' spread.
  double residual = 0;
  s.worst_error = 0;
  for (const PointWanted& p : points) {
    if (!(p.weight > 0)) continue;
    double ue = p.from.east - from.east, un = p.from.north - from.north;
    double re = a * ue + b * un - (p.want.east - want.east),
           rn = -b * ue + a * un - (p.want.north - want.north);
    residual += p.weight * (re * re + rn * rn);
    s.worst_error = std::max(s.worst_error, std::sqrt(re * re + rn * rn));
  }
  // The normal equations of (a, b, shift) are diagonal about the centroids:
  // a and b each have the variance factor over `square`, and so has the
  // scale, their length. The factor is the residuals' where any are left,
  // else 1: the sigmas as given.
  s.freedom = 2 * count - 4;
  double factor = s.freedom > 0 ? residual / s.freedom : 1;
  s.scale_se = std::sqrt(factor / square);
  return s;
}

double scale_sigmas(int freedom) {
  // Student's t at 0.995 for 1 to 13 degrees of freedom; from 14 it is
  // below 3, and with none the sigmas are taken as known (3 of the normal
  // distribution warns once in 370 fits).
  static constexpr double kStudent995[] = {63.657, 9.925, 5.841, 4.604, 4.032, 3.707, 3.499,
                                           3.355,  3.250, 3.169, 3.106, 3.055, 3.012};
  if (freedom < 1 || static_cast<size_t>(freedom) > std::size(kStudent995)) return 3;
  return kStudent995[freedom - 1];
}

ScaleJudgement judge_scale(const Similarity& similarity, double max_change) {
  ScaleJudgement j;
  const double off = std::fabs(similarity.scale - 1);
  // A similarity that leaves a point beyond any reading's error shows no
  // scale: those readings contradict each other whatever the scale.
  j.shown =
      off > scale_sigmas(similarity.freedom) * similarity.scale_se && similarity.worst_error <= kReadingLimit;
  const bool far = similarity.scale >= kScaleFar || similarity.scale * kScaleFar <= 1;
  j.refused = (j.shown && off > max_change) || far;
  return j;
}

namespace {

// The fewest decimals that show `value` (> 0) with `digits` significant
// digits once rounded, at most 12.
int decimals_for(double value, double digits) {
  int decimals = 0;
  double shifted = value;
  while (decimals < 12 && nearest_whole(shifted) < digits) {
    ++decimals;
    shifted *= 10;
  }
  return decimals;
}

}  // namespace

std::string scale_change_text(double scale, double scale_se) {
  // The standard error to one significant digit, or two where that digit
  // is 1 (0.014, not 0.01, which would say 30 % less); the change to two,
  // or to fewer decimals than that where the error gives them no meaning
  // (+1.0 % ± 0.03 %; +12 % ± 0.3 %; +0.3 % ± 0.1 % for 0.35). A warned
  // change lies three errors or more from 0, so it never rounds to 0.
  const double change = (scale - 1) * 100, se = scale_se * 100;
  int se_decimals = 0;
  if (se > 0) {
    se_decimals = decimals_for(se, 1);
    double shown = se;
    for (int i = 0; i < se_decimals; ++i) shown *= 10;
    if (nearest_whole(shown) < 2 && se_decimals < 12) ++se_decimals;  // a leading 1
  }
  int change_decimals = std::fabs(change) > 0 ? decimals_for(std::fabs(change), 10) : 0;
  if (se > 0) change_decimals = std::min(change_decimals, se_decimals);
  char text[700];  // room for any double's digits
  std::snprintf(text, sizeof text, "%+.*f %% \xC2\xB1 %.*f %%", change_decimals, change,
                se > 0 ? se_decimals : 0, se > 0 ? se : 0.0);
  return text;
}

}  // namespace scnturn
