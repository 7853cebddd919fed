// scnfit's constraints files: read after the options' constraints, and the
// run's constraints saved with their results.
#pragma once

#include <string>
#include <vector>

#include "fit/constraints.h"
#include "run/fit_files.h"
#include "run/fit_run.h"

namespace scnturn {

struct RunContext;

// Adds each --constraints file's rows to `options` after the constraints of
// the command line, and the origin and variation its comment lines give
// where the command line gives none. kContinue, or the exit code of a file
// that cannot be read (1), says no constraint, or says another origin or
// variation than a file before it (4), said on the error stream.
int add_constraint_files(RunContext& ctx, FitOptions& options);

// Writes every constraint of the run to --save-constraints with where the
// turn left it (`known`: the run found that), and the origin and variation
// that place them; a constraints file's rows as they were read, with its
// comments and the columns scnfit does not know in their places. 0, or the
// exit code of a file not written.
int save_constraints(RunContext& ctx, const FitOptions& options, const std::vector<Constraint>& constraints,
                     bool known, const std::vector<InputFile>& files);

}  // namespace scnturn
