#include "numeric/extended.h"

#if SCNTURN_X87_LONG_DOUBLE
#include <cmath>

namespace scnturn {

uint32_t truncate_native_low32(long double x) {
  // Every value a well-formed file produces converts directly; only huge ones
  // need the exact remainder (fmodl is exact, so it gives the true low bits).
  if (x > -0x1p63L && x < 0x1p63L) return static_cast<uint32_t>(static_cast<int64_t>(x));
  if (!std::isfinite(x)) return 0;
  long double low = std::fmod(std::trunc(x), 4294967296.0L);
  return static_cast<uint32_t>(static_cast<int64_t>(low));
}

}  // namespace scnturn
#endif
