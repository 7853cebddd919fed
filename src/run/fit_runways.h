// What scnfit says of runways whose wanted headings cannot be what the
// author meant: one that turns the scene over, runways no turn agrees with.
#pragma once

#include <string>
#include <vector>

#include "fit/constraints.h"
#include "run/fit_run.h"

namespace scnturn {

struct RunContext;

// A used runway whose turn asked lies beyond a quarter turn is the other
// end's heading, or the other end's number: said once for the option, with
// both mends, and the fit goes on.
void warn_turned_over(RunContext& ctx, const FitOptions::Runway& runway,
                      const std::vector<Constraint>& found);

// The mends offered for `runway`: "did you mean 126.562, or runway 31?"
// (the typed heading less 180, magnetic where it was), or for a runway by
// its ends, the ends the other way round.
std::string turned_over_hint(const FitOptions::Runway& runway);

// Whether a used runway lies too far from the fit's angle `degrees` to be a
// reading error (disagreeing_runway): then said, and the fit is refused.
bool refuse_disagreeing_runways(RunContext& ctx, const std::vector<Constraint>& constraints, double degrees);

}  // namespace scnturn
