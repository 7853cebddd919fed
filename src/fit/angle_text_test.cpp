#include "fit/angle_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/listing.h"

namespace scnturn {
namespace {

TEST(AngleText, TheShortestTextReadsBackAsTheSameDouble) {
  const struct {
    double value;
    const char* text;
  } cases[] = {{30, "30"},         {0.1, "0.1"},
               {-45.25, "-45.25"}, {30.050590367447555, "30.050590367447555"},
               {1e20, "1e+20"},    {1e16, "10000000000000000"},
               {0, "0"},           {1e-7, "1e-07"}};
  for (const auto& c : cases) EXPECT_EQ(shortest_text(c.value), c.text) << c.value;
}

// The first text, by decimals, that reads as the angle or turns alike; a
// text that moves the farthest position more than three units is not tried,
// nor one that reads as a text tried already.
TEST(AngleText, TheFirstTextThatTurnsAlikeIsTaken) {
  std::vector<std::string> tried;
  auto alike_from = [&](size_t decimals) {
    return [&tried, decimals](const std::string& text) {
      tried.push_back(text);
      return text.size() - text.find('.') - 1 >= decimals && text.find('.') != std::string::npos;
    };
  };
  EXPECT_EQ(shortest_angle_text(30, 1e9, alike_from(0)), "30");
  EXPECT_TRUE(tried.empty()) << "a text that reads as the angle needs no turn";

  // 1e6 units out, 12.3456789 degrees: texts off by more than 3 units (up to
  // 0.0001 degrees off) are passed over.
  EXPECT_EQ(shortest_angle_text(12.3456789, 1e6, alike_from(5)), "12.34568");
  EXPECT_EQ(tried, (std::vector<std::string>{"12.3457", "12.34568"}));
  tried.clear();
  EXPECT_EQ(shortest_angle_text(12.3456789, 0, alike_from(2)), "12.35");
  EXPECT_EQ(tried, (std::vector<std::string>{"12", "12.3", "12.35"}));
  tried.clear();
  // "0.5", "0.50", ... read as one angle, turned once; none alike: the full text.
  EXPECT_EQ(shortest_angle_text(0.5000000000000001, 0,
                                [&](const std::string& t) {
                                  tried.push_back(t);
                                  return false;
                                }),
            "0.5000000000000001");
  EXPECT_EQ(tried, (std::vector<std::string>{"1", "0.5"}));
}

}  // namespace
}  // namespace scnturn
