#include "run/fit_run.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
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
#include "run/fit_constraints.h"
#include "run/fit_files.h"
#include "run/platform.h"
#include "run/plot_run.h"
#include "run/program.h"
#include "state/run_context.h"

namespace scnturn {

namespace {

// ---- Turning in memory -------------------------------------------------------------

struct Turn {
  std::string angle_text;
  double north = 0, east = 0;  // internal units, whole
  std::string radius_text, exclude;
};

// scnturn's switches of a turn, in the order the printed command gives them.
std::vector<std::string> switch_words(const Turn& t) {
  char n[40], e[40];
  std::snprintf(n, sizeof n, "/N%.0f", t.north);
  std::snprintf(e, sizeof e, "/E%.0f", t.east);
  std::vector<std::string> words{n, e};
  if (!t.radius_text.empty()) words.push_back("/R" + t.radius_text);
  if (!t.exclude.empty()) words.push_back("/X" + t.exclude);
  return words;
}

// Each turn runs in a run context of its own, fresh from its defaults, so that
// nothing one turn sets reaches the next; its walks say nothing on standard
// output. The last turn's context stays for what the map reads of it.
struct Turner {
  std::unique_ptr<Writer> quiet = std::make_unique<Writer>();
  std::unique_ptr<RunContext> last;
  explicit Turner(const RunContext& outer) {
    quiet->discard_output = true;
    quiet->err = outer.writer->err;
    quiet->program = outer.writer->program;
  }
};

// What a turn gives besides its exit code, each where asked for.
struct TurnAsked {
  std::vector<uint8_t>* turned = nullptr;  // the turned bytes
  Survey* events = nullptr;                // every event of the walk
  MapCollector* map = nullptr;             // the map's collector, which ends the reports at its limit
};

void keep_event(void* user, const PointEvent& e) { static_cast<Survey*>(user)->push_back(e); }

// The file's bytes turned as scnturn turns them with these switches.
// Returns kContinue or scnturn's exit code.
int turn_file(Turner& turner, const std::vector<uint8_t>& bytes, const std::string& path, const Turn& t,
              const TurnAsked& asked) {
  auto ctx = std::make_unique<RunContext>();
  ctx->writer = turner.quiet.get();
  std::vector<std::string> words = switch_words(t);
  std::vector<const char*> argv{"scnturn"};
  for (const std::string& w : words) argv.push_back(w.c_str());
  parse_switches(ctx->settings, ctx->rotation, static_cast<int>(argv.size()), argv.data());
  set_up_angle(ctx->rotation, decimal_value(t.angle_text.c_str()));
  ctx->settings.input_name.assign(path.c_str() + own_name_at(path));
  std::copy(bytes.begin(), bytes.end(), ctx->image.buffer.begin());
  ctx->image.loaded_length = static_cast<uint16_t>(bytes.size());
  Observer events{keep_event, asked.events};
  Observer map{};
  if (asked.map != nullptr) {
    map = collector_observer(*asked.map);
    asked.map->slot = &ctx->observer;
  }
  ctx->observer = asked.events != nullptr ? &events : asked.map != nullptr ? &map : nullptr;
  int code = rotate_loaded_image(*ctx);
  ctx->observer = nullptr;
  if (code == kContinue && asked.turned != nullptr)
    asked.turned->assign(ctx->image.buffer.begin(),
                         ctx->image.buffer.begin() + static_cast<long>(bytes.size()));
  turner.last = std::move(ctx);
  return code;
}

// ---- The run's state, and its steps ----------------------------------------------------

struct FitState {
  const FitOptions& o;
  Turner turner;
  std::vector<InputFile> files;
  Turn turn;
  FitReport::Center center = FitReport::Center::kGiven;
  std::string center_file;      // the file whose header gives the center
  std::vector<Survey> surveys;  // what each file stores, walked at no angle
  std::vector<Constraint> constraints;
  double degrees = 0;
  std::vector<std::vector<uint8_t>> turned;  // each file's bytes turned
  std::vector<Survey> landed;                // the turned bytes walked at no angle, where read back
  bool have_center = false;                  // a center was settled
  bool have_best_angle = false;              // a refused fit still found its best angle about a center
  bool have_residuals = false;               // each constraint's landing is read back
  std::vector<std::string> warnings;         // what the run said on standard error
  std::string refusal;                       // why no turn, empty when the fit stands
  TurnFit figures;                           // the fit's standard errors and scale
  FitState(const RunContext& ctx, const FitOptions& options) : o(options), turner(ctx) {}
};

FitPosition center_fs(const Turn& t) { return {t.east / kInternalPerFs, t.north / kInternalPerFs}; }

// Every file read, its output known, so that no output is its input. One
// buffer takes each read; a file keeps its own bytes only.
int read_files(RunContext& ctx, FitState& s) {
  std::set<std::string> outputs;
  std::vector<uint8_t> buffer(size_t{kCapacity} + 1);
  for (InputFile& f : s.files) {
    platform::InputRead read =
        platform::read_input(f.path.c_str(), f.output.c_str(), buffer.data(), buffer.size(), true);
    if (read.same_file || f.output == f.path) {
      explain(ctx, "%s: its output %s is the file itself", f.path.c_str(), f.output.c_str());
      f.status = kExitRefused;
    } else if (read.error != 0) {
      explain(ctx, "%s: %s", f.path.c_str(), platform::error_text(read.error));
      f.status = kExitCantRead;
    } else if (read.length > kCapacity) {
      explain(ctx, "%s: more than %u bytes, too large for a scenery file", f.path.c_str(),
              unsigned{kCapacity});
      f.status = kExitBadSize;
    } else if (read.length < kKindWordEnd) {
      explain(ctx, "%s: too short for a scenery file (%zu bytes)", f.path.c_str(), read.length);
      f.status = kExitBadSize;
    } else if (!outputs.insert(path_key(f.output)).second) {
      explain(ctx, "%s: its output %s is another input's: not turned", f.path.c_str(), f.output.c_str());
      f.status = kExitUnwritable;
    }
    if (f.status == kExitDone) {
      f.bytes.assign(buffer.begin(), buffer.begin() + static_cast<long>(read.length));
      f.kind = static_cast<uint16_t>(f.bytes[kKindWordOffset] | f.bytes[kKindWordOffset + 1] << 8);
    }
  }
  int unread = kExitDone;  // the worst of files that cannot be turned at all
  bool any_read = false;
  for (const InputFile& f : s.files) {
    any_read |= f.status == kExitDone;
    unread = std::max(unread, f.status);
  }
  return any_read ? kContinue : unread;
}

// The center: the first static file's header, given, or fitted later.
int settle_center(RunContext& ctx, FitState& s) {
  s.turn.radius_text = s.o.switches.radius_text;
  s.turn.exclude = s.o.switches.exclude;
  s.turn.angle_text = "0";
  if (s.o.center.kind == FitOptions::CenterKind::kHeader) {
    const InputFile* first_static = nullptr;
    for (const InputFile& f : s.files)
      if (f.status == kExitDone && f.kind == kStaticKind && first_static == nullptr) first_static = &f;
    if (first_static == nullptr) {
      explain(ctx, "no static file gives a header center: a dynamic file alone needs --center=N,E");
      return kExitNoCenter;
    }
    if (first_static->bytes.size() < kStaticHeaderLength) {
      explain(ctx, "%s: too short for a static header", first_static->path.c_str());
      return kExitBadSize;
    }
    auto image = std::make_unique<SceneryImage>();
    std::copy(first_static->bytes.begin(), first_static->bytes.end(), image->buffer.begin());
    image->loaded_length = static_cast<uint16_t>(first_static->bytes.size());
    s.turn.north = coord_from_long(*image, kBoundaryNorthOffset);
    s.turn.east = coord_from_long(*image, kBoundaryEastOffset);
    s.center = FitReport::Center::kHeader;
    s.center_file = first_static->path;
  } else if (s.o.center.kind == FitOptions::CenterKind::kGiven) {
    double n = s.o.center.given.north * kInternalPerFs, e = s.o.center.given.east * kInternalPerFs;
    if (!(n >= 0 && n < 4294967296.0 && e >= 0 && e < 4294967296.0)) {
      explain(ctx, "--center: North and East lie from 0 to 65536 FS units");
      return kExitRefused;
    }
    s.turn.north = nearest_whole(n);
    s.turn.east = nearest_whole(e);
  }
  return kContinue;
}

// What the files store, from a walk at no angle.
void survey_files(RunContext& ctx, FitState& s) {
  s.surveys.assign(s.files.size(), {});
  for (size_t i = 0; i < s.files.size(); ++i) {
    InputFile& f = s.files[i];
    if (f.status != kExitDone) continue;
    int code = turn_file(s.turner, f.bytes, f.path, s.turn, {nullptr, &s.surveys[i], nullptr});
    if (code == kContinue) continue;
    // The walk has said why of a kind word that is neither.
    if (code != kExitUnknownKind)
      explain(ctx, "%s: %s", f.path.c_str(),
              code == kExitBadSize ? "too short for a scenery file" : "cannot be turned");
    f.status = code;
  }
}

// A point that snapped to nothing is used as given: said, with the nearest
// stored position, and the option typed the other way round where that
// would snap (a position typed North first).
void say_unsnapped(RunContext& ctx, const FitOptions::Point& p, const std::vector<Survey>& surveys) {
  Nearest near = nearest_stored(p.from, surveys);
  if (!near.found) {
    explain(ctx, "--point=%s: the files store no position to snap to: used as given", p.text.c_str());
    return;
  }
  std::string swapped = swapped_pairs(p.text);
  Nearest other = nearest_stored({p.from.north, p.from.east}, surveys);
  std::string offer = !swapped.empty() && other.found && other.distance <= kSnapDistance
                          ? " (typed North first? --point=" + swapped + " snaps)"
                          : "";
  explain(ctx,
          "--point=%s: nothing stored within %s FS units, the nearest at E %.5f, N %.5f, %.5f FS units away: "
          "used as given%s",
          p.text.c_str(), shortest_text(kSnapDistance).c_str(), near.at.east, near.at.north, near.distance,
          offer.c_str());
}

// The constraints, each point snapped, each runway found.
int gather_constraints(RunContext& ctx, FitState& s) {
  for (const FitOptions::Point& p : s.o.wanted.points) {
    s.constraints.push_back(point_constraint(p.text, p.from, p.want, s.surveys));
    s.constraints.back().order = p.order;
    s.constraints.back().sigma = p.sigma;
    s.constraints.back().used = p.use;
    if (!s.constraints.back().snapped) say_unsnapped(ctx, p, s.surveys);
  }
  for (const FitOptions::Runway& w : s.o.wanted.runways) {
    std::vector<Constraint> found = runway_constraints(w.text, w.number, w.heading, w.decimals, s.surveys);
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
  }
  return kContinue;
}

// A fit refused for its scale still has its best angle (and center), at
// which the report shows where each constraint would land.
void keep_best_angle(FitState& s, const TurnFit& fit, bool free_center) {
  s.degrees = fit.degrees;
  s.have_best_angle = true;
  if (free_center) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
  }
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
  const Constraint* lone_point = nullptr;
  for (const Constraint& c : s.constraints) {
    if (!c.used) continue;  // reported, not fitted
    if (c.runway) {
      double radians = c.sigma * kPi / 180;
      runways.push_back(
          {c.from_heading, c.want_heading, c.decimals, c.sigma > 0 ? 1 / (radians * radians) : -1});
      continue;
    }
    points.push_back({c.from, c.want, c.sigma > 0 ? 1 / (c.sigma * c.sigma) : 1});
    lone_point = points.size() == 1 ? &c : nullptr;
    FitPosition center = center_fs(s.turn);
    if (!free_center && c.from.east == center.east && c.from.north == center.north)
      explain(
          ctx,
          "--point=%s: it lies on the center of rotation, which no turn moves: it tells nothing of the angle",
          c.text.c_str());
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
  switch (fit.refusal) {
    case FitRefusal::kNone:
      break;
    case FitRefusal::kTooFew:
      explain(ctx, free_center ? "--center=fit needs two points or more, apart from each other"
                               : "nothing to fit: give --runway or --point (or --angle)");
      return kExitTooFew;
    case FitRefusal::kScale:
      if (lone_point != nullptr && !free_center) {
        FitPosition c = center_fs(s.turn);
        explain(ctx,
                "--point=%s: it lies %.5f FS units from the center and is wanted %.5f away, and no turn "
                "about the "
                "center changes that (--center=fit finds the center too, from two points or more)",
                lone_point->text.c_str(),
                std::hypot(lone_point->from.east - c.east, lone_point->from.north - c.north),
                std::hypot(lone_point->want.east - c.east, lone_point->want.north - c.north));
        keep_best_angle(s, fit, free_center);
        return kExitScale;
      }
      explain(ctx, "the wanted positions lie %.1f%% %s apart than the stored ones: no turn changes distances",
              (fit.scale > 1 ? fit.scale - 1 : 1 - fit.scale) * 100, fit.scale > 1 ? "farther" : "nearer");
      keep_best_angle(s, fit, free_center);
      return kExitScale;
    case FitRefusal::kShift:
      explain(
          ctx,
          "the wanted positions need a shift, which no turn about a center inside the format's range gives");
      return kExitShift;
  }
  s.degrees = fit.degrees;
  if (free_center) {
    s.turn.north = nearest_whole(fit.center.north * kInternalPerFs);
    s.turn.east = nearest_whole(fit.center.east * kInternalPerFs);
    s.center = FitReport::Center::kFit;
  }
  return kContinue;
}

// The farthest turned 32-bit position from the center, internal units.
double farthest_reference(const FitState& s) {
  double farthest = 0;
  for (const Survey& events : s.surveys) {
    for (const PointEvent& e : events) {
      if (e.kind != PointKind::kReference || e.skip != Skip::kNone) continue;
      farthest = std::max(farthest, std::hypot(e.east_before - s.turn.east, e.north_before - s.turn.north));
    }
  }
  return farthest;
}

// Every file turned by the angle itself, and the shortest text that gives
// the same bytes.
void turn_files(FitState& s) {
  s.turn.angle_text = s.o.wanted.angle_given ? s.o.wanted.angle_text : shortest_text(s.degrees);
  s.turned.assign(s.files.size(), {});
  for (size_t i = 0; i < s.files.size(); ++i) {
    if (s.files[i].status != kExitDone) continue;
    int code =
        turn_file(s.turner, s.files[i].bytes, s.files[i].path, s.turn, {&s.turned[i], nullptr, nullptr});
    if (code != kContinue) s.files[i].status = code;
  }
  if (s.o.wanted.angle_given) return;
  s.turn.angle_text = shortest_angle_text(s.degrees, farthest_reference(s), [&](const std::string& text) {
    Turn t = s.turn;
    t.angle_text = text;
    for (size_t f = 0; f < s.files.size(); ++f) {
      if (s.files[f].status != kExitDone) continue;
      std::vector<uint8_t> bytes;
      if (turn_file(s.turner, s.files[f].bytes, s.files[f].path, t, {&bytes, nullptr, nullptr}) !=
              kContinue ||
          bytes != s.turned[f])
        return false;
    }
    return true;
  });
}

// Where each constraint landed, read back from the turned bytes.
void read_back(FitState& s) {
  s.landed.assign(s.files.size(), {});
  for (Constraint& c : s.constraints) {
    bool stored = c.runway || c.snapped;
    if (stored && s.landed[c.at.file].empty()) {  // a walk at no angle reads the turned bytes
      Turn still = s.turn;
      still.angle_text = "0";
      turn_file(s.turner, s.turned[c.at.file], s.files[c.at.file].path, still,
                {nullptr, &s.landed[c.at.file], nullptr});
    }
    if (c.runway) {
      c.got_heading = s.landed[c.at.file][c.at.event].heading_before;
      c.error = half_turn_range(c.got_heading - c.want_heading);
      continue;
    }
    if (c.snapped) {
      const PointEvent& e = s.landed[c.at.file][c.at.event];
      c.got = {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs};
    } else {
      c.got = turned(c.from, center_fs(s.turn), decimal_value(s.turn.angle_text.c_str()));
    }
    c.error = std::hypot(c.got.east - c.want.east, c.got.north - c.want.north);
  }
}

// With --max-error and --max-heading-error: a constraint off by more ends
// the run before anything is written.
int check_limits(RunContext& ctx, const FitState& s) {
  const FitOptions::Limits& l = s.o.limits;
  int code = kContinue;
  for (const Constraint& c : s.constraints) {
    double limit = c.runway ? l.max_heading_error : l.max_error;
    if (limit < 0 || std::fabs(c.error) <= limit) continue;
    explain(ctx, "--%s=%s is off by %.5f %s, more than --%s=%s: nothing written",
            c.runway ? "runway" : "point", c.text.c_str(), std::fabs(c.error),
            c.runway ? "degrees" : "FS units", c.runway ? "max-heading-error" : "max-error",
            (c.runway ? l.max_heading_error_text : l.max_error_text).c_str());
    code = kExitTooFar;
  }
  return code;
}

// ---- Writing -------------------------------------------------------------------------------

// A whole file written through a temporary file renamed into place.
int write_whole(RunContext& ctx, const std::string& path, const uint8_t* data, size_t length) {
  WholeWrite written = write_through_temporary(path.c_str(), data, length);
  if (written.error == 0) return kExitDone;
  explain(ctx, "%s: %s", path.c_str(), platform::error_text(written.error));
  return kExitUnwritable;
}

// With --apply, every turned file written, with progress on a terminal.
int write_outputs(RunContext& ctx, FitState& s) {
  if (!s.o.output.apply) return kContinue;
  const std::string& out_dir = s.o.output.out_dir;
  if (!out_dir.empty()) {
    if (int error = platform::make_folders(out_dir.c_str())) {
      explain(ctx, "%s: %s", out_dir.c_str(), platform::error_text(error));
      return kExitUnwritable;
    }
  }
  for (size_t i = 0; i < s.files.size(); ++i) {
    if (s.files.size() > 1) progress(ctx, "%zu of %zu files", i + 1, s.files.size());
    InputFile& f = s.files[i];
    if (f.status != kExitDone) continue;
    f.status = write_whole(ctx, f.output, s.turned[i].data(), s.turned[i].size());
    f.written = f.status == kExitDone;
  }
  end_progress(ctx);
  return kContinue;
}

// scnplot's map of the first file turned, with what was wanted drawn on it;
// empty when no file turned.
std::string fit_map(FitState& s) {
  size_t first = 0;
  while (first < s.files.size() && s.files[first].status != kExitDone) ++first;
  if (first == s.files.size()) return "";
  auto map = std::make_unique<MapData>();
  auto collector = std::make_unique<MapCollector>();
  collector->data = map.get();
  turn_file(s.turner, s.files[first].bytes, s.files[first].path, s.turn, {nullptr, nullptr, collector.get()});
  const RunContext& turned = *s.turner.last;
  // What the turn left whole, drawn where the file keeps it, as scnplot draws it.
  if (turned.file_kind == kStaticKind) survey_skipped(turned, s.files[first].bytes, *map);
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
  for (const Constraint& c : s.constraints) {
    WantedMark mark;
    if (c.runway) {
      if (c.at.file != first) continue;
      const PointEvent& e = s.landed[c.at.file][c.at.event];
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

// With --svg, the map: on standard output for "-", else through a temporary file.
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

// ---- The report ------------------------------------------------------------------------

FitReport report_of(const FitState& s, int status) {
  FitReport r;
  r.status = status;
  r.refusal = s.refusal;
  r.warnings = s.warnings;
  r.have_center = s.have_center;
  r.have_angle = s.refusal.empty() || s.have_best_angle;
  r.have_residuals = s.have_residuals;
  double square = 0;
  size_t points = 0;
  for (const Constraint& c : s.constraints) {
    if (c.runway) continue;
    square += c.error * c.error;
    ++points;
  }
  if (s.have_residuals && points > 0) r.rms = std::sqrt(square / static_cast<double>(points));
  r.angle_se = s.figures.angle_se;
  r.center_se = s.figures.center_se;
  r.scale = points > 0 ? s.figures.scale : kUnknown;
  r.degrees = s.degrees;
  r.angle_given = s.o.wanted.angle_given;
  r.angle_text = s.turn.angle_text;
  r.north = s.turn.north;
  r.east = s.turn.east;
  r.center = s.center;
  r.center_file = s.center_file;
  r.apply = s.o.output.apply;
  r.constraints = s.constraints;
  // In the order given, whatever the order the fit takes them in.
  std::stable_sort(r.constraints.begin(), r.constraints.end(),
                   [](const Constraint& a, const Constraint& b) { return a.order < b.order; });
  for (size_t f = 0; f < s.surveys.size(); ++f) {
    for (const PointEvent& e : s.surveys[f]) {
      if (e.kind != PointKind::kHeading || e.designation_before < 0) continue;
      r.runways.push_back({f,
                           bcd_number(e.designation_before),
                           e.heading_before,
                           {e.east_before / kInternalPerFs, e.north_before / kInternalPerFs}});
    }
  }
  for (const InputFile& f : s.files) {
    std::vector<std::string> command;
    if (s.refusal.empty()) {
      command = {f.path.substr(own_name_at(f.path)), s.turn.angle_text};
      for (const std::string& w : switch_words(s.turn)) command.push_back(w);
    }
    r.files.push_back({f.path, f.output, f.written, f.status, command});
  }
  return r;
}

// The report on standard output, or on standard error where the map takes
// standard output.
void write_report(RunContext& ctx, const FitState& s, int status) {
  bool to_error_stream = s.o.output.svg == "-" && s.refusal.empty();
  FitReport r = report_of(s, status);
  TextStyle style{platform::shell_is_command_prompt() ? Shell::kCommandPrompt : Shell::kPosix,
                  to_error_stream ? ctx.writer->err_is_terminal : ctx.writer->terminal_safe};
  std::string text = s.o.output.json ? report_json(r) : report_text(r, style);
  if (!to_error_stream) {
    emit(ctx, "%s", text.c_str());
    return;
  }
  flush_output(ctx);
  const Sink& err = ctx.writer->err;
  if (err.write != nullptr) err.write(err.user, text.data(), text.size());
}

}  // namespace

int run_fit(RunContext& ctx, const FitOptions& given) {
  // The options with the constraints files' rows after their own.
  auto o = std::make_unique<FitOptions>(given);
  if (int code = add_constraint_files(ctx, *o); code != kContinue) return code;
  auto s = std::make_unique<FitState>(ctx, *o);
  // What the run says on standard error is kept for the report as well.
  struct Keep {
    Writer* outer;
    Writer* quiet;
    ~Keep() { outer->kept = quiet->kept = nullptr; }
  } keep{ctx.writer, s->turner.quiet.get()};
  ctx.writer->kept = s->turner.quiet->kept = &s->warnings;
  if (!gather_files(ctx, *o, s->files)) return kExitCantRead;
  if (s->files.empty()) {
    explain(ctx, "no scenery file to turn");
    return kExitCantRead;
  }
  if (int code = read_files(ctx, *s); code != kContinue) return code;  // nothing read: nothing to report
  int code = settle_center(ctx, *s);
  s->have_center = code == kContinue;
  if (code == kContinue) {
    survey_files(ctx, *s);
    code = gather_constraints(ctx, *s);
  }
  if (code == kContinue) code = fit_angle(ctx, *s);
  if (code == kContinue || s->have_best_angle) {
    turn_files(*s);
    read_back(*s);
    s->have_residuals = true;
  }
  if (code == kContinue) code = check_limits(ctx, *s);
  if (code == kContinue) code = write_outputs(ctx, *s);
  int worst = code == kContinue ? kExitDone : code;
  if (!o->wanted.save.empty())
    worst =
        std::max(worst, save_constraints(ctx, o->wanted.save, s->constraints, s->have_residuals, s->files));
  if (code != kContinue && !s->warnings.empty()) s->refusal = s->warnings.back();
  for (const InputFile& f : s->files) worst = std::max(worst, f.status);
  if (code == kContinue) worst = std::max(worst, write_map(ctx, *s));
  write_report(ctx, *s, worst);
  return worst;
}

}  // namespace scnturn
