// Everything one run works on, passed by reference: there is no global state,
// so every test builds a fresh run.
#pragma once

#include <cstdint>

#include "image/image_store.h"
#include "state/observer.h"
#include "state/record_stats.h"
#include "state/settings.h"
#include "state/walk_state.h"

namespace scnturn {

struct Writer;  // listing/writer.h

struct RunContext {
  RunSettings settings;
  RotationSetup rotation;
  SceneryImage image;
  WalkState walk;
  MountainPointTable mountain;
  RecordStats stats;
  uint16_t file_kind = 0;        // kind word of the latest pass
  Writer* writer = nullptr;      // where every message, listing line and warning goes (must be set)
  Observer* observer = nullptr;  // told of every point the geometry operations handle
};

}  // namespace scnturn
