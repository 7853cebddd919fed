#include "fit/angle_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "listing/listing.h"
#include "numeric/trig.h"

namespace scnturn {

std::string shortest_angle_text(double degrees, double farthest,
                                const std::function<bool(const std::string&)>& gives_same_bytes) {
  std::set<double> tried;
  for (int decimals = 0; decimals <= 17; ++decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, degrees);
    // A decimal text reads as strtod reads it, as scnturn reads its angle.
    double value = std::strtod(text, nullptr);
    double off = value - degrees;
    if (off == 0) return text;
    if (farthest * std::fabs(off) * (kPi / 180) > 3) continue;
    if (!tried.insert(value).second) continue;
    if (gives_same_bytes(text)) return text;
  }
  return shortest_text(degrees);
}

}  // namespace scnturn
