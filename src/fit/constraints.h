// What the author wants of the turn, as constraints on what the files store:
// a position that should land elsewhere (snapped to the stored position it
// names) and a runway that should point another way (every stored runway of
// its number).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fit/turn_fit.h"
#include "state/observer.h"

namespace scnturn {

// A wanted position snaps to the nearest stored one within this many FS units.
inline constexpr double kSnapDistance = 0.5;

// Where a stored position or runway was met: its file and its event there.
struct Where {
  size_t file = 0, event = 0;
};

// An event of a file's walk, and where it was met.
struct MetEvent {
  Where at;
  PointEvent event;
};

// The stored position a point snaps to: the nearest within kSnapDistance;
// at one distance the first met, unless that is an area record (whole FS
// units) and a finer record lies there too. That is the least of (distance,
// is an area, file, event), however the files' walks are joined.
struct Snap {
  bool found = false;
  uint32_t point = 0;      // which of the wanted points
  double distance_sq = 0;  // FS units squared
  Where at;
  PointEvent event;
  uint32_t object_number = 0;  // of its type in its file, counted from 1
};

struct Constraint {
  bool runway = false;
  std::string text;  // the option's value
  std::string name;  // as the author gave it: "runway 13", "--point 2", "row 7 of survey.csv"
  // A point: where it was (snapped, or as given), where it is wanted, where
  // the turn left it; FS units.
  FitPosition from, want, got;
  bool snapped = false;
  Where at;                // of the stored position or runway
  std::string snapped_to;  // "navaid 2, record 0x05 of the object at 0x0022 of ", the file's path after it
  // A runway: its number and its heading stored, wanted and turned; degrees.
  // Named by its other end (31 for a stored 13), the heading wanted of that
  // end is the runway's wanted heading less 180.
  int number = 0;
  int number_given = -1;  // as the author gave it (31, or 36 for a stored 00); -1: as stored
  bool other_end = false;
  double from_heading = 0, want_heading = 0, got_heading = 0;
  int decimals = 3;        // of the turn it asks for
  double error = 0;        // FS units, or degrees
  int order = 0;           // where it stood among the constraints given
  double sigma = 0;        // FS units, or degrees; 0 where not given
  bool used = true;        // in the fit (false: only its residual reported)
  LeftOut without;         // the fit without it, and whether it stands out
  bool of_runway = false;  // a point: a runway's stored position, wanted at the middle of its two ends
  // A runway with --origin: the meridian convergence at its stored place
  // (the bearing of the grid's North from true North, degrees), its wanted
  // heading in the grid; kUnknown without an origin.
  double convergence = kUnknown;
  // Where the author gave it: `words` arguments of the command line from
  // its place `order`, or (words 0) line `row_line` of the constraints file
  // `row_file`.
  int words = 0;
  std::string row_file;
  int row_line = 0;
};

// A point constraint, snapped to the stored position of `snap` where it
// found one (the survey's), else as given.
Constraint point_constraint(const std::string& text, FitPosition from, FitPosition want, const Snap& snap);

// One constraint for each stored runway that `number` names by either end
// (runway_end_named), none when no runway has it. The stored heading is
// taken as the listing prints it, to three decimals (the heading the author
// read there), and the turn it asks for to three decimals or as many as the
// wanted heading was given with.
std::vector<Constraint> runway_constraints(const std::string& text, int number, double want_heading,
                                           int want_decimals, const std::vector<MetEvent>& runways);

// The stored position nearest a position, however far, and its distance in
// FS units; found is false when the files store no position.
struct Nearest {
  bool found = false;
  FitPosition at;
  double distance = 0;
};

// An option's value "A,B:C,D" with each pair's two numbers the other way
// round: "B,A:D,C" (a position typed North first), labelled numbers with
// their labels traded ("E1,N2" gives "N1,E2"); empty when it is no such
// value.
std::string swapped_pairs(const std::string& text);

// One pair "A,B" so: "B,A", or labelled "N1,E2" as "E1,N2"; empty for no pair.
std::string swapped_pair(const std::string& pair);

// Whether the event is a position (not a heading, a text or an object's start).
bool is_position(PointKind kind);

// A runway designation byte's number: BCD, 0x13 is 13.
int bcd_number(int designation);

}  // namespace scnturn
