// scnfit's run as its steps share it: the state of one run, and the steps
// that write what it found (the map and the report).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fit/constraints.h"
#include "fit/fit_report.h"
#include "fit/survey.h"
#include "fit/turn_fit.h"
#include "run/fit_batch.h"
#include "run/fit_files.h"
#include "run/fit_run.h"

namespace scnturn {

inline constexpr size_t kKeptBytes = size_t{16} << 20;

struct FitState {
  const FitOptions& o;
  std::unique_ptr<Worker> worker;  // the run's own turns, one after another
  std::vector<InputFile> files;
  Turn turn;
  FitReport::Center center = FitReport::Center::kGiven;
  std::string center_file;     // the file whose header gives the center
  StoredSurvey survey;         // what the files store that the constraints name (a fit's files)
  std::vector<char> surveyed;  // by file: walked by the survey (if only in part)
  // By file: its bytes as the survey read them, kept while they fit in
  // kKeptBytes, so that the turns after the fit need not read it again.
  std::vector<std::vector<uint8_t>> read;
  std::vector<Constraint> constraints;
  double degrees = 0;
  std::vector<PointEvent> landed;     // by constraint: its event in the turned bytes, where read back
  std::vector<StoredRunway> runways;  // every runway the files store
  bool have_center = false;           // a center was settled
  bool have_best_angle = false;       // a refused fit still found its best angle about a center
  bool have_residuals = false;        // each constraint's landing is read back
  bool any_read = false;              // a file read as one to turn
  std::vector<std::string> warnings;  // what the run said on standard error
  std::string refusal;                // why no turn, empty when the fit stands
  TurnFit figures;                    // the fit's standard errors and scale
  FitState(const RunContext& ctx, const FitOptions& options)
      : o(options), worker(std::make_unique<Worker>(*ctx.writer)) {}
};

// The turn of one file: the run's, about the file's own center with
// --center=each (as its turn found it).
inline Turn turn_of(const FitState& s, const InputFile& f) {
  Turn t = s.turn;
  if (t.own_center) {
    t.north = f.north;
    t.east = f.east;
  }
  return t;
}

// Where the static files' headers give other centers than the first's,
// about which every file turns (--center=header), the author may want each
// file turned about its own: said once, naming them.
void note_header_centers(RunContext& ctx, const FitState& s);

// With --origin, where the positions wanted in degrees lie beyond any turn's
// reach of the stored positions they belong to and the origin with its N,E
// the other way round brings them within it, the swapped --origin is
// offered, as a point typed North first is.
void say_swapped_origin(RunContext& ctx, const FitState& s);
// What a worker said of a file, said now on the run's own standard error.
void hand_over(RunContext& ctx, const std::string& said, const std::vector<std::string>& kept);

// The --jobs threads.
inline int jobs_of(const FitState& s) { return s.o.library.jobs > 0 ? s.o.library.jobs : default_jobs(); }

// What the files store, from a walk of each at no angle, each file's read
// and walk said in the files' order.
void survey_files(RunContext& ctx, FitState& s);

// The stored position nearest each of `at` (FS units), however far, from
// the files the survey walked.
std::vector<Nearest> nearest_stored(const FitState& s, const std::vector<FitPosition>& at);

// The fitted angle's shortest text that gives every file the bytes of the
// angle itself, and where each constraint landed in them.
void choose_text_and_land(FitState& s);

// With --svg, the map of the first file turned, with what was wanted drawn
// on it: on standard output for "-", else through a temporary file. Returns
// 0 or the exit code of a map not written.
int write_map(RunContext& ctx, FitState& s);

// The report, on standard output, or on standard error where the map takes
// standard output; written as it is made, a file's line at a time. The run
// ends with it: what the state holds for it is moved into it.
void write_report(RunContext& ctx, FitState& s, int status);

}  // namespace scnturn
