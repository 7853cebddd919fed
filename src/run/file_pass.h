// One pass over one scenery file: load, kind, center of rotation, walk, save.
//
// Only the load and the save touch the file system; everything between works
// on the image in the run context.
#pragma once

#include <cstddef>
#include <cstdint>

#include "run/platform.h"

namespace scnturn {

struct RunContext;
struct PassSteps;

// The whole pass over settings.input_name: the header, the load, the turn,
// and what `steps` does around it. Returns kExitDone, kExitUnwritable when the
// output could not be written (the run goes on), or the exit code of a fatal
// condition.
int run_file_pass(RunContext& ctx, const PassSteps& steps);

// Writes the image to settings.output_name through a temporary file: scnturn's
// step after the turn. Returns kExitDone or kExitUnwritable.
int save_scenery_file(RunContext& ctx);

// `length` bytes written to `name` through a new file beside it, put in place
// once complete as `placing` says: 0 or the error, and whether it came from
// making that file or from backing up the old one.
struct WholeWrite {
  int error = 0;
  bool at_open = false;
  bool at_backup = false;
};
WholeWrite write_through_temporary(const char* name, const uint8_t* data, size_t length,
                                   platform::Placing placing = platform::Placing::kReplace);

// Reads settings.input_name into the image, or prints why it cannot and
// returns the exit code. Returns kContinue when loaded.
int load_scenery_file(RunContext& ctx);

// The pass's listing header (with /T).
void print_pass_header(RunContext& ctx);

// Everything after the load: the load's listing lines, the size and kind
// checks, the center of rotation and the walk of the image. Returns kContinue
// or a fatal exit code.
int rotate_loaded_image(RunContext& ctx);

}  // namespace scnturn
