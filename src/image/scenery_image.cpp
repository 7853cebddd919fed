#include "image/scenery_image.h"

namespace scnturn {

uint32_t wide_truncated_sum(double x, double addend) { return truncate_low32(Extended(x) + addend); }

uint32_t wide_delta_steps(double d) {
  return truncate_low32(d >= 0 ? (Extended(d) + 128.0) / 256.0 : (Extended(d) - 128.0) / 256.0);
}

uint16_t round_to_word(double x) {
  Extended r = x >= 0 ? Extended(x) + 0.5 : Extended(x) - 0.5;
  return static_cast<uint16_t>(truncate_low32(r));
}

double heading_from_word(uint16_t word, double units_per_turn) {
  return static_cast<double>(Extended(word) / units_per_turn * 360.0);
}

uint16_t heading_to_word(double degrees, double units_per_turn) {
  return static_cast<uint16_t>(truncate_low32(Extended(degrees) * units_per_turn / 360.0));
}

}  // namespace scnturn
