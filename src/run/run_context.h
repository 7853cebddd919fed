// Everything one run works on, passed by reference: there is no global state,
// so every test builds a fresh run.
#pragma once

#include <cstdio>

#include "geometry/walk_state.h"
#include "image/scenery_image.h"
#include "listing/record_stats.h"
#include "run/settings.h"

namespace scnturn {

struct RunContext {
  RunSettings settings;
  RotationSetup rotation;
  SceneryImage image;
  WalkState walk;
  MountainPointTable mountain;
  RecordStats stats;
  uint16_t file_kind = 0;  // kind word of the latest pass: 3 static, 2 dynamic
  FILE* out = stdout;      // every message and listing line goes here
};

}  // namespace scnturn
