// scnfit: the turn found from what the author knows, reported, and applied
// to whole scenes. The options are GNU-style; the files and folders may lie
// anywhere. Each file turns through scnturn's own passes in memory, so the
// bytes scnfit writes are those of the scnturn command line it prints.
#pragma once

#include <string>
#include <vector>

#include "fit/constraints_file.h"
#include "fit/geodesy.h"
#include "fit/turn_fit.h"

namespace scnturn {

struct RunContext;

// Beyond scnturn's exit codes: the fit's refusals.
enum FitExitCode : int {
  kExitNoSuchRunway = 8,  // no runway has the number asked for
  kExitTooFew = 9,        // too few points (or nothing at all) to fit
  kExitScale = 10,        // the readings cannot be fitted: a change of scale, or a point beyond any reading
  kExitShift = 11,        // they need a shift no turn gives
  kExitTooFar = 12,       // a constraint is off by more than --max-error or --max-heading-error
};

// Every exit code of scnfit, with its meaning as the help text says it; the
// manual page and the README say the same codes at more length.
struct ExitMeaning {
  int code;
  const char* meaning;
};
inline constexpr ExitMeaning kFitExitMeanings[] = {
    {0, "done"},
    {1, "a file cannot be read"},
    {2, "not a scenery file"},
    {3, "a dynamic file with no center"},
    {4, "a refused command line or output"},
    {5, "an output not written, or two inputs with one output"},
    {6, "a file too large or short"},
    {7, "standard output failed"},
    {kExitNoSuchRunway, "no runway has the number"},
    {kExitTooFew, "too few points"},
    {kExitScale, "the readings cannot be fitted"},
    {kExitShift, "they need a shift"},
    {kExitTooFar, "a constraint off by more than --max-error or --max-heading-error"},
};

// What the command line says, grouped as the help text groups it.
struct FitOptions {
  // What the scene should become.
  struct Runway {
    int number = 0;
    double heading = 0;    // wanted, degrees
    int decimals = 0;      // of the heading as given
    std::string text;      // the option's value
    std::string name;      // "row 7 of survey.csv" for a file's row, else empty
    int order = 0;         // where it stands among the constraints given: its place on the
    int words = 0;         // command line and how many arguments it took (0: a file's row)
    std::string row_file;  // a file's row: the file, and the row's line there
    int row_line = 0;
    double sigma = 0;         // degrees, 0 where not given
    bool use = true;          // false: reported, left out of the fit (a file's row)
    bool magnetic = false;    // "150M": the heading is magnetic, --variation makes it true
    bool by_ends = false;     // "@LAT1,LON1,LAT2,LON2": the heading and middle of its two ends
    GeoPosition ends[2];      // the threshold of the runway's number, then the far end
    bool has_middle = false;  // where its stored position should land, FS units:
    FitPosition middle;       // the middle of its ends
  };
  struct Point {
    FitPosition from, want;  // FS units
    std::string text;
    std::string name;  // as a runway's
    int order = 0, words = 0;
    std::string row_file;
    int row_line = 0;
    double sigma = 0;  // FS units, 0 where not given
    bool use = true;
    bool want_in_degrees = false;  // "@LAT,LON": `want` follows from it and --origin
    GeoPosition want_geo;
  };
  struct Wanted {
    std::vector<Runway> runways;
    std::vector<Point> points;
    bool angle_given = false;  // --angle: no fit
    std::string angle_text;
    std::vector<std::string> files;     // --constraints: more, read after those of the options
    std::string save;                   // --save-constraints: every constraint with its result
    std::vector<ConstraintsFile> read;  // the files as read, whose comments and columns are saved
  } wanted;
  // Positions and headings as charts give them.
  struct Geo {
    bool origin_given = false;  // --origin=LAT,LON:N,E
    GeoOrigin origin;
    std::string origin_text;
    bool variation_given = false;  // --variation=DEG, East positive
    double variation = 0;
    std::string variation_text;
  } geo;
  // The center of rotation.
  enum class CenterKind { kHeader, kGiven, kFit, kEach };
  struct Center {
    CenterKind kind = CenterKind::kHeader;
    FitPosition given;  // FS units
  } center;
  // As scnturn's switches /R, /X and /D.
  struct Switches {
    std::string radius_text;  // as given, FS units; empty without --radius
    std::string exclude;      // the letters of --exclude
    bool dynamic = false;
  } switches;
  // What is written, and where.
  struct Output {
    bool apply = false, json = false;
    std::string out_dir, svg;  // empty when not given
  } output;
  // For scripts: a constraint off by more ends the run with kExitTooFar,
  // no scenery file or map written; negative where not given.
  struct Limits {
    double max_error = -1;          // FS units
    double max_heading_error = -1;  // degrees
    std::string max_error_text, max_heading_error_text;
    // A change of scale the readings show beyond this refuses the fit
    // (kExitScale), percent.
    double max_scale_change = kMaxScaleChange * 100;
  } limits;
  // The sigmas of the readings given none: 0 where not given (a point's
  // then estimated from the points, a runway's kHeadingSigma degrees).
  struct Sigmas {
    double point = 0;    // FS units
    double heading = 0;  // degrees
  } sigmas;
  // How a library is taken.
  enum class Existing { kReplace, kKeep, kBackUp };
  struct Library {
    bool recursive = false;
    Existing existing = Existing::kReplace;
    int jobs = 0;  // 0: the machine's cores
  } library;
  bool help = false, version = false;
  std::vector<std::string> paths;
  std::vector<std::string> args;  // the command line as typed, the program's name left out
};

// A --runway or --point value ("13:137.2[:SIGMA]", "E,N:E2,N2[:SIGMA]")
// read into its constraint; false, with `error` saying why.
bool parse_runway(const std::string& value, FitOptions::Runway& runway, std::string& error);
bool parse_point(const std::string& value, FitOptions::Point& point, std::string& error);

// The constraints given in degrees or as magnetic headings carried to FS
// units and true headings, by --origin and --variation; false, with `error`
// saying what is missing, where one is not given.
bool resolve_geo(FitOptions& options, std::string& error);

// --origin's value "LAT,LON:N,E" (also a constraints file's "# origin=" line).
bool parse_origin(const std::string& value, FitOptions::Geo& geo, std::string& error);

// --variation's value "6.6", "6.6E" or "6.6W" (also a constraints file's "# variation=" line).
bool parse_variation(const std::string& value, FitOptions::Geo& geo, std::string& error);

// Reads the options and the paths; false, with `error` saying why, for an
// option that is not one or a value that does not read.
bool parse_fit_options(int argc, const char* const* argv, FitOptions& options, std::string& error);

void print_fit_help(RunContext& ctx);

// The whole run of the options; returns the exit code, the worst of every
// file's.
int run_fit(RunContext& ctx, const FitOptions& options);

}  // namespace scnturn
