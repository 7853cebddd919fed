#include "walkers/dynamic_walker.h"

#include <gtest/gtest.h>

#include "builder/scenery_builder.h"
#include "image/scenery_image.h"
#include "run/program.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;

constexpr double kCenter = 16384.0;

struct DynamicWalk {
  CoreRun run;
  std::string listing;
  explicit DynamicWalk(const Bytes& file, double degrees = 0) {
    run.prepare({"T.DY1", std::to_string(degrees), "/T", "/N1073741824", "/E1073741824"});
    EXPECT_EQ(run.rotate(file), kContinue);
    std::string all = run.take_text();
    listing = all.substr(all.find("\n---"));
  }
};

const char kScanning[] =
    "\n---------------------------------------------\nScanning Dynamic Scenery at offset 12\n";

TEST(DynamicWalker, EntriesAndPathRecordsAreListedWithTheirDumpLengths) {
  Bytes path = join({initial_location(kCenter, kCenter, 0x4000), aspect_change(), takeoff_landing(),
                     next_location(kCenter, kCenter, 0x8000), end_of_pattern()});
  DynamicWalk w(dynamic_file({{0x1234, "CESSNA", path}}));
  const std::string b23(23, ' ');
  std::string expected = std::string(kScanning) + "\n #1   Model:1234  Name:CESSNA offset:60 (sz:49)\n" +
                         b23 + "01 00 34 12 3C 00 31 00 00 00 00 00 00 00 00 00 \n" + b23 +
                         "00 00 43 45 53 53 4E 41 00 00 00 00 00 00 00 00 \n"
                         "     Initial Location: 00 00 00 00 00 00 10 00 00 00 00 00 00 00 01 00 \n" +
                         b23 +
                         "00 00 40 10 02 \n"
                         "      Rotating Center: 00 00 00 00 00 00 10 00 00 00 00 00 00 00 01 \n"
                         "             Original: (16384.00000,16384.00000) -> (0.00000,0.00000) \n"
                         "              Rotated: (0.00000,0.00000) ->  (16384.00000,16384.00000) \n"
                         "      Dynamic Obj Hdg: 90.000 deg. -> 90.000 deg\n"
                         "        Aspect Change: 02 01 02 03 04 \n"
                         "         Takeoff/Land: 06 01 FF \n"
                         "        Next Location: FF 00 00 00 00 00 10 00 00 00 00 00 00 00 01 00 \n" +
                         b23 +
                         "00 00 80 10 00 04 \n"
                         "      Rotating Center: FF 00 00 00 00 00 10 00 00 00 00 00 00 00 01 \n"
                         "             Original: (16384.00000,16384.00000) -> (0.00000,0.00000) \n"
                         "              Rotated: (0.00000,0.00000) ->  (16384.00000,16384.00000) \n"
                         "      Dynamic Obj Hdg: 180.000 deg. -> 180.000 deg\n"
                         "       End Of Pattern: 04 00 \n";
  EXPECT_EQ(w.listing, expected);
  for (uint32_t count : w.run.ctx().stats.counts) EXPECT_EQ(count, 0u);
}

TEST(DynamicWalker, LocationsTurnWhateverTheirDistanceAndTheRadius) {
  Bytes path =
      join({initial_location(kCenter, kCenter + 300, 0x0000), next_location(kCenter + 1, kCenter, 0x4000)});
  CoreRun run;
  run.prepare({"T.DY1", "90", "/R1", "/N1073741824", "/E1073741824"});
  ASSERT_EQ(run.rotate(dynamic_file({{1, "A", path}})), kContinue);
  const uint16_t first = 12 + 48;
  EXPECT_EQ(get_long(run.image(), first + 1), stored_long(kCenter + 300));
  EXPECT_EQ(get_long(run.image(), first + 9), stored_long(kCenter));
  EXPECT_EQ(get_word(run.image(), first + 17), 0x4000);
  EXPECT_EQ(get_long(run.image(), first + 20 + 9), stored_long(kCenter - 1));
  EXPECT_EQ(get_word(run.image(), first + 20 + 17), 0x8000);
}

TEST(DynamicWalker, UnexpectedCodeEndsOnlyItsPath) {
  Bytes broken = join({aspect_change(), Bytes{0x07}, initial_location(kCenter, kCenter + 1, 0)});
  Bytes fine = initial_location(kCenter, kCenter + 1, 0);
  DynamicWalk w(dynamic_file({{1, "BROKEN", broken}, {2, "FINE", fine}}), 90);
  EXPECT_NE(w.listing.find("      Unexpected Code: 07 00 00 "), std::string::npos);
  EXPECT_EQ(w.run.ctx().stats.unexpected, 0u);  // paths count nothing
  EXPECT_EQ(w.run.ctx().stats.counts[0x07], 0u);
  const uint16_t broken_at = 12 + 96;
  EXPECT_EQ(get_long(w.run.image(), broken_at + 6 + 9), stored_long(kCenter + 1));  // left alone
  const uint16_t fine_at = broken_at + static_cast<uint16_t>(broken.size());
  EXPECT_EQ(get_long(w.run.image(), fine_at + 1), stored_long(kCenter + 1));  // turned
}

TEST(DynamicWalker, NamesOfThirtyCharactersAndNegativeSizes) {
  const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  Bytes file = dynamic_file({{0xBEEF, thirty, end_of_pattern()}});
  set_word(file, 12 + 6, 0x8000);
  DynamicWalk w(file);
  EXPECT_NE(w.listing.find("\n #1   Model:BEEF  Name:" + thirty + " offset:60 (sz:-32768)\n"),
            std::string::npos)
      << w.listing;
}

TEST(DynamicWalker, TableBoundsAndCounts) {
  Bytes two = dynamic_file({{1, "ONE", end_of_pattern()}, {2, "TWO", end_of_pattern()}});
  const struct {
    const char* what;
    size_t field;
    unsigned value;
    int entries;
  } cases[] = {
      {"as built", kTableCountField, 2, 2},
      {"count 0", kTableCountField, 0, 0},
      {"bound at the table", kTableBoundField, 12, 0},
      {"bound inside the second entry", kTableBoundField, 12 + 48, 1},
      {"bound just past the second entry's start", kTableBoundField, 12 + 49, 2},
  };
  for (const auto& c : cases) {
    Bytes file = two;
    set_word(file, c.field, c.value);
    DynamicWalk w(file);
    int entries = 0;
    for (size_t at = w.listing.find(" Model:"); at != std::string::npos;
         at = w.listing.find(" Model:", at + 1))
      ++entries;
    EXPECT_EQ(entries, c.entries) << c.what;
    if (c.entries == 0) {
      EXPECT_EQ(w.listing, kScanning);
    }
  }
}

TEST(DynamicWalker, PathEndWrappedBelowItsStartWalksNothing) {
  Bytes file = dynamic_file({{1, "A", initial_location(kCenter, kCenter + 1, 0)}});
  set_word(file, 12 + 6, 65500);  // 60 + 65500 wraps to 24
  DynamicWalk w(file, 90);
  EXPECT_EQ(w.listing.find("Initial Location"), std::string::npos);
}

TEST(DynamicWalker, TableAtTheTopOfTheImageEndsInsteadOfWrapping) {
  Bytes file = dynamic_file({});
  set_word(file, kTableOffsetField, 65480);
  set_word(file, kTableCountField, 100);
  set_word(file, kTableBoundField, 0xFFFF);
  CoreRun run;
  run.prepare({"T.DY1", "0", "/T", "/N0", "/E0"});
  ASSERT_EQ(run.rotate(file), kContinue);
  std::string listing = run.take_text();
  EXPECT_NE(listing.find(" #2   Model"), std::string::npos);
  EXPECT_EQ(listing.find(" #3   Model"), std::string::npos);
}

}  // namespace
}  // namespace scnturn
