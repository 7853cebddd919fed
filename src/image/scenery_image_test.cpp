#include "image/scenery_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace scnturn {
namespace {

struct ImageTest : ::testing::Test {
  std::unique_ptr<SceneryImage> image = std::make_unique<SceneryImage>();
  SceneryImage& img = *image;
};

TEST_F(ImageTest, WordsAndLongsAreLittleEndianAndWrapAtTheTop) {
  put_word(img, 10, 0x12345);  // only the low 16 bits
  EXPECT_EQ(img.buffer[10], 0x45);
  EXPECT_EQ(img.buffer[11], 0x23);
  EXPECT_EQ(get_word(img, 10), 0x2345);
  put_long(img, 0xFFFE, 0xAABBCCDD);  // a field at the top continues at offset 0
  EXPECT_EQ(img.buffer[0xFFFE], 0xDD);
  EXPECT_EQ(img.buffer[0xFFFF], 0xCC);
  EXPECT_EQ(img.buffer[0], 0xBB);
  EXPECT_EQ(img.buffer[1], 0xAA);
  EXPECT_EQ(get_long(img, 0xFFFE), 0xAABBCCDDu);
}

TEST_F(ImageTest, LongCoordinatesRead) {
  const struct {
    uint32_t stored;
    double internal;
  } cases[] = {{0x00123456, 1074934870.0},
               {0x00000000, 1073741824.0},
               {0xC0000000, 0.0},
               {0xBFFFFFFF, 4294967295.0},
               {0xFFFFFFFF, 1073741823.0}};
  for (const auto& c : cases) {
    put_long(img, 100, c.stored);
    EXPECT_EQ(coord_from_long(img, 100), c.internal) << std::hex << c.stored;
  }
}

TEST_F(ImageTest, LongCoordinatesWrite) {
  const struct {
    double internal;
    uint32_t stored;
  } cases[] = {{1074934870.49, 0x00123456},
               {1074934870.5, 0x00123457},
               {-1.7, 0xBFFFFFFF},
               {5000000000.0, 0xEA05F200},
               {1e30, 0xC0000000}};
  for (const auto& c : cases) {
    coord_to_long(img, 100, c.internal);
    EXPECT_EQ(get_long(img, 100), c.stored) << c.internal;
  }
}

TEST_F(ImageTest, CoarseCoordinates) {
  const struct {
    uint16_t stored;
    double internal;
  } reads[] = {{0x0012, 1074921472.0}, {0xC000, 0.0}, {0xFFFF, 1073676288.0}, {0xBFFF, 4294901760.0}};
  for (const auto& c : reads) {
    put_word(img, 7, c.stored);
    EXPECT_EQ(coord_from_high(img, 7), c.internal) << c.stored;
  }
  const struct {
    double internal;
    uint16_t stored;
  } writes[] = {{double(0x40128000), 0x0013},
                {double(0x40127FFF), 0x0012},
                {1074934870.0, 0x0012},
                {4294967295.0, 0xC000}};
  for (const auto& c : writes) {
    coord_to_high(img, 7, c.internal);
    EXPECT_EQ(get_word(img, 7), c.stored) << c.internal;
  }
}

TEST_F(ImageTest, DeltaWords) {
  const double base = 1073741824.0;
  const struct {
    uint16_t stored;
    double offset;
  } reads[] = {{0xFF00, -65536.0}, {0x0180, 98304.0}, {0x8000, -8388608.0}};
  for (const auto& c : reads) {
    put_word(img, 3, c.stored);
    EXPECT_EQ(coord_from_delta(img, 3, base), base + c.offset);
  }
  const struct {
    double offset;
    uint16_t stored;
  } writes[] = {{127.9, 0x0000}, {128, 0x0001}, {-128, 0xFFFF}, {-127.9, 0x0000},
                {383.9, 0x0001}, {384, 0x0002}, {-384, 0xFFFE}, {8388480, 0x8000}};
  for (const auto& c : writes) {
    coord_to_delta(img, 3, base, base + c.offset);
    EXPECT_EQ(get_word(img, 3), c.stored) << c.offset;
  }
}

// The step count is taken in whole numbers wherever that is exact; it must
// agree with the extended-precision quotient everywhere.
TEST(DeltaSteps, AgreeWithTheExtendedQuotient) {
  std::vector<double> values = {0.0,
                                -0.0,
                                127.99999999999999,
                                128.0,
                                383.99999999999994,
                                384.0,
                                0x1p62,
                                -0x1p62,
                                std::nextafter(0x1p62, 0.0),
                                0x1p63,
                                1e300,
                                4.9e-324,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN()};
  for (double m = 1; m < 0x1p63; m *= 2) {
    for (double k : {256.0 * std::floor(m / 256.0) + 128.0, m, m + 128.0}) {
      values.push_back(k);
      values.push_back(std::nextafter(k, 0.0));
      values.push_back(std::nextafter(k, 1e308));
    }
  }
  std::mt19937_64 random(6);
  for (int i = 0; i < 100000; ++i) {
    std::uniform_real_distribution<double> span(-66.0, 66.0);
    values.push_back(std::ldexp(std::uniform_real_distribution<double>(0.5, 1.0)(random), int(span(random))));
    double boundary = 256.0 * static_cast<double>(random() >> (random() % 64)) + 128.0;
    values.push_back(std::nextafter(boundary, 0.0));
    values.push_back(boundary);
  }
  for (double v : values) {
    for (double d : {v, -v}) EXPECT_EQ(delta_steps(d), wide_delta_steps(d)) << std::hexfloat << d;
  }
}

TEST(RoundToWord, HalvesGoAwayFromZeroAndLowBitsAreKept) {
  const struct {
    double x;
    uint16_t word;
  } cases[] = {{0.5, 0x0001},
               {-0.5, 0xFFFF},
               {-0.4, 0x0000},
               {2.49, 0x0002},
               {70000.0, 0x1170},
               {32767.6, 0x8000},
               {2.5, 3},
               {-2.5, 0xFFFD},
               {std::numeric_limits<double>::quiet_NaN(), 0},
               {std::numeric_limits<double>::infinity(), 0}};
  for (const auto& c : cases) EXPECT_EQ(round_to_word(c.x), c.word) << c.x;
}

TEST(TruncateLow32, KeepsTheExactLowBitsOfAnyIntegerPart) {
  EXPECT_EQ(truncate_low32(-1.7L), 0xFFFFFFFFu);
  EXPECT_EQ(truncate_low32(Extended(4294967296.0) + 5.9), 5u);
  EXPECT_EQ(truncate_low32(Extended(0x1p70) + 0x1p20), 0x100000u);
  EXPECT_EQ(truncate_low32(Extended(-0x1p40) - 3.0), 0xFFFFFFFDu);
  EXPECT_EQ(truncate_low32(-Extended(std::numeric_limits<double>::infinity())), 0u);
  EXPECT_EQ(truncate_low32(Extended(0x1p1023) * 0x1p1023), 0u);
}

TEST(HeadingWords, ReadAndWrite) {
  EXPECT_EQ(heading_from_word(0x4000, kHeadingUnits), 90.0);
  EXPECT_EQ(heading_from_word(0xC000, kHeadingUnits), 270.0);
  EXPECT_EQ(heading_from_word(270, kIlsHeadingUnits), 90.0);
  EXPECT_EQ(heading_to_word(45.0, kHeadingUnits), 0x2000);
  EXPECT_EQ(heading_to_word(359.99, kHeadingUnits), 0xFFFE);
  EXPECT_EQ(heading_to_word(13.0, kHeadingUnits), 0x093E);  // 2366.58, truncated
  EXPECT_EQ(heading_to_word(10.1, kIlsHeadingUnits), 30);
}

TEST_F(ImageTest, ReadingAndWritingBackLeavesEveryEncodingUnchanged) {
  for (uint32_t v : {0u, 1u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x1234u}) {
    put_word(img, 0, v);
    coord_to_high(img, 0, coord_from_high(img, 0));
    EXPECT_EQ(get_word(img, 0), v);
    coord_to_delta(img, 0, 123456789.0, coord_from_delta(img, 0, 123456789.0));
    EXPECT_EQ(get_word(img, 0), v);
  }
  for (uint32_t v : {0u, 1u, 0x3FFFFFFFu, 0x40000000u, 0xBFFFFFFFu, 0xC0000000u, 0xFFFFFFFFu}) {
    put_long(img, 0, v);
    coord_to_long(img, 0, coord_from_long(img, 0));
    EXPECT_EQ(get_long(img, 0), v);
  }
}

}  // namespace
}  // namespace scnturn
