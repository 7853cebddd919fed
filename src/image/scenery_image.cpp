#include "image/scenery_image.h"

#include <cmath>

namespace scnturn {

uint32_t truncate_low32(long double x) {
  // Every value a well-formed file produces converts directly; only huge ones
  // need the exact remainder (fmodl is exact, so it gives the true low bits).
  if (x > -0x1p63L && x < 0x1p63L) return static_cast<uint32_t>(static_cast<int64_t>(x));
  if (!std::isfinite(x)) return 0;
  long double low = std::fmod(std::trunc(x), 4294967296.0L);
  return static_cast<uint32_t>(static_cast<int64_t>(low));
}

uint32_t wide_truncated_sum(double x, double addend) {
  return truncate_low32(static_cast<long double>(x) + addend);
}

uint32_t wide_delta_steps(double d) {
  return truncate_low32(d >= 0 ? (d + 128.0L) / 256.0L : (d - 128.0L) / 256.0L);
}

uint16_t round_to_word(double x) {
  long double r = x >= 0 ? x + 0.5L : x - 0.5L;
  return static_cast<uint16_t>(truncate_low32(r));
}

double heading_from_word(uint16_t word, long double units_per_turn) {
  return static_cast<double>(word / units_per_turn * 360.0L);
}

uint16_t heading_to_word(double degrees, long double units_per_turn) {
  return static_cast<uint16_t>(truncate_low32(degrees * units_per_turn / 360.0L));
}

}  // namespace scnturn
