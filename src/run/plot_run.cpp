#include "run/plot_run.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "image/format.h"
#include "listing/listing.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/program.h"
#include "state/run_context.h"

namespace scnturn {

namespace {

// "S,W,N,E" in FS units, south below north and west below east.
bool parse_frame(const char* text, Frame& frame) {
  double v[4];
  const char* at = text;
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    v[i] = std::strtod(at, &end);
    if (end == at) return false;
    at = end;
    if (i < 3) {
      if (*at != ',') return false;
      ++at;
    }
  }
  if (*at != '\0' || !(v[0] < v[2]) || !(v[1] < v[3])) return false;
  frame = {Frame::Kind::kGiven, v[0], v[1], v[2], v[3]};
  return true;
}

}  // namespace

bool parse_plot_options(int argc, const char* const* argv, PlotOptions& options) {
  options.rest.clear();
  options.rest.push_back(argc > 0 ? argv[0] : "scnplot");
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strncmp(a, "--", 2) != 0 || std::strchr(a, '/') != nullptr) {
      options.rest.push_back(a);
      continue;
    }
    if (std::strcmp(a, "--help") == 0) {
      options.help = true;
    } else if (std::strcmp(a, "--version") == 0) {
      options.version = true;
    } else if (std::strcmp(a, "--arcs") == 0) {
      options.arcs = 1;
    } else if (std::strcmp(a, "--no-arcs") == 0) {
      options.arcs = 0;
    } else if (std::strcmp(a, "--frame=fit") == 0) {
      options.frame = {};
    } else if (std::strcmp(a, "--frame=turn") == 0) {
      options.frame = {Frame::Kind::kTurn};
    } else if (std::strncmp(a, "--frame=", 8) == 0 && parse_frame(a + 8, options.frame)) {
    } else if (options.unknown.empty()) {
      options.unknown = a;
    }
  }
  return options.unknown.empty();
}

void print_plot_options(RunContext& ctx) {
  emit(ctx, "%s",
       "scnplot options (before, after or among scnturn's; each begins with -- and holds no /):\n"
       "  --frame=fit      show every position before and after (the default)\n"
       "  --frame=turn     show the square about the center that holds every point at any angle:\n"
       "                   the same for every angle, so that maps can be laid over each other\n"
       "  --frame=S,W,N,E  show South to North and West to East, FS units\n"
       "  --arcs           draw each point's turn about the center (the default up to 90 degrees)\n"
       "  --no-arcs        do not\n"
       "  --help           this text; --version: the version\n");
}

// The objects the pass left whole (excluded types, areas outside the radius),
// walked on the file as loaded, at no angle and with nothing excluded: drawn
// where the file keeps them.
void survey_skipped(const RunContext& ctx, const std::vector<uint8_t>& original, MapData& map) {
  SurveyCollector survey;
  survey.data = &map;
  bool any = false;
  for (uint16_t t = kFirstObjectType; t <= kLastObjectType; t += 2) {
    survey.excluded[t] = ctx.settings.excluded[t];
    any |= survey.excluded[t];
  }
  survey.outside = objects_outside_radius(map);
  if (!any && survey.outside.empty()) return;
  auto copy = std::make_unique<RunContext>();
  copy->settings = ctx.settings;
  copy->settings.trace = false;
  clear_exclusions(copy->settings);
  copy->rotation = ctx.rotation;
  copy->rotation.radius_limited = false;
  set_up_angle(copy->rotation, 0.0);
  std::copy(original.begin(), original.end(), copy->image.buffer.begin());
  copy->image.loaded_length = ctx.image.loaded_length;
  copy->file_kind = ctx.file_kind;
  // Its walk writes nothing; warnings would go where the run's go.
  auto quiet = std::make_unique<Writer>();
  quiet->discard_output = true;
  quiet->err = ctx.writer->err;
  quiet->program = ctx.writer->program;
  copy->writer = quiet.get();
  Observer observer = survey_observer(survey);
  copy->observer = &observer;
  survey.slot = &copy->observer;
  rotate_loaded_image(*copy);
}

namespace {

// What scnplot does around each pass's turn: keeps the image as loaded, and
// after the turn surveys what stayed in place and takes the center.
struct PlotPass {
  MapData* map;
  std::vector<uint8_t> original;
  uint16_t first_kind = 0;  // the kind word of the first file, once turned
};

void keep_loaded(void* user, RunContext& ctx) {
  auto& p = *static_cast<PlotPass*>(user);
  p.original.assign(ctx.image.buffer.begin(), ctx.image.buffer.end());
}

// What else the title names: the switches that change the map (/R, /X; /D
// names its file) and the frame.
std::string map_switches(const RunContext& ctx, const Frame& frame) {
  char text[160];
  std::string words;
  if (ctx.rotation.radius_limited) {
    std::snprintf(text, sizeof text, " /R%g", ctx.rotation.radius / kInternalPerFs);
    words += text;
  }
  std::string letters;
  for (const ObjectType& t : kObjectTypes)
    if (ctx.settings.excluded[t.code]) letters += t.letter;
  if (!letters.empty()) words += " /X" + letters;
  std::string title = words.empty() ? "" : ";" + words;
  switch (frame.kind) {
    case Frame::Kind::kFit:
      return title + "; frame fit";
    case Frame::Kind::kTurn:
      return title + "; frame turn";
    case Frame::Kind::kGiven:
      std::snprintf(text, sizeof text, "; frame %g,%g,%g,%g", frame.south, frame.west, frame.north,
                    frame.east);
      return title + text;
  }
  return title;
}

int survey_turned(void* user, RunContext& ctx) {
  auto& p = *static_cast<PlotPass*>(user);
  MapData& map = *p.map;
  if (p.first_kind == 0) p.first_kind = ctx.file_kind;
  if (ctx.file_kind == kStaticKind) survey_skipped(ctx, p.original, map);
  map.center_known = true;
  map.center_north = ctx.rotation.center_north;
  map.center_east = ctx.rotation.center_east;
  return kExitDone;
}

}  // namespace

int run_plot(RunContext& ctx, int argc, const char* const* argv, MapData& map, bool& drawn) {
  drawn = false;
  ctx.writer->messages_to_err = true;
  ctx.writer->usage_to_err = true;
  begin_run(ctx);
  int code = prepare_run(ctx, argc, argv);
  if (code != kContinue) return code;

  // The passes print nothing: standard output is the map's.
  ctx.writer->discard_output = true;
  auto collector = std::make_unique<MapCollector>();
  collector->data = &map;
  Observer observer = collector_observer(*collector);
  ctx.observer = &observer;
  collector->slot = &ctx.observer;
  const RotationSetup& r = ctx.rotation;
  map.degrees = r.degrees;
  map.sin_a = r.sin_a;
  map.cos_a = r.cos_a;
  char angle[64];
  std::snprintf(angle, sizeof angle, "%.4f", r.degrees);
  map.title = std::string(ctx.settings.input_name.c_str()) + " turned by " + angle + " degrees";
  map.radius_limited = r.radius_limited;
  map.radius = r.radius;
  PlotPass pass{&map, {}};
  PassSteps steps;
  steps.before_turn = keep_loaded;
  steps.after_turn = survey_turned;
  steps.user = &pass;
  steps.writes_files = false;
  // A related dynamic file that fails still leaves the static file's map.
  code = run_passes(ctx, steps, drawn);
  // The title names the related dynamic file whenever its pass was tried.
  if (drawn && ctx.settings.related_dynamic && pass.first_kind == kStaticKind)
    map.title += std::string(" with ") + ctx.settings.input_name.c_str();
  map.title += map_switches(ctx, map.frame);
  ctx.observer = nullptr;
  ctx.writer->discard_output = false;
  return code;
}

}  // namespace scnturn
