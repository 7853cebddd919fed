#include "geometry/heading.h"

#include <gtest/gtest.h>

#include <cmath>

#include "builder/scenery_builder.h"
#include "image/scenery_image.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;

constexpr double kCenter = 16384.0;

struct HeadingTest : ::testing::Test {
  CoreRun run;
  void SetUp() override { run.set_center(kCenter, kCenter); }
  void place(uint16_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), run.image().buffer.begin() + at);
  }
};

TEST(NormalizeDegrees, BringsAnyFiniteAngleIntoOneTurn) {
  const struct {
    double angle, result;
  } cases[] = {{0.0, 0.0},           {359.5, 359.5}, {360.0, 0.0},
               {-360.0, 0.0},        {725.0, 5.0},   {-725.0, 355.0},
               {-45.2 + 0.0, 314.8}, {-1e-20, 0.0},  {1e300, std::fmod(1e300, 360.0)},
               {-0.5, 359.5}};
  for (const auto& c : cases) {
    double r = normalize_degrees(c.angle);
    EXPECT_EQ(r, c.result) << c.angle;
    EXPECT_FALSE(std::signbit(r)) << c.angle;
    EXPECT_LT(r, 360.0);
  }
  EXPECT_TRUE(std::signbit(normalize_degrees(-0.0)));
}

TEST_F(HeadingTest, RunwayHeadingsAndDesignationsOfTheWorkedExamples) {
  const struct {
    uint16_t stored;
    double degrees;
    const char* change;
    uint16_t written;
    uint8_t designation;
  } cases[] = {
      {0x4000, 45.2, "90.000 deg. -> 135.200 deg", 0x6024, 0x14},
      {0xC000, -92.5, "270.000 deg. -> 177.500 deg", 0x7E38, 0x18},
      {0x0000, -45.2, "0.000 deg. -> 314.800 deg", 0xDFDB, 0x31},  // truncated, not 0xDFDC
      {0x0000, 3, "0.000 deg. -> 3.000 deg", 0x0222, 0x00},
      {0x0000, -3, "0.000 deg. -> 357.000 deg", 0xFDDD, 0x36},
      {0xFFFF, 0.1, "359.995 deg. -> 0.095 deg", 0x0011, 0x00},
      {0x8000, 180, "180.000 deg. -> 0.000 deg", 0x0000, 0x00},
  };
  for (const auto& c : cases) {
    run.set_angle(c.degrees);
    run.set_trace(true);
    place(0, runway(kCenter, kCenter, 0x77, c.stored));
    rotate_runway_record(run.ctx(), 0);
    EXPECT_EQ(get_word(run.image(), 29), c.written) << c.change;
    EXPECT_EQ(get_byte(run.image(), 21), c.designation) << c.change;
    std::string text = run.take_text();
    char expected[160];
    std::snprintf(expected, sizeof expected, "       Runway Heading: %s\n   Runway Designation: 77 -> %02X\n",
                  c.change, c.designation);
    EXPECT_EQ(text.substr(text.find("       Runway Heading")), expected);
  }
}

TEST_F(HeadingTest, RunwayListingRotatesThePositionBeforeTheHeading) {
  run.set_angle(45.2);
  run.set_trace(true);
  place(0, runway(kCenter, kCenter, 0x09, 0x4000));
  rotate_runway_record(run.ctx(), 0);
  EXPECT_EQ(run.take_text(),
            "      Rotating Center: 50 00 00 00 00 10 00 00 00 00 00 00 00 00 00 \n"
            "             Original: (16384.00000,16384.00000) -> (0.00000,0.00000) \n"
            "              Rotated: (0.00000,0.00000) ->  (16384.00000,16384.00000) \n"
            "       Runway Heading: 90.000 deg. -> 135.200 deg\n"
            "   Runway Designation: 09 -> 14\n");
}

TEST_F(HeadingTest, DesignationIsTheNewHeadingToTheNearestTenDegrees) {
  const struct {
    double heading;
    uint8_t designation;
  } cases[] = {{0.0, 0x00},     {4.999, 0x00},  {5.0, 0x01},    {14.999, 0x01},  {15.0, 0x02},
               {85.0, 0x09},    {94.999, 0x09}, {265.0, 0x27},  {344.999, 0x34}, {345.0, 0x35},
               {354.999, 0x35}, {355.0, 0x36},  {359.999, 0x36}};
  for (const auto& c : cases) {
    run.set_angle(c.heading);
    place(0, runway(kCenter, kCenter, 0x99, 0x0000));
    rotate_runway_record(run.ctx(), 0);
    EXPECT_EQ(get_byte(run.image(), 21), c.designation) << c.heading;
  }
  // At 0 degrees a designation that disagrees with the heading is recomputed.
  run.set_angle(0);
  place(0, runway(kCenter, kCenter, 0x08, 0x4000));
  rotate_runway_record(run.ctx(), 0);
  EXPECT_EQ(get_byte(run.image(), 21), 0x09);
  EXPECT_EQ(get_word(run.image(), 29), 0x4000);
}

TEST_F(HeadingTest, IlsHeadingsUseTenEightyUnitsAndTruncate) {
  const struct {
    uint16_t stored;
    double degrees;
    uint16_t written;
    const char* line;
  } cases[] = {{270, 45.2, 405, "          ILS Heading: 90.000 deg. -> 135.200 deg\n"},
               {1200, 0, 120, "          ILS Heading: 400.000 deg. -> 40.000 deg\n"}};
  for (const auto& c : cases) {
    run.set_angle(c.degrees);
    run.set_trace(true);
    place(0, ils(kCenter, kCenter, c.stored));
    rotate_ils_heading(run.ctx(), 0);
    EXPECT_EQ(get_word(run.image(), 11), c.written);
    EXPECT_EQ(run.take_text(), c.line);
  }
}

TEST_F(HeadingTest, AtZeroDegreesIlsWordsAreLoweredByTruncationButNeverRaised) {
  run.set_angle(0);
  int lowered = 0;
  for (unsigned w = 0; w < 1080; ++w) {
    place(0, ils(kCenter, kCenter, static_cast<uint16_t>(w)));
    rotate_ils_heading(run.ctx(), 0);
    unsigned written = get_word(run.image(), 11);
    EXPECT_LE(written, w);
    EXPECT_GE(written + 1, w);
    lowered += written < w;
  }
  EXPECT_GT(lowered, 0);
  // while every 65536-unit word comes back unchanged
  for (unsigned w = 0; w < 65536; w += 7) {
    place(0, heading(static_cast<uint16_t>(w)));
    rotate_heading_field(run.ctx(), 0);
    ASSERT_EQ(get_word(run.image(), 5), w);
  }
}

TEST_F(HeadingTest, HeadingRecordDumpsSixteenBytesEvenWhenNineLong) {
  run.set_angle(-45.2);
  run.set_trace(true);
  place(0, join({heading(0x0000), marker(0x00)}));
  rotate_heading_field(run.ctx(), 0);
  EXPECT_EQ(get_word(run.image(), 5), 0xDFDB);
  EXPECT_EQ(run.take_text(),
            "         Rotating Hdg: 16 00 00 00 00 00 00 00 00 00 A1 A2 A3 A4 A5 A6 \n"
            "           Hdg Change: 0.000 deg. -> 314.800 deg\n");
}

TEST_F(HeadingTest, DynamicLocationTurnsPositionAndHeading) {
  run.set_angle(90);
  run.set_trace(true);
  place(0, initial_location(kCenter, kCenter + 1, 0xC000));
  rotate_dynamic_heading(run.ctx(), 0);
  EXPECT_EQ(get_long(run.image(), 1), stored_long(kCenter + 1));
  EXPECT_EQ(get_long(run.image(), 9), stored_long(kCenter));
  EXPECT_EQ(get_word(run.image(), 17), 0x0000);
  std::string text = run.take_text();
  EXPECT_EQ(text.substr(0, 23), "      Rotating Center: ");
  EXPECT_EQ(text.substr(text.rfind("      Dynamic")), "      Dynamic Obj Hdg: 270.000 deg. -> 0.000 deg\n");
}

}  // namespace
}  // namespace scnturn
