#include "run/program.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "image/format.h"
#include "listing/listing.h"
#include "numeric/trig.h"
#include "run/command_line.h"
#include "run/file_pass.h"
#include "run/platform.h"
#include "run/version.h"
#include "state/run_context.h"

namespace scnturn {

void set_up_angle(RotationSetup& r, double degrees) {
  // Plain double arithmetic with the constant as written (not 2 pi): every
  // rotated position depends on these exact values.
  r.degrees = degrees;
  r.radians = degrees / 360.0 * -6.283185307;
  r.sin_a = rounded_sin(r.radians);
  r.cos_a = rounded_cos(r.radians);
}

int prepare_run(RunContext& ctx, int argc, const char* const* argv) {
  RunSettings& s = ctx.settings;
  RotationSetup& r = ctx.rotation;
  // An argument the system turned into other characters would name another
  // file or turn on other switches.
  if (int changed = platform::changed_argument(argc, argv)) {
    ShownName shown;
    refuse(ctx, "Argument not as typed: %s\n", shown_name(ctx, argv[changed], shown));
    explain(ctx,
            "argument %d holds characters that the system's code page lacks (Windows 10 1903 or later reads "
            "them as typed)",
            changed);
    return kExitRefused;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    emit(ctx, "%s %s\n", ctx.writer->program, kPackageVersion);
    return kExitDone;
  }
  parse_switches(s, r, argc, argv);
  if (s.show_usage || argc < 3) {
    Writer& w = *ctx.writer;
    // Asked for, the usage text is the output; where standard output is
    // something else (scnplot's map), a command line too short gets it on
    // standard error.
    if (s.show_usage || !w.usage_to_err) {
      print_usage(ctx);
      return kExitDone;
    }
    flush_output(ctx);
    Sink out = w.out;
    w.out = w.err;
    print_usage(ctx);
    flush_output(ctx);
    w.out = out;
    // An empty map with exit 0 would pass for a map of nothing.
    if (argc == 2) {
      explain(ctx, "%s: no angle given: the map needs one, as in %s %s 30 > map.svg", argv[1], w.program,
              argv[1]);
    } else {
      explain(ctx, "no file and no angle given: the map needs both, as in %s AIRPORT.SC1 30 > map.svg",
              w.program);
    }
    return kExitRefused;
  }
  // A name cut to fit would open another file.
  for (int i = 1; i <= 2; ++i) {
    if (std::strlen(argv[i]) > kNameLimit) {
      ShownName shown;
      refuse(ctx, "Argument too long: %s\n", shown_name(ctx, argv[i], shown));
      return kExitRefused;
    }
  }
  s.input_name.assign(argv[1]);
  s.degrees_text.assign(argv[2]);
  make_output_name(s, s.output_name, s.input_name.c_str());
  set_up_angle(r, decimal_value(s.degrees_text.c_str()));

  const struct {
    char letter;
    double value;
  } switch_values[] = {{'N', s.north_value}, {'E', s.east_value}, {'R', r.radius}};
  for (const auto& v : switch_values) {
    if (!std::isfinite(v.value)) {
      refuse(ctx, "Switch value out of range: /%c\n", v.letter);
      return kExitRefused;
    }
  }
  if (!std::isfinite(r.degrees)) {
    ShownName shown;
    refuse(ctx, "Angle out of range: %s\n", shown_name(ctx, s.degrees_text.c_str(), shown));
    return kExitRefused;
  }
  if (s.output_name == s.input_name) {
    ShownName shown;
    refuse(ctx, "Output file would overwrite the input: %s\n", shown_name(ctx, s.output_name.c_str(), shown));
    return kExitRefused;
  }
  warn_about_command_line(ctx, argc, argv);
  return kContinue;
}

void begin_run(RunContext& ctx) {
  ctx.settings = RunSettings{};
  ctx.rotation = RotationSetup{};
  ctx.stats = RecordStats{};
}

// A pass that could not write its output lets the run go on, but the run then
// ends with kExitUnwritable.
static bool is_fatal(int code) { return code != kExitDone && code != kExitUnwritable; }

int run_passes(RunContext& ctx, const PassSteps& steps, bool& first_done) {
  RunSettings& s = ctx.settings;
  int result = kExitDone;
  int code = run_file_pass(ctx, steps);
  first_done = !is_fatal(code);
  if (is_fatal(code)) return code;
  if (code == kExitUnwritable) result = code;
  // Two inputs whose names differ only past the cut share this output.
  if (steps.writes_files && code == kExitDone && (s.stem_cut || s.extension_cut))
    explain(ctx, "%s: written to %s (names are cut to 7+3 characters)", s.input_name.c_str(),
            s.output_name.c_str());

  if (s.related_dynamic && ctx.file_kind == kStaticKind) {
    trace_line(ctx, "\n\n--------- Checking for Dynamic Scenery File ------------\n");
    FixedText<kNameLimit> first_name = s.input_name;
    name_related_dynamic(s);
    if (steps.writes_files && s.stem_cut)
      explain(ctx, "%s: /D turns %s into %s (names are cut to 7+3 characters)", first_name.c_str(),
              s.input_name.c_str(), s.output_name.c_str());
    code = run_file_pass(ctx, steps);
    char other[platform::kPathRoom];
    if (steps.writes_files && code == kExitCantRead &&
        platform::find_other_case(s.input_name.c_str(), other, sizeof other))
      explain(ctx, "%s: not found, but %s is there (names differ in letter case)", s.input_name.c_str(),
              other);
    if (is_fatal(code)) return code;
    if (code == kExitUnwritable) result = code;
  }
  if (s.trace) print_record_stats(ctx);
  return result;
}

static int save(void*, RunContext& ctx) { return save_scenery_file(ctx); }

static int run(RunContext& ctx, int argc, const char* const* argv) {
  begin_run(ctx);
  int code = prepare_run(ctx, argc, argv);
  if (code != kContinue) return code;
  PassSteps steps;
  steps.after_turn = save;
  bool first_done = false;
  return run_passes(ctx, steps, first_done);
}

int end_standard_output(RunContext& ctx, int code) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    if (!ctx.writer->out_failed) output_failed(ctx, errno != 0 ? errno : EIO);
  }
  return code == kExitDone && ctx.writer->out_failed ? kExitOutputFailed : code;
}

int run_program(RunContext& ctx, int argc, const char* const* argv) {
  int code = run(ctx, argc, argv);
  flush_output(ctx);
  // A run that did all else but lost some of its standard output says so.
  if (code == kExitDone && ctx.writer->out_failed) code = kExitOutputFailed;
  return code;
}

}  // namespace scnturn
