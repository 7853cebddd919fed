#include "run/plot_run.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "records/record_stats.h"
#include "records/run_context.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/program.h"

namespace scnturn {

// The objects of excluded types, walked at 0 degrees on a copy of the file as
// loaded: the map shows them where they stay.
static void survey_excluded(const RunContext& ctx, const std::vector<uint8_t>& original, MapData& map) {
  bool any = false;
  for (uint16_t t = kFirstObjectType; t <= kLastObjectType; t += 2) any |= ctx.settings.excluded[t];
  if (!any) return;
  auto survey = std::make_unique<RunContext>();
  survey->settings = ctx.settings;
  survey->settings.trace = false;
  for (uint16_t t = kFirstObjectType; t <= kLastObjectType; t += 2)
    survey->settings.excluded[t] = !ctx.settings.excluded[t];
  survey->rotation = ctx.rotation;
  set_up_angle(survey->rotation, 0.0);
  std::copy(original.begin(), original.end(), survey->image.buffer.begin());
  survey->image.loaded_length = ctx.image.loaded_length;
  char* text = nullptr;
  size_t size = 0;
  survey->out = open_memstream(&text, &size);
  survey->err = ctx.err;
  survey->program = ctx.program;
  MapCollector collector{&map, Skip::kExcluded};
  Observer observer = collector_observer(collector);
  survey->observer = &observer;
  rotate_loaded_image(*survey);
  flush_output(*survey);
  std::fclose(survey->out);
  std::free(text);
}

static int plot_pass(RunContext& ctx, MapData& map) {
  print_pass_header(ctx);
  int code = load_scenery_file(ctx);
  if (code != kContinue) return code;
  std::vector<uint8_t> original(ctx.image.buffer.begin(), ctx.image.buffer.end());
  code = rotate_loaded_image(ctx);
  if (code != kContinue) return code;
  if (ctx.file_kind == kStaticKind) survey_excluded(ctx, original, map);
  map.center_known = true;
  map.center_north = ctx.rotation.center_north;
  map.center_east = ctx.rotation.center_east;
  return kContinue;
}

int run_plot(RunContext& ctx, int argc, const char* const* argv, MapData& map, bool& drawn) {
  drawn = false;
  ctx.rotation.center_known = false;
  reset_record_stats(ctx.stats);
  clear_exclusions(ctx.settings);
  int code = prepare_run(ctx, argc, argv);
  if (code != kContinue) return code;

  MapCollector collector{&map};
  Observer observer = collector_observer(collector);
  ctx.observer = &observer;
  map.title = std::string(ctx.settings.input_name.c_str()) + " turned by " +
              ctx.settings.degrees_text.c_str() + " degrees";
  map.radius_limited = ctx.rotation.radius_limited;
  map.radius = ctx.rotation.radius;
  code = plot_pass(ctx, map);
  if (code == kContinue && ctx.settings.related_dynamic && ctx.file_kind == kStaticKind) {
    name_related_dynamic(ctx.settings);
    map.title += std::string(" with ") + ctx.settings.input_name.c_str();
    code = plot_pass(ctx, map);
  }
  ctx.observer = nullptr;
  if (code != kContinue) return code;
  drawn = true;
  return kExitDone;
}

}  // namespace scnturn
