// The run of scnplot: the passes of scnturn, in memory, reporting every point
// to a map instead of writing the "@" files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "plot/svg_map.h"

namespace scnturn {

struct RunContext;

// scnplot's own options: every argument that begins with "--" and holds no
// '/'. What remains is scnturn's command line.
struct PlotOptions {
  Frame frame;
  int arcs = -1;  // as MapData::arcs
  bool help = false;
  bool version = false;
  std::vector<const char*> rest;  // the program name and scnturn's arguments
  std::string unknown;            // the first option not understood
};
bool parse_plot_options(int argc, const char* const* argv, PlotOptions& options);
void print_plot_options(RunContext& ctx);

// Runs the command line as scnturn would, without writing any file, and fills
// `map`. Returns the exit code scnturn would end with; `drawn` tells whether
// there is a map (not for the usage text, nor for a refusal or a failure of
// the first file: their messages went to the error stream).
int run_plot(RunContext& ctx, int argc, const char* const* argv, MapData& map, bool& drawn);

// After a static file's turn in `ctx`: the objects it left whole (excluded
// types, areas outside the radius), from a walk of the file as loaded
// (`original`), added to `map` where the file keeps them.
void survey_skipped(const RunContext& ctx, const std::vector<uint8_t>& original, MapData& map);

}  // namespace scnturn
