// Whole scenery files through the built program, checked byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "airport_scene.h"
#include "builder/scenes.h"
#include "support/core_run.h"
#include "support/program_runner.h"

namespace {

using namespace build;
using testing_support::mask_address;
using testing_support::ScratchDir;

// The full listing of a run, kept in tests/expected/. SCNTURN_UPDATE_EXPECTED=1
// rewrites it from the run (then read the difference before committing it).
void expect_listing(const std::string& name, const std::string& listing) {
  std::string path = std::string(SCNTURN_EXPECTED) + "/" + name;
  // Being set is enough, whatever the value. The file is rewritten first and then read back, so in
  // such a run the comparison below checks nothing about the program.
  if (std::getenv("SCNTURN_UPDATE_EXPECTED") != nullptr) {
    std::ofstream(path, std::ios::binary) << listing;
  }
  // An expected file that does not exist reads as empty, so a new listing fails until it has been
  // recorded.
  std::ifstream f(path, std::ios::binary);
  std::string expected((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_EQ(listing, expected) << "listing differs from " << path;
}

// The bytes of outputs, as a dump of 16 a line, kept in tests/expected/ like
// the listings.
void expect_bytes(const std::string& name, const std::vector<Bytes>& outputs) {
  std::string dump;
  char cell[8];
  for (const Bytes& bytes : outputs) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (i % 16 == 0) {
        std::snprintf(cell, sizeof cell, "%04zx:", i);
        dump += cell;
      }
      std::snprintf(cell, sizeof cell, " %02x", bytes[i]);
      dump += cell;
      if (i % 16 == 15 || i + 1 == bytes.size()) dump += '\n';
    }
    // The mark closes each output, so bytes that moved from one file to the next would change the
    // dump.
    dump += "--\n";
  }
  expect_listing(name, dump);
}

// The scenes' center in internal units, for dynamic files that are run without a static file to
// take it from.
const std::string kCenterArgs[] = {"/N1073741824", "/E1073741824"};

// A reference point with a fan of delta points, some
// of which turn to within a rounding of a half step from the new reference:
// their steps depend on the reference being the one a reader decodes.
Bytes rich_scene() {
  std::vector<Bytes> fan{area(16384, 16384), center_point(kSceneCenter + 0.3, kSceneCenter - 0.7),
                         east_range(), north_range()};
  // The points run in a straight line from (-20, 11) to about (24, -16.4), past the reference on
  // both sides, and alternate between the two delta codes. The uneven steps spread the roundings
  // widely.
  for (int i = 0; i < 120; ++i) fan.push_back(delta(0.37 * i - 20.0, 11.0 - 0.23 * i, i % 2 ? 0x40 : 0xC0));
  return static_file(center(kSceneCenter, kSceneCenter), {section(kPolygon, {object(fan)})});
}

// Turns at general angles, and about centers so far off that positions pass
// 2^52 internal units, against the bytes they have always given.
TEST(Scenes, GeneralAnglesKeepTheirBytes) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  dir.write("FAN.SC1", rich_scene());
  dir.write("FIELD.SC1", sample::airport_static());
  dir.write("FIELD.DY1", sample::airport_dynamic());
  auto r = dir.run({"EVERY.SC1", "30"});
  EXPECT_EQ(r.exit_code, 0);
  r = dir.run({"FAN.SC1", "30"});
  EXPECT_EQ(r.exit_code, 0);
  expect_bytes("general_30.hex", {dir.read("EVERY@.SC1"), dir.read("FAN@.SC1")});
  // Turned by 179 degrees, a point near the origin lands at about twice the center, near 6e15.
  // That is above 2^52, about 4.5e15, where neighboring doubles are a whole unit apart, so the
  // order of the arithmetic can show in the result.
  r = dir.run({"FIELD.SC1", "179", "/D", "/N3000000000000001", "/E3000000000000001"});
  EXPECT_EQ(r.exit_code, 0);
  expect_bytes("far_center_179.hex", {dir.read("FIELD@.SC1"), dir.read("FIELD@.DY1")});
}

TEST(Scenes, EveryRecordCodeTurnedAQuarter) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  auto r = dir.run({"EVERY.SC1", "90", "/T"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // The expected bytes come from the builder, which lays out the same scene a quarter turn on, and
  // not from a recorded run.
  EXPECT_EQ(dir.read("EVERY@.SC1"), every_code_scene(1));
  expect_listing("every_code_90.txt", mask_address(r.out));
}

TEST(Scenes, EveryPathCodeTurnedAQuarter) {
  ScratchDir dir;
  dir.write("PATHS.DY1", every_path_code_scene(0));
  auto r = dir.run({"PATHS.DY1", "90", "/T", kCenterArgs[0], kCenterArgs[1]});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("PATHS@.DY1"), every_path_code_scene(1));
  expect_listing("every_path_code_90.txt", mask_address(r.out));
}

TEST(Scenes, QuarterTurnsAddUp) {
  // Each round starts from the builder's scene at q quarters, not from the previous output, so a
  // failure points to one quarter. The last round goes from three quarters to the full turn.
  for (int q = 0; q < 4; ++q) {
    ScratchDir dir;
    dir.write("A.SC1", every_code_scene(q));
    dir.write("A.DY1", every_path_code_scene(q));
    auto r = dir.run({"A.SC1", "90", "/D"});
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "ASD Static Scenery File\nASD Dynamic Scenery File\n");
    EXPECT_EQ(dir.read("A@.SC1"), every_code_scene(q + 1)) << q;
    EXPECT_EQ(dir.read("A@.DY1"), every_path_code_scene(q + 1)) << q;
  }
}

TEST(Scenes, ZeroDegreesChangesNothingInAConsistentFile) {
  ScratchDir dir;
  dir.write("A.SC1", every_code_scene(0));
  ASSERT_EQ(dir.run({"A.SC1", "0"}).exit_code, 0);
  // In this scene the computed fields already agree with the points. The airport sample holds
  // stale ones, and there the same angle does change bytes.
  EXPECT_EQ(dir.read("A@.SC1"), every_code_scene(0));
}

TEST(Scenes, AllTypesExcludedLeavesTheFileAsItWasAndCountsNothing) {
  ScratchDir dir;
  dir.write("A.SC1", every_code_scene(0));
  // The ten letters name all object types. The listing must go straight from the last skipped type
  // to an empty statistics table, so records in skipped objects are not even counted.
  auto r = dir.run({"A.SC1", "90", "/XNPVDLRMGB", "/T"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("A@.SC1"), every_code_scene(0));
  EXPECT_NE(
      r.out.find("Skipping objects of type: BUILDING\n\nRecord Types seen:\n\nTotal unexpected records: 0\n"),
      std::string::npos);
}

TEST(Scenes, RadiusLimitTurnsOnlyTheObjectsWhoseAreaIsInside) {
  auto file = [](bool far_turned) {
    double far_e = far_turned ? kSceneCenter : kSceneCenter + 10,
           far_n = far_turned ? kSceneCenter - 10 : kSceneCenter;
    return static_file(
        center(kSceneCenter, kSceneCenter),
        {section(kPolygon,
                 {object({area(16384 - 1, 16384), ndb(kSceneCenter - 1, kSceneCenter)}),
                  object({area(static_cast<int>(far_n), static_cast<int>(far_e)), ndb(far_e, far_n)})})});
  };
  // The area takes north first and the beacon east first. The near object has its area a unit
  // south and its beacon a unit west of the center; the far object lies ten units east, outside
  // the radius of 5.
  Bytes input = file(false);
  // Ninety degrees turns clockwise: the near area goes from south to west and its beacon from west
  // to north. The far object keeps its bytes.
  Bytes expected = static_file(
      center(kSceneCenter, kSceneCenter),
      {section(kPolygon, {object({area(16384, 16384 - 1), ndb(kSceneCenter, kSceneCenter + 1)}),
                          object({area(16384, 16384 + 10), ndb(kSceneCenter + 10, kSceneCenter)})})});
  ScratchDir dir;
  dir.write("R.SC1", input);
  auto r = dir.run({"R.SC1", "90", "/R5", "/T"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("R@.SC1"), expected);
  // One FS unit is 256 meters, so 5 units are 1.280 km.
  EXPECT_NE(
      r.out.find("Rotate non-excluded objects within 5.000 FS units\n(0.795 miles, 1.280 km) of COR.\n"),
      std::string::npos);
  EXPECT_NE(r.out.find("      Object skipped, outside radius of rotation\n"), std::string::npos);
}

TEST(Scenes, RelatedDynamicFileTurnsAboutTheStaticCenterAndStatisticsCoverTheRun) {
  ScratchDir dir;
  // The dynamic file's moving objects sit about the static file's center.
  dir.write("SCENE.SC1", every_code_scene(0));
  dir.write("SCENE.DY1", every_path_code_scene(0));
  auto r = dir.run({"SCENE.SC1", "90", "/D", "/T", "/N0", "/E0"});  // /N /E: the static pass takes them
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("\n\n--------- Checking for Dynamic Scenery File ------------\n"
                       "\nSCNTURN  by the SCNTURN contributors\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("Scenery file: SCENE.DY1\nDegrees to rotate: 90\nInput from file: SCENE.DY1\n"
                       "Output to file : SCENE@.DY1\n"),
            std::string::npos);
  EXPECT_NE(r.out.find("ASD Dynamic Scenery File\nCenter of Rotation : N 0.000,  E 0.000\n"),
            std::string::npos);
  size_t stats = r.out.find("\nRecord Types seen:\n");
  // An assertion, because the searches below start at this position.
  ASSERT_NE(stats, std::string::npos);
  // find returns the first match, so this also shows that no statistics were printed between the
  // two passes.
  EXPECT_GT(stats, r.out.find("End Of Pattern"));  // after both passes
  // Searching from the statistics on keeps a similar text earlier in the listing from matching.
  EXPECT_NE(r.out.find("  79h  seen 1 times\n", stats), std::string::npos);
  EXPECT_NE(r.out.find("\nTotal unexpected records: 1\n", stats), std::string::npos);
  EXPECT_TRUE(dir.exists("SCENE@.SC1"));
  EXPECT_TRUE(dir.exists("SCENE@.DY1"));
}

}  // namespace
