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

}  // namespace

int add_constraint_files(RunContext& ctx, FitOptions& o) {
  int order = 1 << 20;  // after every option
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
    std::vector<ConstraintRow> rows;
    std::string error, origin;
    if (!read_constraint_rows(std::string(bytes.begin(), bytes.begin() + static_cast<long>(read.length)),
                              rows, error, &origin)) {
      explain(ctx, "--constraints=%s: %s", path.c_str(), error.c_str());
      return kExitRefused;
    }
    // The file's origin, where the command line gives none.
    if (!origin.empty() && !o.geo.origin_given && !parse_origin(origin, o.geo, error)) {
      explain(ctx, "--constraints=%s: %s", path.c_str(), error.c_str());
      return kExitRefused;
    }
    for (const ConstraintRow& row : rows) {
      bool ok = false;
      if (row.kind == "runway") {
        FitOptions::Runway w;
        ok = parse_runway(option_value(row), w, error);
        w.order = order++;
        w.use = row.use;
        if (ok) o.wanted.runways.push_back(w);
      } else {
        FitOptions::Point p;
        ok = parse_point(option_value(row), p, error);
        p.order = order++;
        p.use = row.use;
        if (ok) o.wanted.points.push_back(p);
      }
      if (!ok) {
        explain(ctx, "--constraints=%s: line %d: %s", path.c_str(), row.line, error.c_str());
        return kExitRefused;
      }
    }
  }
  return kContinue;
}

int save_constraints(RunContext& ctx, const std::string& path, const std::vector<Constraint>& constraints,
                     bool known, const std::vector<InputFile>& files, const std::string& origin) {
  if (int code = refuse_output_path(ctx, files, path, "save-constraints", "the constraints file"))
    return code;
  std::vector<Constraint> given = constraints;
  std::stable_sort(given.begin(), given.end(),
                   [](const Constraint& a, const Constraint& b) { return a.order < b.order; });
  std::vector<ConstraintRow> rows;
  std::vector<RowResult> results;
  for (const Constraint& c : given) {
    if (c.of_runway) continue;  // its runway's row holds it
    ConstraintRow row = row_of_option(c.runway, c.text);
    row.use = c.used;
    rows.push_back(row);
    results.push_back({known, c.got.east, c.got.north, c.got_heading, c.error, c.without.outlier});
  }
  std::string csv = constraints_csv(rows, results, origin);
  WholeWrite written =
      write_through_temporary(path.c_str(), reinterpret_cast<const uint8_t*>(csv.data()), csv.size());
  if (written.error == 0) return kExitDone;
  explain(ctx, "--save-constraints=%s: %s", path.c_str(), platform::error_text(written.error));
  return kExitUnwritable;
}

}  // namespace scnturn
