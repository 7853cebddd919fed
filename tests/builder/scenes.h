// Whole scenery files for the end-to-end tests, the fuzzer's seeds and the
// benchmark, each described once and built turned by whole quarter turns: the
// file built with quarter_turns = 1 is what rotating the file built with 0 by
// +90 degrees about the boundary center must give.
#pragma once

#include "builder/scenery_builder.h"

namespace build {

inline constexpr double kSceneCenter = 16384.0;  // FS units, North and East

// Every known static record code, the common ones in every section type.
Bytes every_code_scene(int quarter_turns);

// Every path record code; the second object's path ends on an unknown code.
Bytes every_path_code_scene(int quarter_turns);

// A dynamic file of the largest size whose table entries all share one long
// path: `entries` walks of the same location records.
inline constexpr size_t kSharedPathEntries = 682;  // the most that leave room for a long path
Bytes shared_path_scene(size_t entries = kSharedPathEntries);

// The largest dynamic file whose table entries each begin one record further
// into one long path and run to its end: a million locations walked, no two
// walks alike.
Bytes overlapping_paths_scene(size_t entries = 1000);

}  // namespace build
