#include "fit/angle_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "listing/listing.h"
#include "numeric/trig.h"

namespace scnturn {

std::vector<std::string> angle_text_candidates(double degrees, double farthest) {
  std::vector<std::string> texts;
  std::set<double> tried;
  for (int decimals = 0; decimals <= 17; ++decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, degrees);
    // A decimal text reads as strtod reads it, as scnturn reads its angle.
    double value = std::strtod(text, nullptr);
    double off = value - degrees;
    if (off == 0) {
      texts.emplace_back(text);
      return texts;
    }
    if (farthest * std::fabs(off) * (kPi / 180) > 3) continue;
    if (tried.insert(value).second) texts.emplace_back(text);
  }
  texts.push_back(shortest_text(degrees));
  return texts;
}

std::string shortest_angle_text(double degrees, double farthest,
                                const std::function<bool(const std::string&)>& gives_same_bytes) {
  std::vector<std::string> texts = angle_text_candidates(degrees, farthest);
  for (size_t i = 0; i + 1 < texts.size(); ++i)
    if (gives_same_bytes(texts[i])) return texts[i];
  return texts.back();
}

}  // namespace scnturn
