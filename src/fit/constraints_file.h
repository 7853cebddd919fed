// The constraints file, as a GCP file is for a georeferencer: CSV (UTF-8, a
// header row naming the columns, '#' comments), one constraint a row:
//
//   kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use
//   point,,20996.75,15000.5,20997.44,15002.06,,0.25,1
//   runway,13,,,,,156.562,,1
//
// `use` 0 leaves a row out of the fit, its residual still reported. A saved
// file adds got_e, got_n, got_heading, error and outlier after them; read
// again, it gives the same fit, since each number goes back as it was typed.
#pragma once

#include <string>
#include <vector>

namespace scnturn {

struct ConstraintRow {
  std::string kind;                                                         // "point" or "runway"
  std::string number, from_e, from_n, want_e, want_n, want_heading, sigma;  // as typed
  // Wanted in degrees: a point's place, a runway's two ends (its number's threshold first).
  std::string want_lat, want_lon, want_lat1, want_lon1, want_lat2, want_lon2;
  bool use = true;
  int line = 0;  // in its file
};

// The rows of a constraints file's text; false, with `error` saying where and
// why ("line 3: ..."), for text that is no such file.
// A comment line "# origin=LAT,LON:N,E" gives `origin` its value.
bool read_constraint_rows(const std::string& text, std::vector<ConstraintRow>& rows, std::string& error,
                          std::string* origin = nullptr);

// The value of the --point or --runway option that says what the row says
// ("20996.75,15000.5:20997.44,15002.06:0.25", "13:156.562").
std::string option_value(const ConstraintRow& row);

// The row of a --point or --runway option's value.
ConstraintRow row_of_option(bool runway, const std::string& value);

// What the run found of a row, for the saved file.
struct RowResult {
  bool known = false;  // where the turn left it
  double got_e = 0, got_n = 0, got_heading = 0, error = 0;
  bool outlier = false;
};

// The saved file: the origin's line where there is one, the header, then
// each row with its result (the columns in degrees where a row has them).
std::string constraints_csv(const std::vector<ConstraintRow>& rows, const std::vector<RowResult>& results,
                            const std::string& origin = "");

}  // namespace scnturn
