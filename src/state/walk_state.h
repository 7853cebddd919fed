// State shared by the walkers and the geometry operations while objects and
// paths are walked. It is never cleared between objects, sections or passes:
// a delta point always refers to the last reference point rotated.
#pragma once

#include <array>
#include <cstdint>

namespace scnturn {

struct WalkState {
  uint16_t object_type = 0;        // type code of the static section being walked
  uint16_t object_size = 0;        // size word of the current object or path
  uint16_t object_start = 0;       // where the current object or path begins
  uint16_t object_end = 0;         // start + size, modulo 65536; record walks stop there
  bool first_branch_seen = false;  // an unconditional branch was met in this object

  double old_ref_east = 0.0;  // reference point as read, before rotation
  double old_ref_north = 0.0;
  double new_ref_east = 0.0;  // reference point as stored after rotation (read back)
  double new_ref_north = 0.0;
  int16_t east_min = 0;  // delta words written since the last reference point;
  int16_t east_max = 0;  // the range always includes 0
  int16_t north_min = 0;
  int16_t north_max = 0;
};

// Mountain vertices by point number & 0x7F, kept for the whole run.
struct MountainPointTable {
  std::array<double, 128> east{};      // internal units
  std::array<double, 128> north{};     // internal units
  std::array<double, 128> altitude{};  // altitude word x 256
};

}  // namespace scnturn
