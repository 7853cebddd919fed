#include "run/fit_runways.h"

#include <gtest/gtest.h>

#include <string>

namespace scnturn {
namespace {

// The mends of a runway that turns the scene over: the typed heading less
// 180 to its own decimals, or the ends swapped; and the other end's number.
TEST(FitRunways, ATurnedOverRunwayIsOfferedItsOtherEnd) {
  const struct {
    const char* value;
    const char* hint;
  } cases[] = {
      {"13:306.562", "did you mean 126.562, or runway 31?"},
      {"31:126.562:0.5", "did you mean 306.562, or runway 13?"},
      {"13:306.562M", "did you mean 126.562M, or runway 31?"},
      {"13:-53.4", "did you mean 126.6, or runway 31?"},
      {"13:720", "did you mean 180, or runway 31?"},
      {"18:5", "did you mean 185, or runway 36?"},
      {"00:190", "did you mean 10, or runway 18?"},
      {"36:180.00", "did you mean 0.00, or runway 18?"},
      {"13:@47.4312,-122.3080,47.4638,-122.3079:0.5",
       "did you mean --runway=13:@47.4638,-122.3079,47.4312,-122.3080:0.5 (its ends swapped), or runway 31?"},
      {"04:@1,2,3,4", "did you mean --runway=04:@3,4,1,2 (its ends swapped), or runway 22?"},
  };
  for (const auto& c : cases) {
    FitOptions::Runway w;
    std::string error;
    ASSERT_TRUE(parse_runway(c.value, w, error)) << c.value << ": " << error;
    EXPECT_EQ(turned_over_hint(w), c.hint) << c.value;
  }
}

}  // namespace
}  // namespace scnturn
