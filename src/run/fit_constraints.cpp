#include "run/fit_constraints.h"

#include <algorithm>
#include <cstdint>

#include "fit/constraints_file.h"
#include "listing/listing.h"
#include "run/file_pass.h"
#include "run/platform.h"
#include "run/program.h"

namespace scnturn {

namespace {

// The most a constraints file may hold: far past any airfield's readings.
constexpr size_t kConstraintsFileRoom = size_t{1} << 22;

// Where the rows of the constraints files stand among the constraints: after every option.
constexpr int kFirstFileRow = 1 << 20;

// The file's origin and variation, where the command line gives none. Two
// files that say two places (or two variations) leave the run no way to
// place the second's positions: refused, naming both.
bool take_file_geo(RunContext& ctx, FitOptions::Geo& geo, const FitOptions::Geo& given,
                   const std::string& path, const ConstraintsFile& file, std::string (&from)[2]) {
  const std::string texts[2] = {file.origin, file.variation};
  for (int k = 0; k < 2; ++k) {
    if (texts[k].empty() || (k == 0 ? given.origin_given : given.variation_given)) continue;
    FitOptions::Geo read;
    std::string error;
    if (!(k == 0 ? parse_origin(texts[k], read, error) : parse_variation(texts[k], read, error))) {
      explain(ctx, "--constraints=%s: %s", path.c_str(), error.c_str());
      return false;
    }
    bool same =
        k == 0 ? read.origin.geo.lat == geo.origin.geo.lat && read.origin.geo.lon == geo.origin.geo.lon &&
                     read.origin.at.north == geo.origin.at.north && read.origin.at.east == geo.origin.at.east
               : read.variation == geo.variation;
    if (!from[k].empty() && !same) {
      const char* what = k == 0 ? "origin" : "variation";
      explain(ctx, "--constraints=%s says # %s=%s and --constraints=%s says # %s=%s: give --%s=... to choose",
              from[k].c_str(), what, (k == 0 ? geo.origin_text : geo.variation_text).c_str(), path.c_str(),
              what, texts[k].c_str(), what);
      return false;
    }
    if (from[k].empty()) {
      if (k == 0) {
        geo.origin_given = true, geo.origin = read.origin, geo.origin_text = read.origin_text;
      } else {
        geo.variation_given = true, geo.variation = read.variation, geo.variation_text = read.variation_text;
      }
      from[k] = path;
    }
  }
  return true;
}

}  // namespace

int add_constraint_files(RunContext& ctx, FitOptions& o) {
  int order = kFirstFileRow;
  const FitOptions::Geo given = o.geo;
  std::string geo_from[2];  // the files that gave the origin and the variation
  for (const std::string& path : o.wanted.files) {
    std::vector<uint8_t> bytes(kConstraintsFileRoom + 1);
    platform::InputRead read = platform::read_input(path.c_str(), "", bytes.data(), bytes.size(), true);
    if (read.error != 0) {
      explain(ctx, "--constraints=%s: %s", path.c_str(), platform::error_text(read.error));
      return kExitCantRead;
    }
    if (read.length > kConstraintsFileRoom) {
      explain(ctx, "--constraints=%s: more than %zu bytes", path.c_str(), kConstraintsFileRoom);
      return kExitRefused;
    }
    ConstraintsFile file;
    std::string error;
    if (!read_constraints_file(std::string(bytes.begin(), bytes.begin() + static_cast<long>(read.length)),
                               file, error)) {
      explain(ctx, "--constraints=%s: %s", path.c_str(), error.c_str());
      return kExitRefused;
    }
    if (!take_file_geo(ctx, o.geo, given, path, file, geo_from)) return kExitRefused;
    for (const ConstraintRow& row : file.rows) {
      bool ok = false;
      if (row.kind == "runway") {
        FitOptions::Runway w;
        ok = parse_runway(option_value(row), w, error);
        w.order = order++;
        w.use = row.use;
        w.row_file = path;
        w.row_line = row.line;
        w.name = "row " + std::to_string(row.line) + " of " + path;
        if (ok) o.wanted.runways.push_back(w);
      } else {
        FitOptions::Point p;
        ok = parse_point(option_value(row), p, error);
        p.order = order++;
        p.use = row.use;
        p.row_file = path;
        p.row_line = row.line;
        p.name = "row " + std::to_string(row.line) + " of " + path;
        if (ok) o.wanted.points.push_back(p);
      }
      if (!ok) {
        explain(ctx, "--constraints=%s: line %d: %s", path.c_str(), row.line, error.c_str());
        return kExitRefused;
      }
    }
    o.wanted.read.push_back(std::move(file));
  }
  return kContinue;
}

namespace {

// The files' rows in the order read, each with the lines that stood before
// it (a later file's header, and what came before it, falls away), and the
// saved file's layout: the first file's header and leading lines, the last
// lines after every row.
std::vector<ConstraintRow> rows_in_place(const std::vector<ConstraintsFile>& read, ConstraintsFile& layout) {
  std::vector<ConstraintRow> rows;
  std::vector<std::string> carried;
  for (size_t f = 0; f < read.size(); ++f) {
    if (f == 0) {
      layout.columns = read[f].columns;
      layout.leading = read[f].leading;
    } else {
      carried.insert(carried.end(), read[f].leading.begin(), read[f].leading.end());
    }
    for (const ConstraintRow& r : read[f].rows) {
      rows.push_back(r);
      rows.back().before.insert(rows.back().before.begin(), carried.begin(), carried.end());
      carried.clear();
    }
    carried.insert(carried.end(), read[f].trailing.begin(), read[f].trailing.end());
  }
  layout.trailing = carried;
  return rows;
}

}  // namespace

int save_constraints(RunContext& ctx, const FitOptions& o, const std::vector<Constraint>& constraints,
                     bool known, const std::vector<InputFile>& files) {
  const std::string& path = o.wanted.save;
  if (int code = refuse_output_path(ctx, files, path, "save-constraints", "the constraints file"))
    return code;
  std::vector<Constraint> given = constraints;
  std::stable_sort(given.begin(), given.end(),
                   [](const Constraint& a, const Constraint& b) { return a.order < b.order; });
  ConstraintsFile layout;
  std::vector<ConstraintRow> file_rows = rows_in_place(o.wanted.read, layout);
  if (o.geo.origin_given) layout.origin = o.geo.origin_text;
  if (o.geo.variation_given) layout.variation = o.geo.variation_text;
  std::vector<ConstraintRow> rows;
  std::vector<RowResult> results;
  for (const Constraint& c : given) {
    if (c.of_runway) continue;  // its runway's row holds it
    size_t k = static_cast<size_t>(c.order - kFirstFileRow);
    if (c.order >= kFirstFileRow && k < file_rows.size()) {
      rows.push_back(file_rows[k]);  // as read, with its comments and the columns scnfit does not know
      file_rows[k].before.clear();   // a runway's second stored runway: its comments once
    } else {
      rows.push_back(row_of_option(c.runway, c.text));
    }
    results.push_back({known, c.got.east, c.got.north, c.got_heading, c.error, c.without.outlier});
  }
  std::string csv = constraints_csv(rows, results, layout);
  WholeWrite written =
      write_through_temporary(path.c_str(), reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  if (written.error == 0) return kExitDone;
  explain(ctx, "--save-constraints=%s: %s", path.c_str(), platform::error_text(written.error));
  return kExitUnwritable;
}

}  // namespace scnturn
