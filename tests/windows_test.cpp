// What differs on Windows, each on the built program: outputs replaced in one
// step, another name for the input refused, bytes and lines as on every other
// system.
#include <gtest/gtest.h>

#include <filesystem>

#include "builder/scenes.h"
#include "support/program_runner.h"

namespace {

using namespace build;
using testing_support::ScratchDir;

TEST(Windows, ASecondRunReplacesTheOutput) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  dir.write("EVERY@.SC1", Bytes{1, 2, 3});
  for (int run = 0; run < 2; ++run) {
    auto r = dir.run({"EVERY.SC1", "90"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(dir.read("EVERY@.SC1"), every_code_scene(1));
  }
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"EVERY.SC1", "EVERY@.SC1"}));
}

TEST(Windows, AHardLinkToTheInputIsRefused) {
  ScratchDir dir;
  dir.write("SAME.SC1", every_code_scene(0));
  std::filesystem::create_hard_link(dir.path() + "/SAME.SC1", dir.path() + "/SAME@.SC1");
  auto r = dir.run({"SAME.SC1", "90"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "Output file would overwrite the input: SAME@.SC1\n");
  EXPECT_EQ(dir.read("SAME.SC1"), every_code_scene(0));
}

// Every byte value, line feeds and carriage returns among them, comes back
// as it went: nothing is added, nothing taken.
TEST(Windows, TheOutputIsByteExact) {
  ScratchDir dir;
  Bytes file = every_path_code_scene(0);
  dir.write("PATHS.DY1", file);
  auto r = dir.run({"PATHS.DY1", "90", "/N1073741824", "/E1073741824"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(dir.read("PATHS@.DY1"), every_path_code_scene(1));
  Bytes all_bytes = every_code_scene(0);
  for (int b = 0; b < 256; ++b) all_bytes.push_back(static_cast<uint8_t>(b));
  dir.write("BYTES.SC1", all_bytes);
  r = dir.run({"BYTES.SC1", "0"});
  EXPECT_EQ(r.exit_code, 0);
  Bytes out = dir.read("BYTES@.SC1");
  ASSERT_EQ(out.size(), all_bytes.size());
  EXPECT_TRUE(std::equal(out.end() - 256, out.end(), all_bytes.end() - 256));
}

TEST(Windows, TheListingEndsItsLinesWithLineFeeds) {
  ScratchDir dir;
  dir.write("EVERY.SC1", every_code_scene(0));
  auto r = dir.run({"EVERY.SC1", "33.3", "/T"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_GT(r.out.size(), 1000u);
  EXPECT_EQ(r.out.find('\r'), std::string::npos);
  auto usage = dir.run({});
  EXPECT_EQ(usage.out.find('\r'), std::string::npos);
}

// The arguments arrive as typed: no wildcard is expanded, as under DOS.
TEST(Windows, WildcardsAreNotExpanded) {
  ScratchDir dir;
  dir.write("ONE.SC1", every_code_scene(0));
  auto r = dir.run({"*.SC1", "30"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Can't open scenery file: *.SC1\n");
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"ONE.SC1"}));
}

}  // namespace
