// Whether the readings show a change of scale: the similarity that best
// carries the stored positions onto the wanted ones with the shift free
// (Helmert's four parameters: scale, angle and a shift), whatever turn the
// fit itself takes. A map read at another scale is scaled about its own
// corner, which lies anywhere, so a scale taken about the center of
// rotation would mistake a shift for a scale and a scale for a shift.
#pragma once

#include <string>
#include <vector>

#include "fit/turn_fit.h"

namespace scnturn {

struct Similarity {
  // The scale and its standard error (no unit); kUnknown with fewer than two
  // points apart from each other.
  double scale = kUnknown, scale_se = kUnknown;
  // The residual degrees of freedom: two readings a point, less the four
  // parameters. With none (two points) the similarity carries both exactly
  // and the standard error is the one their sigmas give.
  int freedom = 0;
  // The farthest a point lies from where the similarity puts it, FS units.
  double worst_error = kUnknown;
};

// The weighted least-squares similarity of the points, each weighed by its
// weight (1 / sigma^2, sigma in FS units). With three points or more the
// scale's standard error comes from the similarity's residuals (the weights
// then tell only how the points compare); with two, from the weights as
// known sigmas (1 FS unit where the weight is 1).
Similarity fit_similarity(const std::vector<PointWanted>& points);

// How many standard errors from 1 a scale must lie to show a change: three,
// or, where so few residuals give the error that three would warn about one
// fit in a hundred or more without any change, the quantile of Student's t
// that keeps it to one in a hundred (two-sided) for those degrees of freedom.
double scale_sigmas(int freedom);

// A scale of twice or half, or beyond, is refused whatever its errors: no
// map is read at twice or half its own scale.
inline constexpr double kScaleFar = 2;

struct ScaleJudgement {
  bool shown = false;    // beyond scale_sigmas standard errors of 1: said as a warning
  bool refused = false;  // shown and beyond the largest change taken, or far beyond any
};
ScaleJudgement judge_scale(const Similarity& similarity, double max_change);

// The change of scale as a warning gives it, in percent with its standard
// error: "+1.0 % ± 0.03 %".
std::string scale_change_text(double scale, double scale_se);

}  // namespace scnturn
