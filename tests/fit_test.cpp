// scnfit against scnturn: the turn it finds, the command it prints and the
// files it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/random_scene.h"
#include "builder/scenes.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;

std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": (\"[^\"]*\"|[-0-9.e]+)"))) return "";
  std::string v = m[1];
  return v[0] == '"' ? v.substr(1, v.size() - 2) : v;
}

// The argument lists of the files' scnturn commands.
std::vector<std::vector<std::string>> commands(const std::string& json) {
  std::vector<std::vector<std::string>> all;
  const std::regex command("\"command\": \\[([^\\]]*)\\]"), word("\"([^\"]*)\"");
  for (std::sregex_iterator m(json.begin(), json.end(), command), e; m != e; ++m) {
    std::string list = (*m)[1];
    std::vector<std::string> args;
    for (std::sregex_iterator w(list.begin(), list.end(), word), f; w != f; ++w) args.push_back((*w)[1]);
    all.push_back(args);
  }
  return all;
}

TEST(Scnfit, ARunwayOfTheSampleAsksForThirtyDegreesAndApplyWritesWhatScnturnWrites) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  auto r = dir.run_program(SCNFIT_PATH, {"--runway=13:156.562", "--dynamic", "--json", "AIRPORT.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(field(r.out, "angle_text"), "30");
  EXPECT_EQ(field(r.out, "center"), "header");
  EXPECT_EQ(field(r.out, "north"), "983040000");
  EXPECT_EQ(field(r.out, "east"), "1376256000");
  std::vector<std::vector<std::string>> cmds = commands(r.out);
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0], (std::vector<std::string>{"AIRPORT.SC1", "30", "/N983040000", "/E1376256000"}));
  EXPECT_EQ(dir.files(), (std::vector<std::string>{"AIRPORT.DY1", "AIRPORT.SC1"}))
      << "no --apply, nothing written";

  auto applied = dir.run_program(SCNFIT_PATH, {"--runway=13:156.562", "--dynamic", "--apply", "AIRPORT.SC1"});
  ASSERT_EQ(applied.exit_code, 0) << applied.err;
  ScratchDir by_hand;
  by_hand.write("AIRPORT.SC1", sample::airport_static());
  by_hand.write("AIRPORT.DY1", sample::airport_dynamic());
  for (const auto& args : cmds) ASSERT_EQ(by_hand.run(args).exit_code, 0);
  for (const char* name : {"AIRPORT@.SC1", "AIRPORT@.DY1"})
    EXPECT_EQ(dir.read(name), by_hand.read(name)) << name;
  EXPECT_NE(applied.out.find("Runway 13: heading 126.562, wanted 156.562"), std::string::npos) << applied.out;

  // The map: the runway's wanted heading and the point's wanted position drawn.
  auto mapped = dir.run_program(SCNFIT_PATH, {"--runway=13:156.562", "--point=20997,15000:20997.40,15001.50",
                                              "--svg=sub dir/fit.svg", "AIRPORT.SC1"});
  EXPECT_EQ(mapped.exit_code, 5) << "no folder for the map";
  std::filesystem::create_directories(dir.path() + "/sub dir");
  mapped = dir.run_program(SCNFIT_PATH, {"--runway=13:156.562", "--point=20997,15000:20997.40,15001.50",
                                         "--svg=sub dir/fit.svg", "AIRPORT.SC1"});
  ASSERT_EQ(mapped.exit_code, 0) << mapped.err;
  build::Bytes svg = dir.read("sub dir/fit.svg");
  std::string map(svg.begin(), svg.end());
  EXPECT_NE(map.find("as scnfit found"), std::string::npos);
  EXPECT_NE(map.find("<line class=\"wanted-heading\""), std::string::npos);
  EXPECT_NE(map.find("<g class=\"wanted\">"), std::string::npos);
  EXPECT_NE(map.find("data-item=\"wanted\""), std::string::npos);
  // What --exclude leaves whole is drawn where the file keeps it, as scnplot draws it.
  ASSERT_EQ(
      dir.run_program(SCNFIT_PATH, {"--angle=30", "--exclude=R", "--svg=x.svg", "AIRPORT.SC1"}).exit_code, 0);
  build::Bytes kept = dir.read("x.svg");
  auto plotted = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", "30", "/XR"});
  auto in_place = [](const std::string& text) {
    size_t n = 0;
    for (size_t at = text.find("in-place"); at != std::string::npos; at = text.find("in-place", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(in_place(std::string(kept.begin(), kept.end())), in_place(plotted.out));
  EXPECT_GT(in_place(plotted.out), 1u);
}

// A generated scene turned by scnturn; positions before and after taken from
// its listing give the turn back.
TEST(Scnfit, KnownTurnsAreFoundFromTheListingsPositions) {
  const struct {
    double degrees, north, east;  // FS units
  } turns[] = {{23.4, 16384.0, 16384.0}, {-71.25, 16390.5, 16377.25}, {145.0, 16380.0, 16395.0}};
  for (const auto& t : turns) {
    ScratchDir dir;
    dir.write("SCENE.SC1", build::random_scene(7).file);
    char degrees[32], north[40], east[40];
    std::snprintf(degrees, sizeof degrees, "%g", t.degrees);
    std::snprintf(north, sizeof north, "/N%.0f", t.north * 65536);
    std::snprintf(east, sizeof east, "/E%.0f", t.east * 65536);
    auto listing = dir.run({"SCENE.SC1", degrees, north, east, "/T"});
    ASSERT_EQ(listing.exit_code, 0);
    const std::regex pair(
        "Original: \\(([-0-9.]+),([-0-9.]+)\\)[^\n]*\n *Rotated: [^>]*>  \\(([-0-9.]+),([-0-9.]+)\\)");
    std::vector<std::string> points;
    for (std::sregex_iterator m(listing.out.begin(), listing.out.end(), pair), e; m != e && points.size() < 6;
         ++m) {
      double from_e = std::stod((*m)[1]), from_n = std::stod((*m)[2]);
      if (std::hypot(from_e - t.east, from_n - t.north) < 2)
        continue;  // too near the center to tell the angle
      points.push_back("--point=" + (*m)[1].str() + "," + (*m)[2].str() + ":" + (*m)[3].str() + "," +
                       (*m)[4].str());
    }
    ASSERT_GE(points.size(), 3u);
    std::vector<std::string> about = points, free = points;
    char center[80];
    std::snprintf(center, sizeof center, "--center=%.5f,%.5f", t.north, t.east);
    about.insert(about.begin(), {center, "--json", "SCENE.SC1"});
    free.insert(free.begin(), {"--center=fit", "--json", "SCENE.SC1"});
    auto given = dir.run_program(SCNFIT_PATH, about);
    ASSERT_EQ(given.exit_code, 0) << given.err;
    EXPECT_NEAR(std::stod(field(given.out, "angle")), t.degrees, 0.001) << given.out;
    // The angle's short text turns the file into the bytes of its full text.
    std::vector<std::string> command = commands(given.out).at(0);
    ASSERT_EQ(dir.run(command).exit_code, 0);
    build::Bytes short_text = dir.read("SCENE@.SC1");
    command[1] = field(given.out, "angle");
    ASSERT_EQ(dir.run(command).exit_code, 0);
    EXPECT_EQ(dir.read("SCENE@.SC1"), short_text) << field(given.out, "angle_text") << " and " << command[1];
    EXPECT_LT(field(given.out, "angle_text").size(), command[1].size());
    auto fitted = dir.run_program(SCNFIT_PATH, free);
    ASSERT_EQ(fitted.exit_code, 0) << fitted.err;
    EXPECT_NEAR(std::stod(field(fitted.out, "angle")), t.degrees, 0.001) << fitted.out;
    EXPECT_NEAR(std::stod(field(fitted.out, "north")) / 65536, t.north, 0.01);
    EXPECT_NEAR(std::stod(field(fitted.out, "east")) / 65536, t.east, 0.01);
    EXPECT_EQ(field(fitted.out, "center"), "fit");
  }
}

// Folders, dots, blanks and letters beyond ASCII in paths; the name rule on
// the file's own name only; an earlier output skipped; --out.
TEST(Scnfit, PathsAnywhereAndOutputsBesideOrInAFolder) {
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/my scene.v2/sub");
  dir.write("my scene.v2/sub/Église longue.sc1", sample::airport_static());
  dir.write("my scene.v2/sub/Église longue.DY1", sample::airport_dynamic());
  dir.write("my scene.v2/sub/OLD@.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "my scene.v2/sub"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("OLD@.SC1: an earlier output (its stem ends in @), skipped"), std::string::npos)
      << r.err;
  ScratchDir by_hand;
  by_hand.write("AIRPORT.SC1", sample::airport_static());
  by_hand.write("AIRPORT.DY1", sample::airport_dynamic());
  ASSERT_EQ(by_hand.run({"AIRPORT.SC1", "30", "/D"}).exit_code, 0);
  // "Église" is 7 bytes before the blank: the cut counts bytes, as scnturn's does.
  EXPECT_EQ(dir.read("my scene.v2/sub/\xc3\x89glise@.sc1"), by_hand.read("AIRPORT@.SC1"));
  EXPECT_EQ(dir.read("my scene.v2/sub/\xc3\x89glise@.DY1"), by_hand.read("AIRPORT@.DY1"));
  EXPECT_FALSE(dir.exists("my scene.v2/sub/OLD@@.SC1"));

  auto out = dir.run_program(
      SCNFIT_PATH, {"--angle=30", "--apply", "--out=out/new", "--", "my scene.v2/sub/Église longue.sc1"});
  ASSERT_EQ(out.exit_code, 0) << out.err;
  EXPECT_EQ(dir.read("out/new/\xc3\x89glise@.sc1"), by_hand.read("AIRPORT@.SC1"));
  EXPECT_NE(out.out.find("scnturn '\xc3\x89glise longue.sc1' 30 /N983040000 /E1376256000"), std::string::npos)
      << out.out;

  // A name cut inside a letter: the JSON stays UTF-8, the byte as U+DC80 + byte.
  dir.write("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.sc1", sample::airport_static());
  auto cut = dir.run_program(SCNFIT_PATH, {"--angle=30", "--json", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.sc1"});
  ASSERT_EQ(cut.exit_code, 0) << cut.err;
  EXPECT_NE(cut.out.find("\"outputs\": [\"\xc3\xa9\xc3\xa9\xc3\xa9\\udcc3@.sc1\"]"), std::string::npos)
      << cut.out;
}

// On Windows the program expands a name's '*' itself; elsewhere the shell
// has, and a '*' left is a character of a name.
TEST(Scnfit, AStarIsExpandedWhereTheShellLeavesItToTheProgram) {
  ScratchDir dir;
  dir.write("ONE.SC1", sample::airport_static());
  dir.write("TWO.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "*.SC1"});
#ifdef _WIN32
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(dir.read("ONE@.SC1"), dir.read("TWO@.SC1"));
#else
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_FALSE(dir.exists("ONE@.SC1"));
#endif
}

TEST(Scnfit, WhatNoTurnCanGiveIsRefusedWithItsOwnExitCode) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  dir.write("A.SC1", sample::airport_static());
  dir.write("A.SC1.bak", sample::airport_static());
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"--runway=22:10", "AIRPORT.SC1"}, 8, "no runway of the files is numbered 22"},
      {{"--center=fit", "--point=21001,15001:21002,15002", "AIRPORT.SC1"}, 9, "two points or more"},
      {{"AIRPORT.SC1"}, 9, "nothing to fit"},
      {{"--point=21001,15001:21002,15002", "AIRPORT.SC1"}, 10, "no turn changes distances"},
      {{"--center=fit", "--point=21001,15001:21002,15002", "--point=20997,15000:20998,15001", "AIRPORT.SC1"},
       11,
       "need a shift"},
      {{"--angle=30", "AIRPORT.DY1"}, 3, "needs --center"},
      {{"--bogus", "AIRPORT.SC1"}, 4, "--bogus is no option"},
      {{"--angle=30", "--apply", "A.SC1", "./A.SC1"}, 0, ""},
      {{"--angle=30", "--apply", "--out=o", "A.SC1", "AIRPORT.SC1", "A.SC1.bak"}, 5, "is another input's"},
  };
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNFIT_PATH, c.args);
    EXPECT_EQ(r.exit_code, c.code) << ::testing::PrintToString(c.args) << "\n" << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

}  // namespace
