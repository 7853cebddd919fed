// The constraints file, as a GCP file is for a georeferencer: CSV as RFC
// 4180 writes it (UTF-8, quoted cells with "" for a quote, CR LF, LF or CR
// line ends), a header row naming the columns in any letter case, '#'
// comments, one constraint a row:
//
//   kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use
//   point,,20996.75,15000.5,20997.44,15002.06,,0.25,1
//   runway,13,,,,,156.562,,1
//
// `use` 0 leaves a row out of the fit, its residual still reported. A saved
// file adds got_e, got_n, got_heading, error and outlier after them; read
// again, it gives the same fit, since each number goes back as it was typed.
// What scnfit does not read, the comments and the columns it does not know,
// goes back into the saved file in its place.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace scnturn {

struct ConstraintRow {
  std::string kind;                                                         // "point" or "runway"
  std::string number, from_e, from_n, want_e, want_n, want_heading, sigma;  // as typed
  // Wanted in degrees: a point's place, a runway's two ends (its number's threshold first).
  std::string want_lat, want_lon, want_lat1, want_lon1, want_lat2, want_lon2;
  bool use = true;
  int line = 0;  // in its file
  // The comment and blank lines just before it, and its cells of the
  // columns scnfit does not know (the column's name, the cell).
  std::vector<std::string> before;
  std::vector<std::pair<std::string, std::string>> extra;
};

// A constraints file read: its rows, and what is kept to write it again.
struct ConstraintsFile {
  std::vector<std::string> columns;  // as the header names them, in its order
  std::vector<std::string> leading;  // the comment and blank lines before the header
  std::vector<ConstraintRow> rows;
  std::vector<std::string> trailing;  // after the last row
  // The values of its "# origin=LAT,LON:N,E" and "# variation=DEG" lines,
  // which say what --origin and --variation say; empty where it has none.
  std::string origin, variation;
};

// A constraints file's text read; false, with `error` saying where and why
// ("line 3, column Want_Heading: ..."), for text that is no such file.
bool read_constraints_file(const std::string& text, ConstraintsFile& file, std::string& error);

// The value of the --point or --runway option that says what the row says
// ("20996.75,15000.5:20997.44,15002.06:0.25", "13:156.562").
std::string option_value(const ConstraintRow& row);

// A position's "A,B" text East first, its labels taken off, as a file's
// columns take it ("N15000.5,E20996.75" gives "20996.75,15000.5"); a pair
// that is not labelled on both numbers as it stands.
std::string east_north_text(const std::string& pair);

// The row of a --point or --runway option's value.
ConstraintRow row_of_option(bool runway, const std::string& value);

// What the run found of a row, for the saved file.
struct RowResult {
  bool known = false;  // where the turn left it
  double got_e = 0, got_n = 0, got_heading = 0, error = 0;
  bool outlier = false;
};

// The saved file: the origin's and the variation's lines where there are
// some, then `layout`'s leading lines, its header (its columns in their
// order, then the columns scnfit writes that it lacks), each row with its
// comments before it and its result, and `layout`'s trailing lines.
std::string constraints_csv(const std::vector<ConstraintRow>& rows, const std::vector<RowResult>& results,
                            const ConstraintsFile& layout);

}  // namespace scnturn
