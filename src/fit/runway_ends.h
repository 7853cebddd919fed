// A runway has two ends, each numbered by its own heading: a runway stored
// as 13 is 31 seen from its far end, and one a turn leaves just east of North
// is stored as 00 where a chart paints 36. What a number names, and whether
// the runways of a fit can agree on one turn.
#pragma once

#include <cstddef>
#include <vector>

#include "fit/constraints.h"

namespace scnturn {

// Which end of a stored runway a number, 0 to 36, names (a stored number
// past 36 only by itself).
enum class RunwayEnd {
  kNeither,
  kOwn,    // its own number (36 and 00 alike)
  kOther,  // the number of its other end, 18 on
};
RunwayEnd runway_end_named(int given, int stored);

// The number of a runway's other end: 13 gives 31, 31 gives 13, 00 and 36
// give 18, and 18 gives 36 (as charts paint it).
int other_end_number(int number);

// A runway without a sigma counts with this one, degrees. The same value as
// the fit's kHeadingSigma, which --heading-sigma sets; until the two are one,
// a runway's agreement is judged by this one.
inline constexpr double kAssumedHeadingSigma = 0.5;

// Runways that cannot agree: a runway whose turn lies farther from the fit's
// angle than kDisagreeSigmas times its sigma and than kDisagreeDegrees is no
// reading error of a heading but a slip (the other end's heading, a magnetic
// one taken as true, another runway's number), and no angle between the
// turns asked is the scene's.
inline constexpr double kDisagreeSigmas = 5, kDisagreeDegrees = 10;

struct RunwayDisagreement {
  const Constraint* worst = nullptr;  // none where the runways agree
  double turn = 0, residual = 0;      // what it asks and how far the fit's angle leaves it, degrees
  double sigma = 0;                   // its own, or kAssumedHeadingSigma
  // The runway of another option whose turn lies farthest from the worst's,
  // where that is more than kDisagreeDegrees; none where the worst
  // disagrees with the points alone.
  const Constraint* other = nullptr;
  double other_turn = 0;
};

// Of the used runway constraints, the one farthest beyond both limits
// (counted in its sigmas; at one, the first given) about the fit's angle
// `degrees`.
RunwayDisagreement disagreeing_runway(const std::vector<Constraint>& constraints, double degrees);

// The turn a runway constraint asks for, in (-180, 180], to its decimals.
double asked_turn(const Constraint& runway);

}  // namespace scnturn
