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

// A runway given by its two ends: each of its stored runways' positions
// wanted at their middle, a point of its own, reported as the runway's.
void add_runway_middles(FitState& s, const FitOptions::Runway& w, const std::vector<Constraint>& found) {
  for (const Constraint& r : found) {
    const PointEvent& e = runway_at(s.survey, r.at);
    Constraint c;
    c.text = w.text;
    c.from = {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
    c.want = w.middle;
    c.snapped = true;
    c.at = r.at;
    char said[120];
    std::snprintf(said, sizeof said,
                  "runway %02d's position, the middle of its ends, record 0x%02X at 0x%04X of ", w.number,
                  unsigned{e.code}, unsigned{e.object_start});
    c.snapped_to = said;
    c.order = w.order;
    c.used = w.use;
    c.of_runway = true;
    s.constraints.push_back(c);
  }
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
  for (size_t i = 0; i < points.size(); ++i) {
    const FitOptions::Point& p = points[i];
    s.constraints.push_back(point_constraint(p.text, p.from, p.want, s.survey.snaps[i]));
    s.constraints.back().order = p.order;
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
      c.order = w.order;
      c.sigma = w.sigma;
      c.used = w.use;
    }
    s.constraints.insert(s.constraints.end(), found.begin(), found.end());
    if (w.has_middle) add_runway_middles(s, w, found);
  }
  return kContinue;
}

// A fit refused for its scale or its readings still has its best angle
// (and center, where one in the format's range), at which the report shows
// where each constraint would land.
void keep_best_angle(FitState& s, const TurnFit& fit, bool free_center) {
  if (free_center &&
      !(fit.center.east >= 0 && fit.center.east < 65536 && fit.center.north >= 0 && fit.center.north < 65536))
    return;
  s.degrees = fit.degrees;
  s.have_best_angle = true;
  if (free_center) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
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
      if (points.size() == 1 && !free_center) {
        FitPosition c = center_fs(s.turn);
        const Constraint& lone = *points[0];
        explain(ctx,
                "--point=%s: it lies %.5f FS units from the center and is wanted %.5f away, and no turn "
                "about the "
                "center changes that (--center=fit finds the center too, from two points or more)",
                lone.text.c_str(), std::hypot(lone.from.east - c.east, lone.from.north - c.north),
                std::hypot(lone.want.east - c.east, lone.want.north - c.north));
      } else {
        explain(ctx,
                "the wanted positions lie %.1f%% %s apart than the stored ones: no turn changes distances",
                (fit.scale > 1 ? fit.scale - 1 : 1 - fit.scale) * 100, fit.scale > 1 ? "farther" : "nearer");
      }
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
      return kExitShift;
  }
  return kContinue;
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
  for (const Constraint& c : s.constraints) {
    if (!c.used) continue;  // reported, not fitted
    if (c.runway) {
      double radians = c.sigma * kPi / 180;
      runways.push_back(
          {c.from_heading, c.want_heading, c.decimals, c.sigma > 0 ? 1 / (radians * radians) : -1});
      continue;
    }
    points.push_back({c.from, c.want, c.sigma > 0 ? 1 / (c.sigma * c.sigma) : 1});
    point_of.push_back(&c);
    FitPosition center = center_fs(s.turn);
    if (!free_center && c.from.east == center.east && c.from.north == center.north)
      explain(
          ctx,
          "--%s=%s: it lies on the center of rotation, which no turn moves: it tells nothing of the angle",
          c.of_runway ? "runway" : "point", c.text.c_str());
  }
  TurnFit fit =
      free_center ? fit_turn_and_center(points, runways) : fit_turn_about(center_fs(s.turn), points, runways);
  s.figures = fit;
  if (fit.refusal != FitRefusal::kTooFew) {
    FitPosition center = center_fs(s.turn);
    std::vector<LeftOut> left = leave_each_out(free_center ? nullptr : &center, points, runways);
    size_t next_point = 0, next_runway = points.size();
    for (Constraint& c : s.constraints)
      if (c.used) c.without = left[c.runway ? next_runway++ : next_point++];
  }
  if (int code = explain_refusal(ctx, s, fit, free_center, point_of); code != kContinue) return code;
  s.degrees = fit.degrees;
  if (free_center) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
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
  turn_library(ctx, s.files, work, [&](size_t i, FileTurned& r) {
    InputFile& f = s.files[i];
    hand_over(ctx, r.said, r.kept_texts);
    if (f.status == kExitDone) {
      f.status = r.status;
      f.written = r.written;
      f.kept = r.kept;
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
  s->have_center = code == kContinue;
  if (code == kContinue && is_fit(*s)) {
    survey_files(ctx, *s);
    if (!s->any_read) {
      int unread = kExitDone;
      for (const InputFile& f : s->files) unread = std::max(unread, f.status);
      return unread;
    }
    code = gather_constraints(ctx, *s);
    if (code == kContinue) code = fit_angle(ctx, *s);
    if (code == kContinue || s->have_best_angle) {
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
