// How often each record code was met by the static record walker.
#pragma once

#include <array>
#include <cstdint>

namespace scnturn {

struct RecordStats {
  std::array<uint32_t, 256> counts{};  // by record code; wide so a long run cannot wrap
  uint32_t unexpected = 0;             // records whose code the walker does not know
};

}  // namespace scnturn
