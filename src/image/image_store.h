// The in-memory image of one scenery file: the record itself. Its accessors
// and the encodings of its fields are in image/scenery_image.h.
#pragma once

#include <array>
#include <cstdint>

namespace scnturn {

inline constexpr uint32_t kStoreSize = 65536;  // every 16-bit offset is inside
inline constexpr uint16_t kCapacity = 65500;   // largest file the format holds

struct SceneryImage {
  // The file from offset 0, zeros after it: each load clears what follows the
  // file (a run's image need not start zeroed; value-initialised, it does).
  std::array<uint8_t, kStoreSize> buffer;
  uint16_t loaded_length = 0;  // bytes the last load put into buffer
};

}  // namespace scnturn
