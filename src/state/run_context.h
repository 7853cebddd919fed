// Everything one run works on, passed by reference: there is no global state,
// so every test builds a fresh run.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>

#include "image/image_store.h"
#include "state/format_cache.h"
#include "state/observer.h"
#include "state/record_stats.h"
#include "state/settings.h"
#include "state/walk_state.h"

namespace scnturn {

// Listing text not yet handed to the stream: the listing of a full-size file
// is a megabyte of short pieces, too many for stdio to take one by one.
struct OutputBuffer {
  std::array<char, 1 << 16> text;
  size_t length = 0;
};

struct RunContext {
  RunSettings settings;
  RotationSetup rotation;
  SceneryImage image;
  WalkState walk;
  MountainPointTable mountain;
  RecordStats stats;
  uint16_t file_kind = 0;           // kind word of the latest pass
  FILE* out = stdout;               // every message and listing line goes here, through
  OutputBuffer pending;             // the listing's own buffer in front of it (see flush_output)
  bool out_failed = false;          // a write to `out` failed: nothing more is written there
  FILE* err = stderr;               // the program's own explanations and warnings
  const char* program = "scnturn";  // begins each line on `err`
  bool terminal_safe = false;       // `out` is a terminal: file bytes shown as text are made harmless
  bool discard_output = false;      // what would go to `out` is dropped (scnplot's passes: `out` is the map)
  bool messages_to_err = false;     // refusals and failures go to `err`, "<program>: " first (scnplot)
  FormatCache formats;              // the formats written so far, taken apart
  Observer* observer = nullptr;     // told of every point the geometry operations handle
  bool plain_listing = false;       // render through vfprintf alone: the reference for the fast path
};

}  // namespace scnturn
