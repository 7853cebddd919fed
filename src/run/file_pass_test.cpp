#include "run/file_pass.h"

#include <gtest/gtest.h>

#include "builder/scenery_builder.h"
#include "image/format.h"
#include "run/program.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using namespace build;
using testing_support::CoreRun;
using testing_support::mask_address;

// A static file whose boundary center is North 16385, East 16384 FS units: the
// header holds 0 at 26 to 29 and 00 00 01 00 at 30 to 33.
Bytes boundary_file() { return static_file(center(16384.0, 16385.0), {}); }

std::string rule_and(const std::string& line) {
  return "\n---------------------------------------------\n" + line;
}

TEST(FilePass, ListsTheHeaderLoadCenterAndEverySection) {
  CoreRun run;
  ASSERT_EQ(run.prepare({"T.SC1", "30", "/T"}), kContinue);
  ASSERT_EQ(run.rotate(boundary_file()), kContinue);
  std::string expected =
      "\nSCNTURN  by the SCNTURN contributors\n\nVersion: BETA  0.06  10/25/92\n\n"
      "Scenery file: T.SC1\nDegrees to rotate: 30\n"
      "Input from file: T.SC1\n"
      "Output to file : T@.SC1\n"
      "Rotate by 30.0000 degrees (-0.5236 radians)\n"
      "sin() = -0.50000, cos() = 0.86603\n"
      "Scenery buffer allocated at ADDRESS\n"
      "Scenery file 'T.SC1' loaded into memory (35 bytes)\n"
      "00 00 03 00 00 00 00 00 22 00 22 00 22 00 22 00 \n"
      "ASD Static Scenery File\n"
      "Scenery file boundary center: N 16385.000,  E 16384.000\n"
      "Center of Rotation : N 16385.000,  E 16384.000\n"
      "All non-excluded objects in file will be rotated\n";
  const char* names[] = {"NAVAID", "POLYGON",  "RIVER", "ROAD",    "LINE",
                         "RUNWAY", "MOUNTAIN", "GATE",  "BUILDING"};
  for (int i = 0; i < 9; ++i)
    expected +=
        rule_and("Scanning " + std::string(names[i]) + " type " + std::to_string(i + 1) + " at offset 34\n");
  EXPECT_EQ(mask_address(run.take_text()), expected);
  EXPECT_TRUE(run.ctx().rotation.center_known);
  EXPECT_EQ(run.ctx().file_kind, kStaticKind);
}

TEST(FilePass, CenterOfRotationFromTheHeaderOrTheSwitches) {
  const struct {
    std::vector<std::string> switches;
    const char* center_line;
  } cases[] = {
      {{}, "Center of Rotation : N 16385.000,  E 16384.000\n"},
      {{"/E5"}, "Center of Rotation : N 16385.000,  E 0.000\n"},  // /E is internal units
      {{"/N65536"}, "Center of Rotation : N 1.000,  E 16384.000\n"},
  };
  for (const auto& c : cases) {
    CoreRun run;
    std::vector<std::string> args{"T.SC1", "0", "/T"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    ASSERT_EQ(run.prepare(args), kContinue);
    ASSERT_EQ(run.rotate(boundary_file()), kContinue);
    std::string text = run.take_text();
    EXPECT_NE(text.find("Scenery file boundary center: N 16385.000,  E 16384.000\n"), std::string::npos);
    EXPECT_NE(text.find(c.center_line), std::string::npos) << text;
  }
}

TEST(FilePass, RadiusLineWithMilesAndKilometres) {
  CoreRun run;
  ASSERT_EQ(run.prepare({"T.SC1", "0", "/T", "/R2.5"}), kContinue);
  ASSERT_EQ(run.rotate(boundary_file()), kContinue);
  EXPECT_NE(run.take_text().find("Rotate non-excluded objects within 2.500 FS units\n"
                                 "(0.398 miles, 0.640 km) of COR.\n"),
            std::string::npos);
}

TEST(FilePass, DynamicFileNeedsBothSwitchesOrAnEarlierStaticPass) {
  const Bytes file = dynamic_file({});
  const struct {
    std::vector<std::string> args;
    int code;
    std::string text;
  } cases[] = {
      {{"T.DY1", "0", "/N65536", "/E131072"}, kContinue, "ASD Dynamic Scenery File\n"},
      {{"T.DY1", "0", "/N65536"},
       kExitNoCenter,
       "ASD Dynamic Scenery File\nMust provide center of rotation via /N /E switches\n"},
      {{"T.DY1", "0", "/E65536"},
       kExitNoCenter,
       "ASD Dynamic Scenery File\nMust provide center of rotation via /N /E switches\n"},
  };
  for (const auto& c : cases) {
    CoreRun run;
    ASSERT_EQ(run.prepare(c.args), kContinue);
    EXPECT_EQ(run.rotate(file), c.code);
    EXPECT_EQ(run.take_text(), c.text);
  }
  CoreRun listed;
  listed.prepare({"T.DY1", "0", "/N65536", "/E131072", "/T"});
  listed.rotate(file);
  EXPECT_NE(listed.take_text().find("Center of Rotation : N 1.000,  E 2.000\n"), std::string::npos);

  CoreRun after_static;  // the center of the static pass stays in force
  after_static.prepare({"T.DY1", "0", "/T", "/N5", "/E5"});
  after_static.ctx().rotation.center_known = true;
  after_static.set_center(100.0, 200.0);
  EXPECT_EQ(after_static.rotate(file), kContinue);
  EXPECT_NE(after_static.take_text().find("Center of Rotation : N 100.000,  E 200.000\n"), std::string::npos);
  EXPECT_FALSE(after_static.ctx().settings.excluded[8]);
}

TEST(FilePass, UnknownKindsAndFilesTooShortForTheirHeader) {
  Bytes kind1 = boundary_file();
  set_word(kind1, 2, 1);
  Bytes kind259 = boundary_file();
  set_word(kind259, 2, 259);  // the bytes 03 01
  Bytes short_static = boundary_file();
  short_static.resize(33);
  Bytes short_dynamic = dynamic_file({});
  short_dynamic.resize(11);
  const struct {
    Bytes file;
    int code;
    std::string text;
  } cases[] = {
      {kind1, kExitUnknownKind, "Unknown file format (1).  Sorry.\n"},
      {kind259, kExitUnknownKind, "Unknown file format (259).  Sorry.\n"},
      {Bytes{0, 0, 3}, kExitBadSize, "Scenery file too short: T.SC1 (3 bytes)\n"},
      {Bytes{}, kExitBadSize, "Scenery file too short: T.SC1 (0 bytes)\n"},
      {short_static, kExitBadSize, "Scenery file too short: T.SC1 (33 bytes)\n"},
      {short_dynamic, kExitBadSize, "Scenery file too short: T.SC1 (11 bytes)\n"},
  };
  for (const auto& c : cases) {
    CoreRun run;
    ASSERT_EQ(run.prepare({"T.SC1", "0"}), kContinue);
    EXPECT_EQ(run.rotate(c.file), c.code);
    EXPECT_EQ(run.take_text(), c.text);
  }
  Bytes just_enough = boundary_file();
  just_enough.resize(34);  // the section offsets point past the file: nothing is walked
  CoreRun run;
  ASSERT_EQ(run.prepare({"T.SC1", "0"}), kContinue);
  EXPECT_EQ(run.rotate(just_enough), kContinue);
}

}  // namespace
}  // namespace scnturn
