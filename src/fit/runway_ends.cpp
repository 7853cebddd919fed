/*
 * Matches runway numbers to a runway's two ends, and finds which used runway constraint departs
 * most from a given turn, with another that contradicts it.
 */
#include "fit/runway_ends.h"

#include <cmath>

#include "fit/turn_fit.h"

namespace scnturn {

RunwayEnd runway_end_named(int given, int stored) {
  // A designation past 36 is no heading's: only its own number names it.
  if (stored < 0 || stored > 36) return given == stored ? RunwayEnd::kOwn : RunwayEnd::kNeither;
  // Modulo 36, so 0 and 36 name the same end.
  if (given % 36 == stored % 36) return RunwayEnd::kOwn;
  if (given % 36 == (stored + 18) % 36) return RunwayEnd::kOther;
  return RunwayEnd::kNeither;
}

int other_end_number(int number) {
  // 9 gives 27; 18 gives 0, which is written 36.
  int other = (number + 18) % 36;
  return other == 0 ? 36 : other;
}

double asked_turn(const Constraint& runway) {
  return runway_turn({runway.from_heading, runway.want_heading, runway.decimals});
}

RunwayDisagreement disagreeing_runway(const std::vector<Constraint>& constraints, double degrees) {
  RunwayDisagreement found;
  double most = 0;  // the worst's residual in its sigmas
  for (const Constraint& c : constraints) {
    if (!c.runway || !c.used) continue;
    double turn = asked_turn(c), residual = half_turn_range(turn - degrees);
    double sigma = c.sigma > 0 ? c.sigma : kAssumedHeadingSigma;
    double off = std::fabs(residual);
    // A residual must pass both limits, in sigmas and in degrees. Ranking is by sigmas, and a tie
    // keeps the earlier one.
    if (!(off > kDisagreeSigmas * sigma && off > kDisagreeDegrees) || off / sigma <= most) continue;
    most = off / sigma;
    // Points into the caller's vector, so the result must not outlive it.
    found = {&c, turn, residual, sigma, nullptr, 0};
  }
  if (found.worst == nullptr) return found;
  double farthest = kDisagreeDegrees;
  for (const Constraint& c : constraints) {
    // Constraints with the worst's text are passed over.
    if (!c.runway || !c.used || c.text == found.worst->text) continue;
    double turn = asked_turn(c), apart = std::fabs(half_turn_range(turn - found.turn));
    if (apart <= farthest) continue;
    farthest = apart;
    found.other = &c;
    found.other_turn = turn;
  }
  return found;
}

}  // namespace scnturn
