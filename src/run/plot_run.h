// The run of scnplot: the passes of scnturn, in memory, reporting every point
// to a map instead of writing the "@" files.
#pragma once

#include "plot/svg_map.h"

namespace scnturn {

struct RunContext;

// Runs the command line as scnturn would, without writing any file, and fills
// `map`. Returns the exit code scnturn would end with; `drawn` tells whether
// the passes ran (false for the usage text and every refusal, whose messages
// are in the context's output).
int run_plot(RunContext& ctx, int argc, const char* const* argv, MapData& map, bool& drawn);

}  // namespace scnturn
