#include "run/fit_run.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fit/angle_text.h"
#include "fit/constraints.h"
#include "fit/fit_report.h"
#include "fit/similarity.h"
#include "fit/turn_fit.h"
#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "listing/writer.h"
#include "numeric/trig.h"
#include "plot/svg_map.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/fit_batch.h"
#include "run/fit_constraints.h"
#include "run/fit_files.h"
#include "run/fit_runways.h"
#include "run/fit_state.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "state/run_context.h"

namespace scnturn {

void hand_over(RunContext& ctx, const std::string& said, const std::vector<std::string>& kept) {
  if (said.empty()) return;
  flush_output(ctx);
  end_progress(ctx);
  Writer& w = *ctx.writer;
  if (w.kept != nullptr) w.kept->insert(w.kept->end(), kept.begin(), kept.end());
  if (w.err.write != nullptr) w.err.write(w.err.user, said.data(), said.size());
}

namespace {

FitPosition center_fs(const Turn& t) { return {t.east / kInternalPerFs, t.north / kInternalPerFs}; }

// Whether the run has constraints to find or to report: the files' stored
// positions are then surveyed first.
bool is_fit(const FitState& s) {
  return !s.o.wanted.angle_given || !s.o.wanted.points.empty() || !s.o.wanted.runways.empty();
}

// ---- The center ----------------------------------------------------------------------

// The first static file that reads gives the header's center. Where none
// does, what each file's read said is said, and the run ends: with no report
// where no file read at all.
int header_center(RunContext& ctx, FitState& s) {
  Worker& w = *s.worker;
  std::string said;
  std::vector<std::string> kept;
  std::vector<int> codes(s.files.size(), kExitDone);
  int unread = kExitDone;
  for (const InputFile& f : s.files) {
    if (f.status != kExitDone) continue;
    w.said.clear();
    w.kept.clear();
    int code = read_checked(w, f);
    // A file of neither kind is said to be so, not taken for a dynamic file
    // that lacks a center.
    uint16_t kind = code == kContinue ? kind_of(w.read.data()) : kStaticKind;
    if (kind != kStaticKind && kind != kDynamicKind) {
      explain(*w.ctx, "%s: unknown file format (%u)", f.path.c_str(), unsigned{kind});
      code = kExitUnknownKind;
    }
    said += w.said;
    kept.insert(kept.end(), w.kept.begin(), w.kept.end());
    if (code != kContinue) {
      codes[static_cast<size_t>(&f - s.files.data())] = code;
      unread = std::max(unread, code);
      continue;
    }
    s.any_read = true;
    if (kind_of(w.read.data()) != kStaticKind) continue;
    if (w.length < kStaticHeaderLength) {
      hand_over(ctx, said, kept);
      explain(ctx, "%s: too short for a static header", f.path.c_str());
      return kExitBadSize;
    }
    Turn t = s.turn;
    t.own_center = true;
    center_of(w, s.files, static_cast<size_t>(&f - s.files.data()), t);
    s.turn.north = t.north;
    s.turn.east = t.east;
    s.center = FitReport::Center::kHeader;
    s.center_file = f.path;
    return kContinue;
  }
  hand_over(ctx, said, kept);
  for (size_t i = 0; i < s.files.size(); ++i)  // each file's read is said: none is read again
    s.files[i].status = std::max(s.files[i].status, codes[i]);
  if (!s.any_read) return unread;
  explain(ctx, "no static file gives a header center: a dynamic file alone needs --center=N,E");
  return kExitNoCenter;
}

// The center: the first static file's header, given, each file's own, or
// fitted later.
int settle_center(RunContext& ctx, FitState& s) {
  s.turn.radius_text = s.o.switches.radius_text;
  s.turn.exclude = s.o.switches.exclude;
  s.turn.angle_text = "0";
  switch (s.o.center.kind) {
    case FitOptions::CenterKind::kHeader:
      return header_center(ctx, s);
    case FitOptions::CenterKind::kEach:
      s.turn.own_center = true;
      s.center = FitReport::Center::kEach;
      return kContinue;
    case FitOptions::CenterKind::kFit:
      return kContinue;
    case FitOptions::CenterKind::kGiven:
      break;
  }
  double n = s.o.center.given.north * kInternalPerFs, e = s.o.center.given.east * kInternalPerFs;
  if (!(n >= 0 && n < 4294967296.0 && e >= 0 && e < 4294967296.0)) {
    explain(ctx, "--center: North and East lie from 0 to 65536 FS units");
    return kExitRefused;
  }
  s.turn.north = nearest_whole(n);
  s.turn.east = nearest_whole(e);
  return kContinue;
}

// ---- The fit ---------------------------------------------------------------------------

// A point that snapped to nothing is used as given: said, with the nearest
// stored position, and the option typed the other way round where that
// would snap (a position typed North first).
void say_unsnapped(RunContext& ctx, const FitOptions::Point& p, const Nearest& near, const Nearest& other) {
  if (!near.found) {
    explain(ctx, "--point=%s: the files store no position to snap to: used as given", p.text.c_str());
    return;
  }
  std::string swapped = swapped_pairs(p.text);
  std::string offer = !swapped.empty() && other.found && other.distance <= kSnapDistance
                          ? " (typed North first? --point=" + swapped + " snaps)"
                          : "";
  explain(ctx,
          "--point=%s: nothing stored within %s FS units, the nearest at E %.5f, N %.5f, %.5f FS units away: "
          "used as given%s",
          p.text.c_str(), shortest_text(kSnapDistance).c_str(), near.at.east, near.at.north, near.distance,
          offer.c_str());
}

// A runway as the author names it.
std::string said_number(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "runway %02d", number);
  return text;
}

// A runway given by its two ends: each of its stored runways' positions
// wanted at their middle, a point of its own, reported as the runway's.
void add_runway_middles(FitState& s, const FitOptions::Runway& w, const std::vector<Constraint>& found) {
  for (const Constraint& r : found) {
    const PointEvent& e = runway_at(s.survey, r.at);
    Constraint c;
    c.text = w.text;
    c.name = w.name.empty() ? said_number(w.number) : w.name;
    c.from = {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
    c.want = w.middle;
    c.snapped = true;
    c.at = r.at;
    char said[120];
    std::snprintf(said, sizeof said,
                  "runway %02d's position, the middle of its ends, record 0x%02X at 0x%04X of ", r.number,
                  unsigned{e.code}, unsigned{e.object_start});
    c.snapped_to = said;
    c.order = w.order;
    c.words = w.words;
    c.row_file = w.row_file;
    c.row_line = w.row_line;
    c.used = w.use;
    c.of_runway = true;
    s.constraints.push_back(c);
  }
}

// With --origin every heading is one of the scene's grid, as its positions
// are: a typed true heading (a magnetic one made true) is turned by the
// meridian convergence at the runway's stored place, its ends' bearing is
// the grid's already.
void into_grid(const FitState& s, const FitOptions::Runway& w, Constraint& c) {
  const PointEvent& e = runway_at(s.survey, c.at);
  GeoPosition at =
      fs_to_geo(s.o.geo.origin, {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs});
  c.convergence = meridian_convergence(s.o.geo.origin, at);
  if (!w.by_ends)
    c.want_heading = w.heading + half_turn_range(grid_bearing(s.o.geo.origin, at, w.heading) - w.heading);
}

// The constraints, each point snapped, each runway found.
int gather_constraints(RunContext& ctx, FitState& s) {
  const std::vector<FitOptions::Point>& points = s.o.wanted.points;
  // Where a point snapped to nothing, the nearest stored position to it and
  // to it typed the other way round, from a second walk of the files.
  std::vector<FitPosition> unsnapped;
  for (size_t i = 0; i < points.size(); ++i)
    if (!s.survey.snaps[i].found)
      unsnapped.insert(unsnapped.end(), {points[i].from, {points[i].from.north, points[i].from.east}});
  const std::vector<Nearest> nearest =
      unsnapped.empty() ? std::vector<Nearest>{} : nearest_stored(s, unsnapped);
  size_t next_unsnapped = 0;
  int given = 0;  // --point options so far
  for (size_t i = 0; i < points.size(); ++i) {
    const FitOptions::Point& p = points[i];
    s.constraints.push_back(point_constraint(p.text, p.from, p.want, s.survey.snaps[i]));
    s.constraints.back().name = p.name.empty() ? "--point " + std::to_string(++given) : p.name;
    s.constraints.back().order = p.order;
    s.constraints.back().words = p.words;
    s.constraints.back().row_file = p.row_file;
    s.constraints.back().row_line = p.row_line;
    s.constraints.back().sigma = p.sigma;
    s.constraints.back().used = p.use;
    if (!s.constraints.back().snapped) {
      say_unsnapped(ctx, p, nearest[next_unsnapped], nearest[next_unsnapped + 1]);
      next_unsnapped += 2;
    }
  }
  for (const FitOptions::Runway& w : s.o.wanted.runways) {
    std::vector<Constraint> found =
        runway_constraints(w.text, w.number, w.heading, w.decimals, s.survey.runways);
    if (found.empty()) {
      explain(ctx, "--runway=%s: no runway of the files is numbered %02d", w.text.c_str(), w.number);
      return kExitNoSuchRunway;
    }
    for (Constraint& c : found) {
      c.name = w.name.empty() ? said_number(w.number) : w.name;
      c.order = w.order;
      c.words = w.words;
      c.row_file = w.row_file;
      c.row_line = w.row_line;
      c.sigma = w.sigma;
      c.used = w.use;
      if (s.o.geo.origin_given) into_grid(s, w, c);
    }
    if (w.use && !s.o.wanted.angle_given) warn_turned_over(ctx, w, found);
    s.constraints.insert(s.constraints.end(), found.begin(), found.end());
    if (w.has_middle) add_runway_middles(s, w, found);
  }
  return kContinue;
}

// A fit refused for its scale or its readings still has its best angle
// (and center, where one in the format's range), at which the report shows
// where each constraint would land.
void keep_best_angle(FitState& s, const TurnFit& fit, bool free_center) {
  if (!std::isfinite(fit.degrees)) return;
  s.degrees = fit.degrees;
  s.have_best_angle = true;
  // A center beyond the format's range is no center to turn about: the
  // report says "no center", never a center of (0, 0).
  if (free_center && (fit.center.east >= 0 && fit.center.east < 65536 && fit.center.north >= 0 &&
                      fit.center.north < 65536)) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
    s.have_center = true;
  }
}

// Why the fit is refused, said; its exit code. `points` are the constraints
// fitted as points, in the fit's order.
int explain_refusal(RunContext& ctx, FitState& s, const TurnFit& fit, bool free_center,
                    const std::vector<const Constraint*>& points) {
  const std::string limit = shortest_text(kReadingLimit);
  switch (fit.refusal) {
    case FitRefusal::kNone:
      break;
    case FitRefusal::kTooFew:
      explain(ctx, free_center ? "--center=fit needs two points or more, apart from each other"
                               : "nothing to fit: give --runway or --point (or --angle)");
      return kExitTooFew;
    case FitRefusal::kScale:
      explain(ctx, "the wanted positions lie %.1f%% %s apart than the stored ones: no turn changes distances",
              (fit.scale > 1 ? fit.scale - 1 : 1 - fit.scale) * 100, fit.scale > 1 ? "farther" : "nearer");
      keep_best_angle(s, fit, free_center);
      return kExitScale;
    case FitRefusal::kUnfit:
      if (std::isnan(fit.worst_error)) {
        explain(ctx, "the readings give no finite angle: they cannot be fitted");
        return kExitScale;
      }
      explain(ctx,
              "--%s=%s lies %.5f FS units from where the best turn puts it, farther than any reading is off "
              "(%s FS units): the readings cannot be fitted (East and North swapped, or a wrong digit?)",
              points[fit.worst_point]->of_runway ? "runway" : "point", points[fit.worst_point]->text.c_str(),
              fit.worst_error, limit.c_str());
      keep_best_angle(s, fit, free_center);
      return kExitScale;
    case FitRefusal::kFarShift:
      if (free_center)
        explain(ctx,
                "the wanted positions lie %.5f FS units from the stored ones at their middle, farther than "
                "any reading is off (%s FS units) and than the points lie apart: a shift, not a turn (a "
                "wrong --origin?)",
                fit.move, limit.c_str());
      else
        explain(ctx,
                "the wanted positions lie up to %.5f FS units from where a turn about the center puts them, "
                "farther than any reading is off (%s FS units), and a shift would carry them: no turn about "
                "the center gives one (a wrong --center or --origin?)",
                fit.worst_error, limit.c_str());
      keep_best_angle(s, fit, free_center);
      return kExitShift;
    case FitRefusal::kShift:
      explain(
          ctx,
          "the wanted positions need a shift, which no turn about a center inside the format's range gives");
      keep_best_angle(s, fit, free_center);
      return kExitShift;
  }
  return kContinue;
}

// What the tests of the adjustment found: the readings against their
// sigmas, and a reading that fails where too few are left to tell which.
void say_tests(RunContext& ctx, const TurnFit& fit) {
  if (fit.factor_too_large)
    explain(ctx, "the readings disagree more than their sigmas say (factor %.1f)", fit.variance_factor);
  if (fit.cannot_tell) explain(ctx, "too few readings to tell which one is wrong");
}

// The angle: given, or fitted (with the center, where asked).
int fit_angle(RunContext& ctx, FitState& s) {
  if (s.o.wanted.angle_given) {
    s.degrees = decimal_value(s.o.wanted.angle_text.c_str());
    return kContinue;
  }
  bool free_center = s.o.center.kind == FitOptions::CenterKind::kFit;
  std::vector<PointWanted> points;
  std::vector<RunwayWanted> runways;
  std::vector<const Constraint*> point_of;
  // A sigma given on the command line for the readings given none is known, as their own.
  const double point_sigma = s.o.sigmas.point, heading_sigma = s.o.sigmas.heading;
  for (const Constraint& c : s.constraints) {
    if (!c.used) continue;  // reported, not fitted
    if (c.runway) {
      double sigma = c.sigma > 0 ? c.sigma : heading_sigma;
      double radians = sigma * kPi / 180;
      runways.push_back(
          {c.from_heading, c.want_heading, c.decimals, sigma > 0 ? 1 / (radians * radians) : -1});
      continue;
    }
    double sigma = c.sigma > 0 ? c.sigma : point_sigma;
    points.push_back({c.from, c.want, sigma > 0 ? 1 / (sigma * sigma) : 0});
    point_of.push_back(&c);
    FitPosition center = center_fs(s.turn);
    if (!free_center && c.from.east == center.east && c.from.north == center.north)
      explain(
          ctx,
          "--%s=%s: it lies on the center of rotation, which no turn moves: it tells nothing of the angle",
          c.of_runway ? "runway" : "point", c.text.c_str());
  }
  FitPosition center = center_fs(s.turn);
  Adjusted adjusted =
      adjust_turn(free_center ? nullptr : &center, points, runways, s.o.limits.max_scale_change / 100);
  const TurnFit& fit = adjusted.fit;
  s.figures = fit;
  if (fit.scale_shown)
    explain(ctx, "the readings show a change of scale of %s",
            scale_change_text(fit.scale, fit.scale_se).c_str());
  if (fit.refusal != FitRefusal::kTooFew) {
    size_t next_point = 0, next_runway = points.size();
    for (Constraint& c : s.constraints) {
      if (c.used) {
        c.without = adjusted.each[c.runway ? next_runway++ : next_point++];
      } else if (c.sigma > 0) {
        c.without.sigma = c.sigma;  // its own, though it counts in nothing
      }
    }
    say_tests(ctx, fit);
  }
  // Runways far off the best angle leave no angle that is the scene's.
  if (fit.refusal == FitRefusal::kNone && refuse_disagreeing_runways(ctx, s.constraints, fit.degrees)) {
    keep_best_angle(s, fit, free_center);
    return kExitScale;
  }
  if (int code = explain_refusal(ctx, s, fit, free_center, point_of); code != kContinue) return code;
  s.degrees = fit.degrees;
  if (free_center) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
    s.have_center = true;
  }
  return kContinue;
}

// Where each constraint landed, read back from the turned bytes.
void read_back(FitState& s) {
  for (size_t k = 0; k < s.constraints.size(); ++k) {
    Constraint& c = s.constraints[k];
    if (c.runway) {
      c.got_heading = s.landed[k].heading_before;
      c.error = half_turn_range(c.got_heading - c.want_heading);
      continue;
    }
    if (c.snapped) {
      const PointEvent& e = s.landed[k];
      c.got = {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
    } else {
      c.got = turned(c.from, center_fs(s.turn), decimal_value(s.turn.angle_text.c_str()));
    }
    c.error = std::hypot(c.got.east - c.want.east, c.got.north - c.want.north);
  }
}

// With --max-error and --max-heading-error: a constraint off by more ends
// the run before a scenery file or the map is written. The saved
// constraints are written still: they are the author's own, with the
// residuals that show which one to mend.
int check_limits(RunContext& ctx, const FitState& s) {
  const FitOptions::Limits& l = s.o.limits;
  const std::string saved =
      s.o.wanted.save.empty()
          ? ""
          : ", only the constraints with their residuals (--save-constraints=" + s.o.wanted.save + ")";
  int code = kContinue;
  for (const Constraint& c : s.constraints) {
    if (!c.used) continue;  // reported, counted in nothing
    double limit = c.runway ? l.max_heading_error : l.max_error;
    if (limit < 0 || std::fabs(c.error) <= limit) continue;
    explain(ctx, "--%s=%s is off by %.5f %s, more than --%s=%s: no scenery file or map written%s",
            c.runway ? "runway" : "point", c.text.c_str(), std::fabs(c.error),
            c.runway ? "degrees" : "FS units", c.runway ? "max-heading-error" : "max-error",
            (c.runway ? l.max_heading_error_text : l.max_error_text).c_str(), saved.c_str());
    code = kExitTooFar;
  }
  return code;
}

// ---- Turning the library ------------------------------------------------------------

// Every output folder made, the --out folder first; 0 or the exit code, said.
int make_output_folders(RunContext& ctx, const FitState& s) {
  std::set<std::string> made;
  std::vector<std::string> folders;
  if (!s.o.output.out_dir.empty()) folders.push_back(s.o.output.out_dir);
  for (const InputFile& f : s.files)
    if (f.status == kExitDone && !s.o.output.out_dir.empty())
      folders.push_back(f.output.substr(0, own_name_at(f.output)));
  for (const std::string& folder : folders) {
    if (folder.empty() || !made.insert(folder).second) continue;
    if (int error = platform::make_folders(folder.c_str())) {
      explain(ctx, "%s: %s", folder.c_str(), platform::error_text(error));
      return kExitUnwritable;
    }
  }
  return kExitDone;
}

// On a terminal: files done of all, the bytes read, and the time left, at
// most ten times a second.
struct Progress {
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now(), shown = start;
  double bytes = 0;
  void show(RunContext& ctx, size_t done, size_t all) {
    auto now = std::chrono::steady_clock::now();
    if (all < 2 || (now - shown < std::chrono::milliseconds(100) && done < all)) return;
    shown = now;
    double elapsed = std::chrono::duration<double>(now - start).count();
    double left = done == 0 ? 0 : elapsed * static_cast<double>(all - done) / static_cast<double>(done);
    progress(ctx, "%zu of %zu files, %.1f MB, about %.0f s left", done, all, bytes / 1e6, left);
  }
};

// Every file turned by the angle, on the --jobs threads, and with --apply
// written; what each file says is said in the files' order.
void turn_every_file(RunContext& ctx, FitState& s) {
  LibraryWork work;
  work.turn = s.turn;
  work.write = s.o.output.apply;
  work.existing = s.o.library.existing;
  work.keep_runways = !is_fit(s) && s.o.output.json;
  work.jobs = s.o.library.jobs > 0 ? s.o.library.jobs : default_jobs();
  Progress shown;
  Repeated kept{"outputs exist, kept (--no-clobber)"};
  turn_library(ctx, s.files, work, [&](size_t i, FileTurned& r) {
    InputFile& f = s.files[i];
    hand_over(ctx, r.said, r.kept_texts);
    if (f.status == kExitDone) {
      f.status = r.status;
      f.written = r.written;
      f.kept = r.kept;
      f.has_header = r.has_header;
      f.header_north = r.header_north;
      f.header_east = r.header_east;
      if (r.kept) kept.add(f.output, f.output + ": exists, kept (--no-clobber)");
      f.north = r.north;
      f.east = r.east;
      s.any_read |= r.read;
      shown.bytes += static_cast<double>(r.length);
    }
    for (const PointEvent& e : r.runways)
      s.runways.push_back({i,
                           bcd_number(e.designation_before),
                           e.heading_before,
                           {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs}});
    shown.show(ctx, i + 1, s.files.size());
  });
  end_progress(ctx);
  say_repeated(ctx, kept);
}

}  // namespace

int run_fit(RunContext& ctx, const FitOptions& given) {
  // The options with the constraints files' rows after their own.
  auto o = std::make_unique<FitOptions>(given);
  if (int code = add_constraint_files(ctx, *o); code != kContinue) return code;
  std::string unresolved;
  if (!resolve_geo(*o, unresolved)) {
    explain(ctx, "%s", unresolved.c_str());
    return kExitRefused;
  }
  auto s = std::make_unique<FitState>(ctx, *o);
  // What the run says on standard error is kept for the report as well.
  struct Keep {
    Writer* outer;
    ~Keep() { outer->kept = nullptr; }
  } keep{ctx.writer};
  ctx.writer->kept = &s->warnings;
  if (!gather_files(ctx, *o, s->files)) return kExitCantRead;
  if (s->files.empty()) {
    explain(ctx, "no scenery file to turn");
    return kExitCantRead;
  }
  if (o->center.kind == FitOptions::CenterKind::kEach) pair_dynamic_files(s->files);
  refuse_shared_outputs(ctx, s->files);
  if (int clash = refuse_clashing_files(ctx, *o, s->files)) return clash;
  int code = settle_center(ctx, *s);
  if (code != kContinue && !s->any_read && o->center.kind == FitOptions::CenterKind::kHeader)
    return code;  // nothing read: nothing to report
  // A center to be fitted is settled by the fit, if at all.
  s->have_center = code == kContinue && o->center.kind != FitOptions::CenterKind::kFit;
  if (code == kContinue && is_fit(*s)) {
    survey_files(ctx, *s);
    note_header_centers(ctx, *s);
    if (!s->any_read) {
      int unread = kExitDone;
      for (const InputFile& f : s->files) unread = std::max(unread, f.status);
      return unread;
    }
    code = gather_constraints(ctx, *s);
    if (code == kContinue) say_swapped_origin(ctx, *s);
    if (code == kContinue) code = fit_angle(ctx, *s);
    if (code == kContinue || (s->have_best_angle && s->have_center)) {
      choose_text_and_land(*s);
      read_back(*s);
      s->have_residuals = true;
    }
    if (code == kContinue) code = check_limits(ctx, *s);
  } else if (code == kContinue) {
    s->degrees = decimal_value(o->wanted.angle_text.c_str());
    s->turn.angle_text = o->wanted.angle_text;
  }
  if (code == kContinue && o->output.apply)
    code = make_output_folders(ctx, *s) == kExitDone ? code : kExitUnwritable;
  if (code == kContinue && (!is_fit(*s) || o->output.apply)) {
    turn_every_file(ctx, *s);
    if (!is_fit(*s)) note_header_centers(ctx, *s);
    if (!s->any_read) {
      int unread = kExitDone;
      for (const InputFile& f : s->files) unread = std::max(unread, f.status);
      return unread;  // nothing read: nothing to report
    }
  }
  int worst = code == kContinue ? kExitDone : code;
  if (!o->wanted.save.empty())
    worst = std::max(worst, save_constraints(ctx, *o, s->constraints, s->have_residuals, s->files));
  if (code != kContinue && !s->warnings.empty()) s->refusal = s->warnings.back();
  for (const InputFile& f : s->files) worst = std::max(worst, f.status);
  if (code == kContinue) worst = std::max(worst, write_map(ctx, *s));
  write_report(ctx, *s, worst);
  return worst;
}

}  // namespace scnturn
