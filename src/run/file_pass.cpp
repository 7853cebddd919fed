#include "run/file_pass.h"

#include <algorithm>
#include <cstdint>

#include "image/format.h"
#include "image/scenery_image.h"
#include "listing/listing.h"
#include "run/platform.h"
#include "run/program.h"
#include "run/version.h"
#include "state/run_context.h"
#include "walkers/dynamic_walker.h"
#include "walkers/static_walker.h"

namespace scnturn {

void print_pass_header(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  const RotationSetup& r = ctx.rotation;
  if (!s.trace) return;
  ShownName input, degrees, output;
  const char* input_name = shown_name(ctx, s.input_name.c_str(), input);
  trace_line(ctx, "\nSCNTURN  by %s\n\nVersion: %s\n\n", kAuthor, kVersion);
  trace_line(ctx, "Scenery file: %s\nDegrees to rotate: %s\n", input_name,
             shown_name(ctx, s.degrees_text.c_str(), degrees));
  trace_line(ctx, "Input from file: %s\n", input_name);
  trace_line(ctx, "Output to file : %s\n", shown_name(ctx, s.output_name.c_str(), output));
  trace_line(ctx, "Rotate by %.4f degrees (%.4f radians)\n", r.degrees, r.radians);
  trace_line(ctx, "sin() = %.5f, cos() = %.5f\n", r.sin_a, r.cos_a);
}

// The system's reason for a failure about a file, on the error stream.
static void explain_failure(RunContext& ctx, const char* name, int error) {
  explain(ctx, "%s: %s", name, platform::error_text(error));
}

// Reads the whole input into the zero-filled image. A file larger than the
// format holds is refused rather than cut: its tail would be lost.
int load_scenery_file(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  uint8_t* buffer = ctx.image.buffer.data();
  const size_t wanted = size_t{kCapacity} + 1;  // one byte more tells a file too large
  platform::InputRead read =
      platform::read_input(s.input_name.c_str(), s.output_name.c_str(), buffer, wanted);
  if (read.same_file) {
    ShownName output;
    refuse(ctx, "Output file would overwrite the input: %s\n",
           shown_name(ctx, s.output_name.c_str(), output));
    return kExitRefused;
  }
  ShownName input;
  if (read.error != 0) {
    refuse(ctx, "Can't open scenery file: %s\n", shown_name(ctx, s.input_name.c_str(), input));
    explain_failure(ctx, s.input_name.c_str(), read.error);
    return kExitCantRead;
  }
  if (read.length > kCapacity) {
    refuse(ctx, "Scenery file too large: %s (more than %u bytes)\n",
           shown_name(ctx, s.input_name.c_str(), input), unsigned{kCapacity});
    return kExitBadSize;
  }
  // Beyond the file the image reads as zeros, whatever an earlier pass left.
  std::fill(ctx.image.buffer.begin() + static_cast<long>(read.length), ctx.image.buffer.end(), uint8_t{0});
  ctx.image.loaded_length = static_cast<uint16_t>(read.length);
  return kContinue;
}

static int refuse_short(RunContext& ctx) {
  ShownName input;
  refuse(ctx, "Scenery file too short: %s (%u bytes)\n",
         shown_name(ctx, ctx.settings.input_name.c_str(), input), unsigned{ctx.image.loaded_length});
  return kExitBadSize;
}

int rotate_loaded_image(RunContext& ctx) {
  const RunSettings& s = ctx.settings;
  RotationSetup& r = ctx.rotation;
  SceneryImage& image = ctx.image;
  trace_line(ctx, "Scenery buffer allocated at %08lX\n",
             static_cast<unsigned long>(reinterpret_cast<uintptr_t>(image.buffer.data())));
  ShownName input;
  trace_line(ctx, "Scenery file '%s' loaded into memory (%u bytes)\n",
             shown_name(ctx, s.input_name.c_str(), input), unsigned{image.loaded_length});
  trace_bytes(ctx, 0, 16);

  // The header fields must lie inside the file: the rest of the image is not it.
  if (image.loaded_length < kKindWordEnd) return refuse_short(ctx);
  ctx.file_kind = get_word(image, kKindWordOffset);
  if (ctx.file_kind == kStaticKind) {
    if (image.loaded_length < kStaticHeaderLength) return refuse_short(ctx);
    emit(ctx, "ASD Static Scenery File\n");
    double boundary_east = coord_from_long(image, kBoundaryEastOffset);
    double boundary_north = coord_from_long(image, kBoundaryNorthOffset);
    r.center_east = s.east_given ? s.east_value : boundary_east;
    r.center_north = s.north_given ? s.north_value : boundary_north;
    trace_line(ctx, "Scenery file boundary center: N %.3f,  E %.3f\n", boundary_north / kInternalPerFs,
               boundary_east / kInternalPerFs);
    r.center_known = true;
  } else if (ctx.file_kind == kDynamicKind) {
    if (image.loaded_length < kDynamicHeaderLength) return refuse_short(ctx);
    emit(ctx, "ASD Dynamic Scenery File\n");
    if (!r.center_known) {
      if (!s.east_given || !s.north_given) {
        refuse(ctx, "Must provide center of rotation via /N /E switches\n");
        return kExitNoCenter;
      }
      r.center_east = s.east_value;
      r.center_north = s.north_value;
    }
  } else {
    refuse(ctx, "Unknown file format (%u).  Sorry.\n", unsigned{ctx.file_kind});
    explain(ctx, "%s: unknown file format (%u)", s.input_name.c_str(), unsigned{ctx.file_kind});
    return kExitUnknownKind;
  }

  trace_line(ctx, "Center of Rotation : N %.3f,  E %.3f\n", r.center_north / kInternalPerFs,
             r.center_east / kInternalPerFs);
  if (r.radius_limited) {
    trace_line(ctx, "Rotate non-excluded objects within %.3f FS units\n(%.3f miles, %.3f km) of COR.\n",
               r.radius / kInternalPerFs, r.radius_miles, r.radius / 256000.0);
  } else {
    trace_line(ctx, "All non-excluded objects in file will be rotated\n");
  }

  if (ctx.file_kind == kStaticKind) {
    for (uint16_t type = kFirstObjectType; type <= kLastObjectType; type += 2)
      scan_section(ctx, type, get_word(image, type));
  } else {
    scan_dynamic_table(ctx, get_word(image, 6), get_word(image, 8));
  }
  return kContinue;
}

// The output goes to a new file beside it that is renamed into place only once
// complete, so an existing output stays as it was and no partial file is left.
// Nothing reserves the file's blocks first: a rename over an old file then
// makes the file system write the new data before the name, so a crash leaves
// the old file or the new one, never one of the right length full of zeros.
WholeWrite write_through_temporary(const char* name, const uint8_t* data, size_t length,
                                   platform::Placing placing) {
  platform::TemporaryFile file;
  int error = platform::create_temporary(name, file);
  if (error != 0) return {error, true, false};
  error = platform::write_temporary(file, data, length);
  if (error != 0) {
    platform::discard_temporary(file);
  } else {
    error = platform::commit_temporary(file, name, placing);
  }
  return {error, false, file.backup_failed};
}

int save_scenery_file(RunContext& ctx) {
  const char* name = ctx.settings.output_name.c_str();
  WholeWrite written = write_through_temporary(name, ctx.image.buffer.data(), ctx.image.loaded_length);
  if (written.error == 0) return kExitDone;
  ShownName shown;
  refuse(ctx, written.at_open ? "\nCan't open %s" : "\nCan't write %s", shown_name(ctx, name, shown));
  explain_failure(ctx, name, written.error);
  return kExitUnwritable;
}

int run_file_pass(RunContext& ctx, const PassSteps& steps) {
  print_pass_header(ctx);
  int code = load_scenery_file(ctx);
  if (code != kContinue) return code;
  if (steps.before_turn != nullptr) steps.before_turn(steps.user, ctx);
  code = rotate_loaded_image(ctx);
  if (code != kContinue) return code;
  return steps.after_turn(steps.user, ctx);
}

}  // namespace scnturn
