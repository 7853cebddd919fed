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
// the command line. kContinue, or the exit code of a file that cannot be read
// (1) or says no constraint (4), said on the error stream.
int add_constraint_files(RunContext& ctx, FitOptions& options);

// Writes every constraint of the run to `path` with where the turn left it
// (`known`: the run found that); 0, or the exit code of a file not written.
int save_constraints(RunContext& ctx, const std::string& path, const std::vector<Constraint>& constraints,
                     bool known, const std::vector<InputFile>& files, const std::string& origin);

}  // namespace scnturn
