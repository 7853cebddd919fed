#include "geometry/mountain.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <random>
#include <vector>

#include "builder/scenery_builder.h"
#include "image/scenery_image.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;

struct MountainTest : ::testing::Test {
  CoreRun run;
  void place(uint16_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), run.image().buffer.begin() + at);
  }
  // A point record stored as the walker stores it, after its delta words.
  void point(uint8_t number, int east_steps, uint16_t altitude, int north_steps) {
    place(0, mountain_point(number, east_steps / 256.0, altitude, north_steps / 256.0));
    store_mountain_point(run.ctx(), get_byte(run.image(), 1), 2, 4);
  }
  void vertex(unsigned k, double east, double altitude, double north) {
    run.ctx().mountain.east[k] = east;
    run.ctx().mountain.altitude[k] = altitude;
    run.ctx().mountain.north[k] = north;
  }
  std::array<uint16_t, 3> normal_of(uint8_t k1, uint8_t k2, uint8_t k3) {
    place(100, triangle(k1, k2, k3, 0x1111, 0x2222, 0x3333));
    rotate_mountain_triangle(run.ctx(), 100);
    return {get_word(run.image(), 101), get_word(run.image(), 103), get_word(run.image(), 105)};
  }
};

using Normal = std::array<uint16_t, 3>;

TEST_F(MountainTest, NineteenHalvingsWithTheFullListing) {
  run.ctx().walk.new_ref_east = 1000 * 65536.0;
  run.ctx().walk.new_ref_north = 2000 * 65536.0;
  point(0x01, 0, 0x0000, 0);
  point(0x02, 0x0100, 0x0000, 0);
  point(0x03, 0, 0x0040, 0x0100);
  run.set_trace(true);
  EXPECT_EQ(normal_of(0x01, 0x02, 0x03), (Normal{0x0000, 0xE000, 0x0800}));
  EXPECT_EQ(run.take_text(),
            "    Mountain Triangle: 5A 11 11 22 22 33 33 01 02 03 \n"
            "        Pt#01 (1000.000,2000.000,0.000)\n"
            "        Pt#02 (1001.000,2000.000,0.000)  delta = (1.000,0.000,0.000)\n"
            "        Pt#03 (1000.000,2001.000,0.250)  delta = (0.000,1.000,0.250)\n"
            "        Cross Product: (4369,8738,13107)\n"
            "    New Cross Product: (0.000,-8192.000,2048.000)\n"
            "         New Triangle: 5A 00 00 00 E0 00 08 01 02 03 \n");
}

TEST_F(MountainTest, SeventeenHalvingsRoundHalvesAwayFromZero) {
  point(0x10, 0, 0, 0);
  point(0x11, 143, 32, 199);
  point(0x12, -121, 1, 2);
  run.set_trace(true);
  EXPECT_EQ(normal_of(0x10, 0x11, 0x12), (Normal{0xFFBC, 0xD069, 0x07D8}));
  std::string text = run.take_text();
  EXPECT_NE(text.find("    New Cross Product: (-67.500,-12182.500,2007.500)\n"), std::string::npos);
}

TEST_F(MountainTest, RangeLimitIsSixteenThreeEightyThreeEitherWay) {
  const struct {
    double a;
    uint16_t written;
  } cases[] = {{16383, 0x3FFF}, {16384, 0x2000}, {-16383, 0xC001}, {-16384, 0xE000}, {100.5, 101}};
  for (const auto& c : cases) {
    vertex(1, 0, 0, 0);
    vertex(2, 1, 0, 0);
    vertex(3, 0, c.a, 0);  // the North component is e1.E x e2.A = a
    EXPECT_EQ(normal_of(1, 2, 3), (Normal{0, 0, c.written})) << c.a;
  }
}

TEST_F(MountainTest, DegenerateTrianglesGetAZeroNormal) {
  vertex(1, 5 * 65536.0, 256.0, 7 * 65536.0);
  vertex(2, 9 * 65536.0, 512.0, 1 * 65536.0);
  vertex(3, 5 * 65536.0, 256.0, 7 * 65536.0);  // at the place of vertex 1
  EXPECT_EQ(normal_of(1, 2, 2), (Normal{0, 0, 0}));
  EXPECT_EQ(normal_of(1, 2, 3), (Normal{0, 0, 0}));
}

TEST_F(MountainTest, EachPointNumberBelow128HasAPlaceOfItsOwn) {
  run.ctx().walk.new_ref_east = 65536.0;
  const struct {
    uint8_t number;
    int steps;
  } points[] = {{0x05, 0x0100}, {0x45, 0x0200}, {0x3F, 0x0300},
                {0x7F, 0x0400}, {0x40, 0x0500}, {0x00, 0x0600}};
  for (const auto& p : points) point(p.number, p.steps, 0, 0);
  for (const auto& p : points)
    EXPECT_EQ(run.ctx().mountain.east[p.number], 65536.0 + p.steps * 256.0) << unsigned{p.number};
}

TEST_F(MountainTest, TopBitOfAPointNumberIsIgnoredAndPointZeroPrintsNoDeltas) {
  run.ctx().walk.new_ref_east = 65536.0;
  point(0x85, 0x0100, 0x0100, 0x0200);  // stored under 0x05
  EXPECT_EQ(run.ctx().mountain.east[5], 2 * 65536.0);
  EXPECT_EQ(run.ctx().mountain.north[5], 2 * 65536.0);
  EXPECT_EQ(run.ctx().mountain.altitude[5], 65536.0);
  run.set_trace(true);
  normal_of(0x00, 0x05, 0x85);
  std::string text = run.take_text();
  EXPECT_NE(text.find("        Pt#00 (0.000,0.000,0.000)\n"
                      "        Pt#05 (2.000,2.000,1.000)\n"
                      "        Pt#05 (2.000,2.000,1.000)\n"
                      "        Cross Product: (4369,8738,13107)\n"),
            std::string::npos)
      << text;
}

}  // namespace
// One step by a power of two gives what halving one step at a time gives,
// bit for bit, for normals of every size, the subnormal edge and infinities
// among them.
TEST(MountainNormal, HalvingAtOnceMatchesHalvingStepByStep) {
  auto stepwise = [](double& e, double& a, double& n) {
    auto out = [](double x) { return (x > 16383.0 || x < -16383.0) && std::isfinite(x); };
    while (out(e) || out(a) || out(n)) {
      e /= 2.0;
      a /= 2.0;
      n /= 2.0;
    }
  };
  std::mt19937_64 random(11);
  std::vector<std::array<double, 3>> cases = {
      {16383.0, -16383.0, 0.0},
      {16383.5, 1.0, -0.0},
      {16384.0, 3.0, 5.0},
      {-0x1p1023, 0x1p-1074, 1.0},
      {0x1.fffffffffffffp1023, 0x1p-1000, 3.0},
      {INFINITY, 20000.0, 1.0},
      {NAN, -1e300, 7.0},
      {1e300, 3e-15, 0x1p-1022},
  };
  for (int i = 0; i < 100000; ++i) {
    std::array<double, 3> t;
    for (double& x : t) {
      int exponent = static_cast<int>(random() % 2100) - 1075;
      x = std::ldexp(static_cast<double>(random() >> 11) / 0x1p53, exponent) * (random() & 1 ? -1 : 1);
    }
    cases.push_back(t);
  }
  for (const auto& c : cases) {
    double e1 = c[0], a1 = c[1], n1 = c[2], e2 = c[0], a2 = c[1], n2 = c[2];
    halve_to_fit(e1, a1, n1);
    stepwise(e2, a2, n2);
    ASSERT_EQ(std::bit_cast<uint64_t>(e1), std::bit_cast<uint64_t>(e2)) << c[0] << " " << c[1] << " " << c[2];
    ASSERT_EQ(std::bit_cast<uint64_t>(a1), std::bit_cast<uint64_t>(a2)) << c[0] << " " << c[1] << " " << c[2];
    ASSERT_EQ(std::bit_cast<uint64_t>(n1), std::bit_cast<uint64_t>(n2)) << c[0] << " " << c[1] << " " << c[2];
  }
}

}  // namespace scnturn
