// scnfit against scnturn: the turn it finds, the command it prints and the
// files it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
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
  if (std::string why = testing_support::names_beyond_ascii_missing(); !why.empty()) GTEST_SKIP() << why;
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
#ifdef _WIN32
  const char* quoted = "\"\xc3\x89glise longue.sc1\"";  // for the Command Prompt
#else
  const char* quoted = "'\xc3\x89glise longue.sc1'";
#endif
  EXPECT_NE(out.out.find(std::string("scnturn ") + quoted + " 30 /N983040000 /E1376256000"),
            std::string::npos)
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
      // One point shows no scale: wanted farther from the center, it is
      // fitted with its residual.
      {{"--point=21001,15001:21002,15002", "AIRPORT.SC1"}, 0, ""},
      // A map read at twice the scale.
      {{"--point=21001,15001:21002,15002", "--point=20997,15000:20994,15000", "AIRPORT.SC1"},
       10,
       "the wanted positions lie 100.0% farther apart than the stored ones: no turn changes distances"},
      // Two readings off by 1 FS unit each: no change of scale that they show.
      {{"--point=21001,15001:21002,15002", "--point=20997,15000:20998,15001", "AIRPORT.SC1"}, 0, ""},
      {{"--point=21000,15000:21000,15000", "AIRPORT.SC1"},
       9,
       "it lies on the center of rotation, which no turn moves"},
      // A point that snaps to nothing is said, with the nearest stored
      // position, and the swap where that snaps; so far from the center it
      // asks for almost no turn, which the runway's 30 degrees cannot agree
      // with.
      {{"--point=20000,15000:20001,15000", "--runway=13:156.562", "AIRPORT.SC1"},
       10,
       "scnfit: --point=20000,15000:20001,15000: nothing stored within 0.5 FS units, the nearest at E "
       "20996.75000, "
       "N 15000.50000, 996.75013 FS units away: used as given\n"},
      // Typed North first, 8480 FS units out, it asks for almost no turn,
      // which the runway cannot agree with: refused, and the swap is said.
      {{"--point=15000.5,20996.75:15002.06,20997.44", "--runway=13:156.562", "AIRPORT.SC1"},
       10,
       "used as given (typed North first? --point=20996.75,15000.5:20997.44,15002.06 snaps)\n"},
      {{"--center=fit", "--point=21001,15001:21002,15002", "--point=20997,15000:20998,15001", "AIRPORT.SC1"},
       11,
       "need a shift"},
      {{"--angle=30", "AIRPORT.DY1"}, 3, "needs --center"},
      {{"--bogus", "AIRPORT.SC1"}, 4, "--bogus is no option"},
      {{"--angle=30", "--apply", "A.SC1", "./A.SC1"}, 0, ""},
      {{"--angle=30", "--apply", "--out=o", "A.SC1", "AIRPORT.SC1", "A.SC1.bak"}, 5, "is another input's"},
      {{"--angle=30", "--out=o", "AIRPORT.SC1"}, 4, "without --apply none is written"},
      {{"--angle=30", "--dynamic", "A.SC1"},
       0,
       "A.SC1: --dynamic found no A.DY1 beside it (in any letter case)"},
      // For scripts: a constraint off by more than allowed ends the run, no scenery file written.
      {{"--runway=13:156.562", "--max-heading-error=0.0001", "--apply", "AIRPORT.SC1"},
       12,
       "degrees, more than --max-heading-error=0.0001: no scenery file or map written\n"},
      {{"--runway=13:156.562", "--max-heading-error=0.01", "AIRPORT.SC1"}, 0, ""},
      {{"--point=20996.75,15000.5:20997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58",
        "--max-error=0.002", "AIRPORT.SC1"},
       12,
       "--point=20996.75,15000.5:20997.44,15002.06 is off by 0.00233 FS units, more than --max-error=0.002"},
      {{"--max-error=-1", "AIRPORT.SC1"}, 4, "give how far a constraint may be off"},
      // A sigma after a constraint: a positive number.
      {{"--point=21001,15001:21002,15002:0", "AIRPORT.SC1"}, 4, "the sigma after the wanted position"},
      {{"--runway=13:156.562:x", "AIRPORT.SC1"}, 4, "the sigma after the heading"},
      {{"--runway=13:156.562:0.5", "AIRPORT.SC1"}, 0, ""},
      // The edges of what the options take.
      {{"--runway=36:10", "AIRPORT.SC1"}, 8, "no runway of the files is numbered 36"},
      {{"--runway=37:10", "AIRPORT.SC1"}, 4, "0 to 36"},
      {{"--runway=-1:10", "AIRPORT.SC1"}, 4, "0 to 36"},
      {{"--runway=0:10", "AIRPORT.SC1"}, 8, "no runway of the files is numbered 00"},
      {{"--runway=13:1e20", "AIRPORT.SC1"}, 4, "the heading lies from -360 to 720 degrees"},
      {{"--runway=13:720.001", "AIRPORT.SC1"}, 4, "the heading lies from -360 to 720 degrees"},
      {{"--runway=13:-360.001", "AIRPORT.SC1"}, 4, "the heading lies from -360 to 720 degrees"},
      // Each of them turns the scene over, its other end's heading 180.
      {{"--runway=13:720", "AIRPORT.SC1"},
       0,
       "--runway=13:720 turns the scene by -126.562 degrees: did you mean 180, or runway 31?\n"},
      {{"--runway=13:-360", "AIRPORT.SC1"},
       0,
       "--runway=13:-360 turns the scene by -126.562 degrees: did you mean 180, or runway 31?\n"},
      {{"--angle=30", "--center=fit", "AIRPORT.SC1"}, 4, "a given angle leaves the center to be given too"},
      {{"--angle=30", "--center=65536,0", "AIRPORT.SC1"}, 4, "lie from 0 to 65536 FS units"},
      {{"--angle=30", "--center=0,65536", "AIRPORT.SC1"}, 4, "lie from 0 to 65536 FS units"},
      {{"--angle=30", "--center=65535.99,0", "AIRPORT.SC1"}, 0, ""},
  };
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNFIT_PATH, c.args);
    EXPECT_EQ(r.exit_code, c.code) << ::testing::PrintToString(c.args) << "\n" << r.err;
    if (*c.says == '\0') {
      EXPECT_EQ(r.err, "") << ::testing::PrintToString(c.args);  // nothing to say
    } else {
      EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
  }
}

// Every file scnfit writes holds the bytes its printed command gives, however
// many files the run turns before it: each turn starts afresh, as each
// scnturn run does (a mountain's points once survived from one turn into the
// next).
TEST(Scnfit, EveryFileWrittenIsWhatItsPrintedCommandWrites) {
  ScratchDir dir, by_hand;
  std::vector<std::string> args{"--angle=-71.25", "--center=16390.5,16377.25", "--apply", "--json"};
  for (int seed = 1; seed <= 6; ++seed) {
    std::string name = "G" + std::to_string(seed) + ".SC1";
    dir.write(name, build::random_scene(seed).file);
    by_hand.write(name, build::random_scene(seed).file);
    args.push_back(name);
  }
  auto r = dir.run_program(SCNFIT_PATH, args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::vector<std::string>> cmds = commands(r.out);
  ASSERT_EQ(cmds.size(), 6u);
  for (const std::vector<std::string>& command : cmds) {
    ASSERT_EQ(by_hand.run(command).exit_code, 0);
    std::string output = command[0].substr(0, command[0].find('.')) + "@.SC1";
    EXPECT_EQ(dir.read(output), by_hand.read(output)) << output;
  }
}

// A runway is named by the number the listing shows, 0 to 36: the sample
// turned by -40 degrees holds a runway 00, which "0" and "00" both name.
TEST(Scnfit, ARunwayIsNamedAsTheListingShowsItFromZeroTo36) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto turned = dir.run({"AIRPORT.SC1", "-40", "/T"});
  ASSERT_EQ(turned.exit_code, 0);
  ASSERT_NE(turned.out.find("-> 00"), std::string::npos) << "the sample's runway 03 becomes 00";
  dir.write("R00.SC1", dir.read("AIRPORT@.SC1"));
  std::string angles[2];
  for (int i = 0; i < 2; ++i) {
    auto r = dir.run_program(SCNFIT_PATH, {i == 0 ? "--runway=0:10" : "--runway=00:10", "--json", "R00.SC1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_NE(r.out.find("{\"kind\": \"runway\", \"number\": 0,"), std::string::npos) << r.out;
    angles[i] = field(r.out, "angle_text");
  }
  EXPECT_EQ(angles[0], angles[1]);
}

// A refused fit still reports, as text and as JSON: each constraint in the
// order given, where it would land at the best angle, and why no turn.
TEST(Scnfit, ARefusedFitStillReportsWhatWasAskedAndWhy) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const std::vector<std::string> args{"--runway=13:156.562", "--point=21001,15001:21002,15002",
                                      "--point=20997,15000:20994,15000", "AIRPORT.SC1"};
  auto text = dir.run_program(SCNFIT_PATH, args);
  EXPECT_EQ(text.exit_code, 10);
  EXPECT_EQ(text.out.find("Runway 13: heading 126.562, wanted 156.562, now "), text.out.find('\n') + 1)
      << text.out;
  EXPECT_NE(
      text.out.find("\nNo turn: the wanted positions lie 100.0% farther apart than the stored ones: no turn "
                    "changes distances (exit 10)\n"),
      std::string::npos)
      << text.out;
  EXPECT_EQ(text.out.find("scnturn "), std::string::npos);
  std::vector<std::string> json_args = args;
  json_args.insert(json_args.begin(), "--json");
  auto json = dir.run_program(SCNFIT_PATH, json_args);
  EXPECT_EQ(json.exit_code, 10);
  EXPECT_EQ(field(json.out, "status"), "10");
  EXPECT_EQ(field(json.out, "refusal").substr(0, 30), "the wanted positions lie 100.0");
  EXPECT_EQ(field(json.out, "scale"), "2.000000");
  EXPECT_NE(json.out.find("\"warnings\": [\n    \"the wanted positions lie 100.0%"), std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find("\"command\": []"), std::string::npos);
  // No runway of the number: the report still lists what was asked, and no angle.
  auto none = dir.run_program(SCNFIT_PATH,
                              {"--json", "--point=21001,15001:21002,15002", "--runway=22:1", "AIRPORT.SC1"});
  EXPECT_EQ(none.exit_code, 8);
  EXPECT_NE(none.out.find("\"angle\": null,"), std::string::npos) << none.out;
  EXPECT_NE(none.out.find("\"got\": null, \"error\": null"), std::string::npos) << none.out;
}

// A wrong reading is named, in the text and the JSON, with the fit without
// it, which is the fit of the same run without that point; it stays in the
// fit.
TEST(Scnfit, AWrongReadingIsNamedWithTheFitWithoutIt) {
  ScratchDir dir;
  dir.write("SCENE.SC1", build::random_scene(7).file);
  auto listing = dir.run({"SCENE.SC1", "23.4", "/N1073741824", "/E1073741824", "/T"});
  ASSERT_EQ(listing.exit_code, 0);
  const std::regex pair(
      "Original: \\(([-0-9.]+),([-0-9.]+)\\)[^\n]*\n *Rotated: [^>]*>  \\(([-0-9.]+),([-0-9.]+)\\)");
  std::vector<std::string> points;
  for (std::sregex_iterator m(listing.out.begin(), listing.out.end(), pair), e; m != e && points.size() < 8;
       ++m) {
    if (std::hypot(std::stod((*m)[1]) - 16384, std::stod((*m)[2]) - 16384) < 2) continue;
    bool wrong = points.size() == 2;  // the third, read 50 FS units east of where it belongs
    char want[80];
    std::snprintf(want, sizeof want, "%.5f", std::stod((*m)[3]) + (wrong ? 50 : 0));
    points.push_back("--point=" + (*m)[1].str() + "," + (*m)[2].str() + ":" + want + "," + (*m)[4].str());
  }
  ASSERT_GE(points.size(), 6u);
  std::vector<std::string> args{"--center=16384,16384", "SCENE.SC1"};
  args.insert(args.end(), points.begin(), points.end());
  auto text = dir.run_program(SCNFIT_PATH, args);
  EXPECT_NE(text.out.find("\n--point 3 looks wrong: off by 5"), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("looks wrong"), text.out.rfind("looks wrong")) << "only it";
  args.insert(args.begin(), "--json");
  auto json = dir.run_program(SCNFIT_PATH, args);
  std::smatch m;
  ASSERT_TRUE(
      std::regex_search(json.out, m, std::regex("\"outlier\": true, \"without\": \\{\"angle\": ([-0-9.e]+)")))
      << json.out;
  std::string without = m[1];
  args.erase(std::find(args.begin(), args.end(), points[2]));
  auto others = dir.run_program(SCNFIT_PATH, args);
  EXPECT_NEAR(std::stod(field(others.out, "angle")), std::stod(without), 1e-9);
  EXPECT_NEAR(std::stod(without), 23.4, 0.001);
}

// A turned runway's heading is read one way everywhere: as the turned file's
// word holds it, in scnfit's report, scnplot's panel and scnfit's map.
TEST(Scnfit, ATurnedHeadingReadsAsTheFileStoresItEverywhere) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto fit = dir.run_program(SCNFIT_PATH, {"--runway=13:156.613", "--svg=fit.svg", "--json", "AIRPORT.SC1"});
  ASSERT_EQ(fit.exit_code, 0) << fit.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(fit.out, m,
                                std::regex("\"kind\": \"runway\", \"number\": 13, [^}]*\"got\": ([0-9.]+)")));
  char got[32];
  std::snprintf(got, sizeof got, "%.3f", std::stod(m[1]));
  std::string panel = std::string("Runway 13 -&gt; 16: heading 126.562 -&gt; ") + got + " degrees";
  auto plot = dir.run_program(SCNPLOT_PATH, {"AIRPORT.SC1", field(fit.out, "angle_text")});
  EXPECT_NE(plot.out.find(panel), std::string::npos) << panel;
  build::Bytes map = dir.read("fit.svg");
  EXPECT_NE(std::string(map.begin(), map.end()).find(panel), std::string::npos) << panel;
}

// The run's constraints saved, and read again, give the same fit; a row left
// out of the fit is still reported, and the fit is that of the others.
TEST(Scnfit, ConstraintsSavedAndReadAgainGiveTheSameFit) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto first = dir.run_program(SCNFIT_PATH, {"--json", "--runway=13:156.562:0.5", "--save-constraints=c.csv",
                                             "--point=20996.75,15000.5:20997.44,15002.06",
                                             "--point=21001,15001.25:21001.49,15000.58:0.25", "AIRPORT.SC1"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  build::Bytes saved = dir.read("c.csv");
  std::string csv(saved.begin(), saved.end());
  EXPECT_EQ(csv.substr(0, csv.find('\n') + 1),
            "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use,got_e,got_n,got_heading,error,"
            "outlier\n");
  EXPECT_NE(csv.find("\nrunway,13,,,,,156.562,0.5,1,,,156.637573,0.075573,0\n"), std::string::npos) << csv;
  // The point given no sigma shares one estimated from its own residual: a
  // loose point of known sigma beside it does not make it look wrong.
  EXPECT_NE(
      csv.find("\npoint,,20996.75,15000.5,20997.44,15002.06,,,1,20997.438171,15002.061432,,0.002323,0\n"),
      std::string::npos)
      << csv;
  auto again = dir.run_program(SCNFIT_PATH, {"--json", "--constraints=c.csv", "AIRPORT.SC1"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(field(again.out, "angle_text"), field(first.out, "angle_text"));
  EXPECT_EQ(field(again.out, "angle"), field(first.out, "angle"));
  auto constraints = [](const std::string& json) { return json.substr(json.find("\"constraints\"")); };
  EXPECT_EQ(constraints(again.out), constraints(first.out));
  // A row left out: reported, not fitted.
  dir.write("left.csv", build::Bytes{});
  std::string left =
      "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use\n"
      "point,,20996.75,15000.5,20997.44,15002.06,,,1\n"
      "point,,21001,15001.25,21001.49,15000.58,,,1\n"
      "runway,13,,,,,170,,0\n";
  dir.write("left.csv", build::Bytes(left.begin(), left.end()));
  auto with_left = dir.run_program(SCNFIT_PATH, {"--constraints=left.csv", "AIRPORT.SC1"});
  auto without = dir.run_program(SCNFIT_PATH, {"--point=20996.75,15000.5:20997.44,15002.06",
                                               "--point=21001,15001.25:21001.49,15000.58", "AIRPORT.SC1"});
  ASSERT_EQ(with_left.exit_code, 0) << with_left.err;
  EXPECT_NE(with_left.out.find("wanted 170.000, now "), std::string::npos) << with_left.out;
  EXPECT_NE(with_left.out.find(" degrees (left out of the fit)\n"), std::string::npos) << with_left.out;
  auto angle = [](const std::string& text) { return text.substr(text.find("\nAngle: ")); };
  EXPECT_EQ(angle(with_left.out), angle(without.out));
  // A file that is none.
  std::string bad = "kind,number,want_heading\nrunway,99,10\n";
  dir.write("bad.csv", build::Bytes(bad.begin(), bad.end()));
  auto refused = dir.run_program(SCNFIT_PATH, {"--constraints=bad.csv", "AIRPORT.SC1"});
  EXPECT_EQ(refused.exit_code, 4);
  EXPECT_NE(refused.err.find("--constraints=bad.csv: line 2: --runway=99:10: give the runway's number"),
            std::string::npos)
      << refused.err;
}

// One file named in several spellings is one file, turned and written once.
TEST(Scnfit, OneFileSpeltSeveralWaysIsTurnedOnce) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() + "/d");
  dir.write("d/A.SC1", sample::airport_static());
  auto r = dir.run_program(
      SCNFIT_PATH, {"--angle=30", "--apply", "--json", "d/A.SC1", "d/./A.SC1", "d//A.SC1", "./d/A.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(commands(r.out).size(), 1u) << r.out;
}

// A wanted position snaps to the nearest stored one; at one distance, to the
// first met, unless that is an area record (whole FS units) and a finer
// record lies there too.
TEST(Scnfit, ATieInSnappingGoesToTheFinerRecord) {
  using namespace build;
  ScratchDir dir;
  dir.write("TIE.SC1", static_file(center(21000, 15000),
                                   {section(kNavaid, {object({ndb(21000, 15000)}),
                                                      object({area(15000, 21000), ndb(21020, 15020)}),
                                                      object({area(15005, 21005), ndb(21005, 15005)})})}));
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=10", "--json", "--point=21000.1,15000:21000,15000",
                                         "--point=21005,15005.1:21005,15005", "TIE.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::regex snapped("\"snapped\": \"([^\"]*)\"");
  std::vector<std::string> to;
  for (std::sregex_iterator m(r.out.begin(), r.out.end(), snapped), e; m != e; ++m) to.push_back((*m)[1]);
  ASSERT_EQ(to.size(), 2u) << r.out;
  EXPECT_EQ(to[0].substr(0, 21), "navaid 1, record 0x05") << to[0];
  EXPECT_EQ(to[1].substr(0, 21), "navaid 3, record 0x05") << to[1];
}

// A wanted heading given with fewer than three decimals still asks for the
// turn to three, as the stored heading is read: 144.2 from 126.562 is 17.638.
TEST(Scnfit, AHeadingOfFewDecimalsAsksForTheTurnToThree) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  for (const char* wanted : {"144.2", "144.20", "144"}) {
    auto r = dir.run_program(SCNFIT_PATH, {std::string("--runway=13:") + wanted, "--json", "AIRPORT.SC1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    double expected = std::string(wanted) == "144" ? 17.438 : 17.638;
    EXPECT_NEAR(std::stod(field(r.out, "angle")), expected, 1e-9) << wanted << "\n" << r.out;
  }
}

// The angle's text is the shortest that gives the full angle's bytes: the
// first of its texts to 0, 1, 2, ... decimals that scnturn turns alike. The
// fitted angles lie 6e-8 degrees past a short text, which moves the far
// position, 6,900 FS units out, by about half an internal unit: a text that
// may still give the same bytes, and must be tried.
TEST(Scnfit, TheAngleTextIsTheShortestThatGivesTheSameBytes) {
  using namespace build;
  ScratchDir dir;
  // One 32-bit position far out: the half unit it moves leaves its bytes
  // as they are about half the time.
  dir.write("FAR.SC1",
            static_file(center(16384, 16384),
                        {section(kNavaid, {object({area(19469, 22541), ndb(22540.85, 19469.55)}),
                                           object({area(16384, 16384), vor(16384.3, 16384.2)})})}));
  int shorter = 0;
  for (double base : {23.123456, -41.654321, 77.000123, 12.5, 145.987654, -100.123, 3.141593, 60.60606}) {
    // A position 5,000 FS units out, where nothing is stored, wanted where
    // the angle takes it.
    double degrees = base + 6e-8, radians = degrees * std::numbers::pi / 180;
    char wanted[100];
    std::snprintf(wanted, sizeof wanted, "--point=21384,16384:%.6f,%.6f", 16384 + 5000 * std::cos(radians),
                  16384 - 5000 * std::sin(radians));
    auto r = dir.run_program(SCNFIT_PATH, {"--center=16384,16384", "--json", wanted, "FAR.SC1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> command = commands(r.out).at(0);
    command[1] = field(r.out, "angle");
    ASSERT_EQ(dir.run(command).exit_code, 0);
    build::Bytes full = dir.read("FAR@.SC1");
    std::string shortest = command[1];
    for (int decimals = 0; decimals <= 17; ++decimals) {
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, std::stod(field(r.out, "angle")));
      command[1] = text;
      ASSERT_EQ(dir.run(command).exit_code, 0);
      if (dir.read("FAR@.SC1") == full) {
        shortest = text;
        break;
      }
    }
    EXPECT_EQ(field(r.out, "angle_text"), shortest) << base << "\n" << r.out;
    shorter += shortest.size() < field(r.out, "angle").size();
  }
  EXPECT_GT(shorter, 0);
}

}  // namespace
