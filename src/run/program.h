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

// A run's settings, rotation and record statistics made fresh from their
// in-class defaults, as a new context has them: every run starts here.
void begin_run(RunContext& ctx);

// What a pass does around the turn of its image, the one place where scnturn
// and scnplot differ: scnturn saves the image; scnplot keeps the image as
// loaded and surveys it for the map.
struct PassSteps {
  // Before the turn; may be null.
  void (*before_turn)(void* user, RunContext& ctx) = nullptr;
  // After it: returns kExitDone, kExitUnwritable (the run goes on) or a
  // fatal exit code.
  int (*after_turn)(void* user, RunContext& ctx) = nullptr;
  void* user = nullptr;
  bool writes_files = true;  // the run explains the names of the files it writes
};

// The passes of a prepared run: the named file and, with /D after a static
// file, its related dynamic file; then the record statistics (with /T).
// Returns the exit code; `first_done` tells whether the first pass ended well.
int run_passes(RunContext& ctx, const PassSteps& steps, bool& first_done);

// The whole run on a fresh context; returns the exit code.
int run_program(RunContext& ctx, int argc, const char* const* argv);

// The end of a program that writes standard output through stdio (scnplot's
// map, scnfit's report): the stream flushed, a failure explained once, and
// the run's `code`, or kExitOutputFailed for a run that did all else. Clear
// errno before the last writes: a failure gives its reason.
int end_standard_output(RunContext& ctx, int code);

}  // namespace scnturn
