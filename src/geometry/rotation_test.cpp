#include "geometry/rotation.h"

#include <gtest/gtest.h>

#include "builder/scenery_builder.h"
#include "image/scenery_image.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;

constexpr double kCenter = 16384.0;  // FS units: stored 32-bit value 0

struct RotationTest : ::testing::Test {
  CoreRun run;
  void SetUp() override { run.set_center(kCenter, kCenter); }
  void place(uint16_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), run.image().buffer.begin() + at);
  }
};

TEST_F(RotationTest, ReferenceAndDeltaPointAtNinetyDegrees) {
  run.set_angle(90);
  run.set_trace(true);
  place(100, center_point(kCenter, kCenter + 2));  // 2 FS units North of the center
  rotate_center_record(run.ctx(), 102, 110, 100);
  EXPECT_EQ(get_long(run.image(), 110), 0x00000000u);
  EXPECT_EQ(get_long(run.image(), 102), 0x00020000u);
  const WalkState& w = run.ctx().walk;
  EXPECT_EQ(w.new_ref_north - run.ctx().rotation.center_north, 0);
  EXPECT_EQ(w.new_ref_east - run.ctx().rotation.center_east, 131072);
  EXPECT_EQ(w.old_ref_north, 1073741824.0 + 131072);
  EXPECT_EQ(run.take_text(),
            "      Rotating Center: 24 00 00 00 00 00 00 00 00 00 00 00 02 00 00 \n"
            "             Original: (16384.00000,16386.00000) -> (0.00000,2.00000) \n"
            "              Rotated: (2.00000,0.00000) ->  (16386.00000,16384.00000) \n");

  place(200, delta_words(0x0100, 0x0000));  // 1 FS unit East of the old reference
  rotate_delta_pair(run.ctx(), 201, 2, 200);
  EXPECT_EQ(get_word(run.image(), 201), 0x0000);
  EXPECT_EQ(get_word(run.image(), 203), 0xFF00);  // 1 FS unit South of the new one
  EXPECT_EQ(run.take_text(),
            "      Rotating Rel Pt: 40 00 01 00 00 00 \n"
            "             Original: (16385.00000,16386.00000) -> (1.00000,2.00000) \n"
            "              Rotated: (2.00000,-1.00000) ->  (16386.00000,16383.00000) \n");
  EXPECT_EQ(w.north_min, -256);
  EXPECT_EQ(w.north_max, 0);
  EXPECT_EQ(w.east_min, 0);
  EXPECT_EQ(w.east_max, 0);
}

// Far-off points whose stored coordinate a sine or cosine one unit in the
// last place off (the C library's, at these angles) would move by one unit.
TEST_F(RotationTest, FarPointsLandWhereTheNearestSineAndCosinePutThem) {
  const struct {
    double degrees;
    double north, east;                  // internal units, about a center at 2^30 both ways
    uint32_t stored_north, stored_east;  // the 32-bit fields after the turn
  } cases[] = {
      {214.5, 4010895312, 3371642652, 4249669372u - 0x40000000u, 1811326816u - 0x40000000u},
      {249.5, 2494218778, 3167847332, 2537770700u - 0x40000000u, 3304816656u - 0x40000000u},
      {263, 4239569121, 548050029, 166151162u - 0x40000000u, 2290545135u - 0x40000000u},
      {277, 4059146305, 1877911927, 2235747049u - 0x40000000u, 2503561075u - 0x40000000u},
  };
  for (const auto& c : cases) {
    run.set_angle(c.degrees);
    place(0, center_point(c.east / 65536.0, c.north / 65536.0));
    rotate_center_record(run.ctx(), 2, 10, 0);
    EXPECT_EQ(get_long(run.image(), 10), c.stored_north) << c.degrees;
    EXPECT_EQ(get_long(run.image(), 2), c.stored_east) << c.degrees;
  }
}

TEST_F(RotationTest, PointAtThirtyDegrees) {
  run.set_angle(30);
  place(0, center_point(kCenter, kCenter + 1));
  rotate_center_record(run.ctx(), 2, 10, 0);
  EXPECT_EQ(get_long(run.image(), 10), 0x0000DDB4u);
  EXPECT_EQ(get_long(run.image(), 2), 0x00008000u);
}

TEST_F(RotationTest, ZeroDegreesLeavesEveryCoordinateAsItWas) {
  run.set_angle(0);
  const Bytes fixture = join({center_point(16390.25, 16377.5), delta_words(0x1234, 0xFEDC),
                              delta_words(0x8000, 0x7FFF), area(16399, 16370)});
  place(0, fixture);
  rotate_center_record(run.ctx(), 2, 10, 0);
  rotate_delta_pair(run.ctx(), 15, 2, 14);
  rotate_delta_pair(run.ctx(), 20, 2, 19);
  EXPECT_TRUE(rotate_area_record(run.ctx(), 24));
  EXPECT_EQ(Bytes(run.image().buffer.begin(), run.image().buffer.begin() + fixture.size()), fixture);
}

TEST_F(RotationTest, RadiusLimitOnAreaRecords) {
  run.set_angle(90);
  run.set_trace(true);
  RotationSetup& r = run.ctx().rotation;
  const struct {
    bool limited;
    double radius_fs;
    bool rotated;
  } cases[] = {{false, 0, true}, {true, 5.0, true}, {true, 4.999, false}};
  for (const auto& c : cases) {
    r.radius_limited = c.limited;
    r.radius = c.radius_fs * 65536.0;
    r.radius_sq = r.radius * r.radius;
    const Bytes record = area(16384 + 3, 16384 + 4);  // 5 FS units from the center
    place(0, record);
    EXPECT_EQ(rotate_area_record(run.ctx(), 0), c.rotated) << c.radius_fs;
    std::string text = run.take_text();
    if (c.rotated) {
      EXPECT_EQ(get_word(run.image(), 3), stored_high(16384 - 4));
      EXPECT_EQ(get_word(run.image(), 5), stored_high(16384 + 3));
    } else {
      EXPECT_EQ(Bytes(run.image().buffer.begin(), run.image().buffer.begin() + 9), record);
      EXPECT_EQ(text,
                "        Rotating area: 3E 02 01 03 00 04 00 04 03 \n"
                "      Object skipped, outside radius of rotation\n");
    }
  }
}

TEST_F(RotationTest, GateObjectsTurnOnlyTheDeltaPointsOfHeadingRecords) {
  run.set_angle(90);
  run.set_trace(true);
  rotate_center_record(run.ctx(), 2, 10, 0);  // reference at the center
  run.take_text();
  WalkState& w = run.ctx().walk;
  w.object_type = 22;
  place(100, delta_words(0x0100, 0x0000, 0x40));
  rotate_delta_pair(run.ctx(), 101, 2, 100);
  EXPECT_EQ(get_word(run.image(), 101), 0x0100);  // left as it was
  EXPECT_EQ(w.north_min, 0);
  EXPECT_EQ(run.take_text(), "       Skip SEE Delta: 40 00 01 00 00 00 \n");

  place(200, heading_delta(0, 1.0, 0.0));
  rotate_delta_pair(run.ctx(), 207, 4, 200);
  EXPECT_EQ(get_word(run.image(), 211), 0xFF00);
  EXPECT_EQ(w.north_min, -256);
  std::string text = run.take_text();
  EXPECT_EQ(text.substr(0, 23 + 24), "      Rotating Rel Pt: 15 00 00 00 00 00 00 00 ");

  w.object_type = 20;  // any other type: always turned
  rotate_delta_pair(run.ctx(), 101, 2, 100);
  EXPECT_EQ(get_word(run.image(), 103), 0xFF00);
}

TEST_F(RotationTest, RangesStartAtZeroAndCompareSigned) {
  run.set_angle(0);
  rotate_center_record(run.ctx(), 2, 10, 0);
  const WalkState& w = run.ctx().walk;
  place(100, delta_words(5, 0xFFF0));
  rotate_delta_pair(run.ctx(), 101, 2, 100);
  place(100, delta_words(9, 3));
  rotate_delta_pair(run.ctx(), 101, 2, 100);
  EXPECT_EQ(w.east_min, 0);
  EXPECT_EQ(w.east_max, 9);
  EXPECT_EQ(w.north_min, -16);
  EXPECT_EQ(w.north_max, 3);
  rotate_center_record(run.ctx(), 2, 10, 0);  // a new reference point resets them
  EXPECT_EQ(w.east_max, 0);
  EXPECT_EQ(w.north_min, 0);
}

TEST_F(RotationTest, DeltaPointsBeforeAnyReferenceUseZero) {
  run.set_center(0, 0);
  run.set_angle(90);
  place(0, delta_words(0x0100, 0x0000));
  rotate_delta_pair(run.ctx(), 1, 2, 0);
  EXPECT_EQ(get_word(run.image(), 1), 0x0000);
  EXPECT_EQ(get_word(run.image(), 3), 0xFF00);
}

TEST_F(RotationTest, CenterRecordDumpsFifteenBytesAndDeltaPairsDistancePlusFour) {
  run.set_angle(0);
  run.set_trace(true);
  for (unsigned i = 0; i < 32; ++i) run.image().buffer[300 + i] = static_cast<uint8_t>(i);
  rotate_center_record(run.ctx(), 302, 310, 300);
  std::string text = run.take_text();
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "      Rotating Center: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E \n");
  rotate_delta_pair(run.ctx(), 301, 13, 300);
  text = run.take_text();
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "      Rotating Rel Pt: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
            "                       10 \n");
}

}  // namespace
}  // namespace scnturn

namespace scnturn {
namespace {

// Found by search: with every product and sum rounded to double, as plain double
// arithmetic would do it, the North written is 0x5E0CCE51. Files rotated by this
// tool have always carried 0x5E0CCE52: the offsets are computed in extended
// precision and rounded once where they are stored.
TEST(ExtendedPrecision, DecidesTheLastBitOfARotatedPosition) {
  CoreRun run;
  run.set_center(16384.0, 16384.0);
  run.set_angle(313);
  put_long(run.image(), 2, 2679519854u - 0x40000000u);  // East, internal units less the bias
  put_long(run.image(), 10, 1665394049u - 0x40000000u);
  rotate_center_record(run.ctx(), 2, 10, 0);
  EXPECT_EQ(get_long(run.image(), 10), 0x5E0CCE52u);
  EXPECT_EQ(get_long(run.image(), 2), 0x277BE4DAu);
}

}  // namespace
}  // namespace scnturn
