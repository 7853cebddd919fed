#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/format.h"
#include "listing/listing.h"
#include "listing/writer.h"
#include "plot/svg_map.h"
#include "run/file_pass.h"
#include "run/fit_state.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"

namespace scnturn {

namespace {

// scnplot's map of the first file turned, with what was wanted drawn on it;
// empty when no file turned.
std::string fit_map(FitState& s) {
  size_t first = 0;
  while (first < s.files.size() && s.files[first].status != kExitDone) ++first;
  if (first == s.files.size()) return "";
  auto map = std::make_unique<MapData>();
  auto collector = std::make_unique<MapCollector>();
  collector->data = map.get();
  Worker& w = *s.worker;
  const InputFile& f = s.files[first];
  const Turn t = turn_of(s, f);
  if (read_checked(w, f) != kContinue) return "";
  Observer observer = collector_observer(*collector);
  collector->slot = &w.ctx->observer;
  turn_read(w, f.path, t, &observer);
  const RunContext& turned = *w.ctx;
  // What the turn left whole, drawn where the file keeps it, as scnplot draws it.
  std::vector<uint8_t> original(w.read.begin(), w.read.begin() + static_cast<long>(w.length));
  if (turned.file_kind == kStaticKind) survey_skipped(turned, original, *map);
  const RotationSetup& r = turned.rotation;
  map->degrees = r.degrees;
  map->sin_a = r.sin_a;
  map->cos_a = r.cos_a;
  map->center_known = true;
  map->center_north = r.center_north;
  map->center_east = r.center_east;
  map->radius_limited = r.radius_limited;
  map->radius = r.radius;
  char degrees[40];
  std::snprintf(degrees, sizeof degrees, "%.4f", r.degrees);
  map->title = s.files[first].path + " turned by " + degrees + " degrees, as scnfit found";
  for (size_t k = 0; k < s.constraints.size(); ++k) {
    const Constraint& c = s.constraints[k];
    WantedMark mark;
    if (c.runway) {
      if (c.at.file != first) continue;
      const PointEvent& e = s.landed[k];
      mark = {e.east_before, e.north_before, 0, 0, true, c.want_heading};
    } else {
      if (c.snapped && c.at.file != first) continue;
      mark = {c.got.east * kInternalPerFs,
              c.got.north * kInternalPerFs,
              c.want.east * kInternalPerFs,
              c.want.north * kInternalPerFs,
              false,
              0};
    }
    map->wanted.push_back(mark);
  }
  return svg_map_text(*map);
}

}  // namespace

int write_map(RunContext& ctx, FitState& s) {
  const std::string& path = s.o.output.svg;
  if (path.empty()) return kExitDone;
  std::string svg = fit_map(s);
  if (svg.empty()) return kExitDone;
  if (path == "-") {
    emit(ctx, "%s", svg.c_str());
    return kExitDone;
  }
  if (int code = refuse_output_path(ctx, s.files, path, "svg", "the map")) return code;
  return write_whole(ctx, path, reinterpret_cast<const uint8_t*>(svg.data()), svg.size());
}

namespace {

// The report of the run, which ends with it: what it holds is moved there.
FitReport report_of(FitState& s, int status) {
  FitReport r;
  r.status = status;
  r.refusal = s.refusal;
  r.warnings = std::move(s.warnings);
  r.have_center = s.have_center;
  r.have_angle = s.refusal.empty() || s.have_best_angle;
  r.have_residuals = s.have_residuals;
  double square = 0;
  size_t points = 0;
  for (const Constraint& c : s.constraints) {
    if (c.runway || !c.used) continue;  // a row left out counts in nothing
    square += c.error * c.error;
    ++points;
  }
  if (s.have_residuals && points > 0) r.rms = std::sqrt(square / static_cast<double>(points));
  r.angle_se = s.figures.angle_se;
  r.center_se_north = s.figures.center_se_north;
  r.center_se_east = s.figures.center_se_east;
  r.center_ellipse = s.figures.center_ellipse;
  r.variance_factor = s.figures.variance_factor;
  r.sigma0 = s.figures.sigma0;
  r.point_sigma = s.figures.point_sigma;
  r.point_sigma_estimated = s.figures.point_sigma_estimated;
  for (const Constraint& c : s.constraints)
    if (c.runway && c.used && c.without.sigma_assumed) r.heading_sigma = kHeadingSigma;
  r.scale = s.figures.scale;
  r.scale_se = s.figures.scale_se;
  r.degrees = s.degrees;
  r.angle_given = s.o.wanted.angle_given;
  r.angle_text = s.turn.angle_text;
  r.north = s.turn.north;
  r.east = s.turn.east;
  r.center = s.center;
  r.center_file = s.center_file;
  r.apply = s.o.output.apply;
  r.have_origin = s.o.geo.origin_given;
  r.origin = s.o.geo.origin;
  r.command = {"scnfit"};
  r.command.insert(r.command.end(), s.o.args.begin(), s.o.args.end());
  r.constraints = std::move(s.constraints);
  // In the order given, whatever the order the fit takes them in (a sort
  // of many takes a copy of them: not where they are in order already).
  auto given = [](const Constraint& a, const Constraint& b) { return a.order < b.order; };
  if (!std::is_sorted(r.constraints.begin(), r.constraints.end(), given))
    std::stable_sort(r.constraints.begin(), r.constraints.end(), given);
  r.runways = std::move(s.runways);
  for (const MetEvent& m : s.survey.runways) {
    const PointEvent& e = m.event;
    r.runways.push_back({m.at.file,
                         bcd_number(e.designation_before),
                         e.heading_before,
                         {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs}});
  }
  s.survey = {};
  s.landed = {};
  for (const InputFile& f : s.files) {
    ReportedFile reported{f.path, f.output, f.written, f.status, {}};
    reported.kept = f.kept;
    const Turn t = turn_of(s, f);
    if (t.own_center) {
      reported.north = f.north;
      reported.east = f.east;
      reported.own_center = true;
    }
    if (s.refusal.empty()) {
      reported.command = {f.path.substr(own_name_at(f.path)), s.turn.angle_text};
      for (const std::string& w : switch_words(t)) reported.command.push_back(w);
    }
    r.files.push_back(std::move(reported));
  }
  return r;
}

}  // namespace

void write_report(RunContext& ctx, FitState& s, int status) {
  bool to_error_stream = s.o.output.svg == "-" && s.refusal.empty();
  FitReport r = report_of(s, status);
  TextStyle style{platform::shell_is_command_prompt() ? Shell::kCommandPrompt : Shell::kPosix,
                  to_error_stream ? ctx.writer->err_is_terminal : ctx.writer->terminal_safe};
  if (to_error_stream) flush_output(ctx);
  const Sink& err = ctx.writer->err;
  PutText put = [&](const std::string& piece) {
    if (!to_error_stream) {
      emit(ctx, "%s", piece.c_str());
    } else if (err.write != nullptr) {
      err.write(err.user, piece.data(), piece.size());
    }
  };
  if (s.o.output.json) {
    put_report_json(r, put);
  } else {
    put_report_text(r, style, put);
  }
}

}  // namespace scnturn
