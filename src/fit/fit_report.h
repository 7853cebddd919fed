// scnfit's report: one value, written as text for the author to read and to
// paste into a shell, or as one JSON object for programs (the page's among
// them). The same report is written whether the fit was refused or not.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fit/constraints.h"
#include "fit/geodesy.h"
#include "fit/shell_words.h"

namespace scnturn {

// A file of the run: where it goes and the scnturn command that turns it.
struct ReportedFile {
  std::string input, output;  // paths as given or found, and as written
  bool written = false;
  int status = 0;                    // its exit code
  std::vector<std::string> command;  // scnturn's arguments, the program's name left out
  bool kept = false;                 // an existing output left as it was (--no-clobber)
  bool own_center = false;           // it turned about its own center (--center=each):
  double north = 0, east = 0;        // this one, whole internal units
};

// A runway a file stores, as the listing shows it: what --runway can name.
struct StoredRunway {
  size_t file = 0;  // in FitReport::files
  int number = 0;
  double heading = 0;  // degrees
  FitPosition at;      // FS units
};

struct FitReport {
  int status = 0;                     // the run's exit code
  std::string refusal;                // why no turn, empty when the fit stands
  std::vector<std::string> warnings;  // what the run said on standard error
  bool have_angle = true;             // an angle was found (or given); without one, no residuals
  bool have_center = true;            // a center was settled
  bool have_residuals = true;         // each constraint's `got` and `error` are known
  double degrees = 0;                 // the angle fitted, or given
  bool angle_given = false;
  // The fit's figures (kUnknown where the constraints are too few): the
  // points' RMS residual as stored (FS units), the angle's and the fitted
  // center's standard errors (degrees, FS units), and the scale of the best
  // similarity on the points with the shift free, never applied, with its
  // standard error.
  double rms = kUnknown, angle_se = kUnknown, scale = kUnknown;
  double scale_se = kUnknown;
  // The adjustment's: the fitted center's standard errors and error
  // ellipse, the a posteriori variance factor, sigma0 (one point reading's
  // error, FS units), and the sigma shared by points given none (kUnknown
  // where each has its own), estimated or assumed; the runways' assumed.
  double center_se_north = kUnknown, center_se_east = kUnknown;
  ErrorEllipse center_ellipse;
  double variance_factor = kUnknown, sigma0 = kUnknown;
  double point_sigma = kUnknown;
  bool point_sigma_estimated = false;
  double heading_sigma = kUnknown;  // degrees, where some runway has none of its own
  std::string angle_text;           // the text the commands give
  double north = 0, east = 0;       // the center, whole internal units
  enum class Center { kHeader, kGiven, kFit, kEach } center = Center::kGiven;
  std::string center_file;  // the file whose header gives the center
  bool apply = false;
  bool have_origin = false;  // --origin: each point's positions in degrees too
  GeoOrigin origin;
  std::vector<Constraint> constraints;
  std::vector<StoredRunway> runways;
  std::vector<ReportedFile> files;
  std::vector<std::string> command;  // scnfit's command line as typed, "scnfit" first
};

// The text names a runway's meridian convergence (degrees) beyond this;
// JSON gives it with every --origin.
inline constexpr double kConvergenceShown = 0.01;

// How the text is shown: the shell its commands are quoted for, and whether
// it goes to a terminal (a name's control characters then shown as '?').
struct TextStyle {
  Shell shell = Shell::kPosix;
  bool on_terminal = false;
};

std::string report_text(const FitReport& report, const TextStyle& style);
std::string report_json(const FitReport& report);

// The same, handed to `put` a piece at a time (a file's line each), so that
// a report of many files is never held whole.
using PutText = std::function<void(const std::string&)>;
void put_report_text(const FitReport& report, const TextStyle& style, const PutText& put);
void put_report_json(const FitReport& report, const PutText& put);

// A JSON string of a text's bytes: its UTF-8 letters as they are, and a byte
// that is no part of one (a name cut inside a letter) as the lone surrogate
// U+DC80 + byte, which a reader turns back into the byte (Python's
// "surrogateescape" does), so that the report stays valid UTF-8 and loses
// nothing.
std::string json_text(const std::string& text);

}  // namespace scnturn
