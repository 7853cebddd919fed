// scnfit: the turn found from what the author knows, reported, and applied
// to whole scenes. The options are GNU-style; the files and folders may lie
// anywhere. Each file turns through scnturn's own passes in memory, so the
// bytes scnfit writes are those of the scnturn command line it prints.
#pragma once

#include <string>
#include <vector>

#include "fit/turn_fit.h"

namespace scnturn {

struct RunContext;

// Beyond scnturn's exit codes: the fit's refusals.
enum FitExitCode : int {
  kExitNoSuchRunway = 8,  // no runway has the number asked for
  kExitTooFew = 9,        // too few points (or nothing at all) to fit
  kExitScale = 10,        // the wanted positions need a change of scale
  kExitShift = 11,        // they need a shift no turn gives
};

struct FitOptions {
  struct Runway {
    int number;
    double heading;
    std::string text;          // as given
    std::string heading_text;  // the heading as given
  };
  struct Point {
    FitPosition from, want;
    std::string text;
  };
  enum class Center { kHeader, kGiven, kFit } center = Center::kHeader;
  FitPosition given_center;  // FS units
  std::vector<Runway> runways;
  std::vector<Point> points;
  bool angle_given = false;
  std::string angle_text;
  std::string radius_text;  // as given, FS units; empty without --radius
  std::string exclude;      // the letters of --exclude
  bool dynamic = false, apply = false, json = false, help = false, version = false;
  std::string out_dir, svg;  // empty when not given
  std::vector<std::string> paths;
};

// Reads the options and the paths; false, with `error` saying why, for an
// option that is not one or a value that does not read.
bool parse_fit_options(int argc, const char* const* argv, FitOptions& options, std::string& error);

void print_fit_help(RunContext& ctx);

// The whole run of the options; returns the exit code, the worst of every
// file's.
int run_fit(RunContext& ctx, const FitOptions& options);

}  // namespace scnturn
