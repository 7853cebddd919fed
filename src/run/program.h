// The order of a run: settings, the pass over the named file, the optional
// pass over the related dynamic file, the record statistics.
#pragma once

namespace scnturn {

struct RunContext;
struct RotationSetup;

enum ExitCode : int {
  kExitDone = 0,          // done, or the usage text
  kExitCantRead = 1,      // an input file cannot be opened or read
  kExitUnknownKind = 2,   // the kind word is neither static nor dynamic
  kExitNoCenter = 3,      // a dynamic file with no center of rotation
  kExitRefused = 4,       // a refused command line, or an output that would replace the input
  kExitUnwritable = 5,    // an output file could not be written
  kExitBadSize = 6,       // an input file too large or too short
  kExitOutputFailed = 7,  // all else done, but a write to standard output failed
};

// Returned by steps that did not end the run.
inline constexpr int kContinue = -1;

// The angle's radians, sine and cosine, as every rotation uses them.
void set_up_angle(RotationSetup& rotation, double degrees);

// Reads the command line into the context: switches, names, the angle. Returns
// kContinue, or the exit code of a run that ends here (usage, refusals).
int prepare_run(RunContext& ctx, int argc, const char* const* argv);

// The whole run on a fresh context; returns the exit code.
int run_program(RunContext& ctx, int argc, const char* const* argv);

}  // namespace scnturn
