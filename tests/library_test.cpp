// scnfit on a whole library: folders below folders, many threads, outputs
// that exist already, and each airfield about its own center.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/random_scene.h"
#include "builder/scenery_builder.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
namespace fs = std::filesystem;

// Every regular file below `root`, by its path there, with its bytes.
std::vector<std::pair<std::string, build::Bytes>> tree(const ScratchDir& dir, const std::string& root) {
  std::vector<std::pair<std::string, build::Bytes>> all;
  for (const auto& e : fs::recursive_directory_iterator(dir.path() + "/" + root)) {
    if (!e.is_regular_file()) continue;
    std::string rel = fs::relative(e.path(), dir.path() + "/" + root).generic_string();
    all.emplace_back(rel, dir.read(std::string(root).append("/").append(rel)));
  }
  std::sort(all.begin(), all.end());
  return all;
}

// A library of 60 random files in three folders, one of them below another,
// with a file too short and one of no known kind among them.
void write_library(const ScratchDir& dir) {
  fs::create_directories(dir.path() + "/lib/north/far");
  fs::create_directories(dir.path() + "/lib/south");
  const char* folders[] = {"lib/", "lib/north/", "lib/north/far/", "lib/south/"};
  for (uint32_t i = 0; i < 60; ++i)
    dir.write(folders[i % 4] + std::string("R") + std::to_string(i) + ".SC1", build::random_scene(i).file);
  dir.write("lib/north/SHORT.SC1", build::raw({0x01, 0x02}));
  dir.write("lib/south/ODD.SC1", build::raw({0x00, 0x00, 0x09, 0x00, 0x00, 0x00}));
}

TEST(Library, EveryJobCountGivesTheBytesReportAndExitCodeOfOne) {
  ScratchDir dir;
  write_library(dir);
  for (const char* form : {"--json", "--dynamic"}) {
    auto run = [&](const char* jobs) {
      fs::remove_all(dir.path() + "/o");
      std::vector<std::string> args{form, "--angle=33.3", "--apply", "--out=o", "--recursive", "lib"};
      if (*jobs != '\0') args.insert(args.begin(), jobs);
      return dir.run_program(SCNFIT_PATH, args);
    };
    auto one = run("--jobs=1");
    ASSERT_EQ(one.exit_code, 6) << one.err;  // the short file; the odd one is 2
    auto serial = tree(dir, "o");
    ASSERT_EQ(serial.size(), 60u);
    for (const char* jobs : {"--jobs=7", ""}) {
      auto r = run(jobs);
      EXPECT_EQ(r.exit_code, one.exit_code) << form << jobs;
      EXPECT_EQ(r.out, one.out) << form << jobs;
      EXPECT_EQ(r.err, one.err) << form << jobs;
      EXPECT_EQ(tree(dir, "o"), serial) << form << jobs;
    }
  }
  // And each is scnturn's own turn of its file.
  for (const char* name : {"R0", "R5"}) {
    std::string folder = std::string(name) == "R0" ? "lib" : "lib/north";
    ScratchDir alone;
    alone.write(std::string(name) + ".SC1", dir.read(folder + "/" + name + ".SC1"));
    ASSERT_EQ(alone.run({std::string(name) + ".SC1", "33.3"}).exit_code, 0);
    std::string below = folder == "lib" ? "" : folder.substr(4) + "/";
    EXPECT_EQ(dir.read("o/" + below + name + "@.SC1"), alone.read(std::string(name) + "@.SC1")) << name;
  }
}

// A fit surveys the files and chooses its angle's text on many threads as
// on one: the runways of every file, the points snapped in the first file
// that holds them (the airfields are alike), one that snaps to nothing
// with the nearest said, and the text every file takes.
TEST(Library, AFitOnEveryJobCountIsTheFitOfOne) {
  ScratchDir dir;
  write_library(dir);
  for (const char* name : {"lib/A1.SC1", "lib/north/A2.SC1", "lib/south/A3.SC1"})
    dir.write(name, sample::airport_static());
  // The point typed North first is reported only (use 0), as a fit about
  // it would be refused.
  const std::string rows =
      "kind,from_e,from_n,want_e,want_n,use\npoint,15000.5,20996.75,15002.06,20997.44,0\n";
  dir.write("c.csv", build::Bytes(rows.begin(), rows.end()));
  for (const char* form : {"--json", "--dynamic"}) {
    auto run = [&](const char* jobs) {
      return dir.run_program(
          SCNFIT_PATH,
          {jobs, form, "--recursive", "--runway=13:156.562", "--point=20996.75,15000.5:20997.44,15002.06",
           "--point=21001,15001.25:21001.49,15000.58", "--constraints=c.csv", "lib"});
    };
    auto one = run("--jobs=1");
    ASSERT_EQ(one.exit_code, 6) << one.err;
    ASSERT_NE(one.err.find("typed North first?"), std::string::npos) << one.err;
    for (const char* jobs : {"--jobs=7", "--jobs=64"}) {
      auto r = run(jobs);
      EXPECT_EQ(r.exit_code, one.exit_code) << form << jobs;
      EXPECT_EQ(r.out, one.out) << form << jobs;
      EXPECT_EQ(r.err, one.err) << form << jobs;
    }
  }
}

TEST(Library, TheTreeBelowTheFolderIsKeptUnderOutAndLinksAreNotFollowed) {
  ScratchDir dir;
  fs::create_directories(dir.path() + "/lib/a/b");
  dir.write("lib/Y.SC1", sample::airport_static());
  dir.write("lib/a/Z.SC1", sample::airport_static());
  dir.write("lib/a/b/X.SC1", sample::airport_static());
  std::error_code no_links;  // wine makes none
  fs::create_directory_symlink("a", dir.path() + "/lib/l", no_links);
  // Typed with '/', which every system then joins their names with.
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=o/", "--recursive", "lib/"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, no_links ? "" : "scnfit: lib/l: a link to a folder, not followed\n");
  std::vector<std::string> outputs;
  for (const auto& [path, bytes] : tree(dir, "o")) outputs.push_back(path);
  EXPECT_EQ(outputs, (std::vector<std::string>{"Y@.SC1", "a/Z@.SC1", "a/b/X@.SC1"}));
  // The report in the order found: a folder's files, then its folders.
  EXPECT_LT(r.out.find("written to o/Y@.SC1"), r.out.find("written to o/a/Z@.SC1"));
  EXPECT_LT(r.out.find("written to o/a/Z@.SC1"), r.out.find("written to o/a/b/X@.SC1"));

  // Turned again into a folder inside the library, which is not looked into.
  auto inside = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=lib/o", "--recursive", "lib/"});
  ASSERT_EQ(inside.exit_code, 0) << inside.err;
  auto again = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=lib/o", "--recursive", "lib/"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_NE(again.err.find("scnfit: lib/o: the --out folder, not looked into\n"), std::string::npos)
      << again.err;
  EXPECT_EQ(again.out, inside.out);

  fs::remove_all(dir.path() + "/o");
  auto flat = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=o", "lib"});
  ASSERT_EQ(flat.exit_code, 0) << flat.err;
  EXPECT_EQ(flat.err, "") << "without --recursive nothing below is looked at";
  EXPECT_EQ(tree(dir, "o").size(), 1u);
}

TEST(Library, AnExistingOutputIsReplacedKeptOrBackedUp) {
  struct Case {
    const char* option;
    bool turned;  // the output holds the turned bytes after the run
    bool backup;  // X@.SC1~ holds the old bytes
    const char* said;
  } cases[] = {
      {"", true, false, ""},
      {"--no-clobber", false, false, "scnfit: X@.SC1: exists, kept (--no-clobber)\n"},
      {"--backup", true, true, ""},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("X.SC1", sample::airport_static());
    dir.write("X@.SC1", build::raw({'o', 'l', 'd'}));
    dir.write("X@.SC1~", build::raw({'o', 'l', 'd', 'e', 'r'}));
    std::vector<std::string> args{"--angle=30", "--apply", "X.SC1"};
    if (*c.option != '\0') args.insert(args.begin(), c.option);
    auto r = dir.run_program(SCNFIT_PATH, args);
    ASSERT_EQ(r.exit_code, 0) << c.option << r.err;
    EXPECT_EQ(r.err, c.said) << c.option;
    ScratchDir fresh;
    fresh.write("X.SC1", sample::airport_static());
    ASSERT_EQ(fresh.run({"X.SC1", "30"}).exit_code, 0);
    EXPECT_EQ(dir.read("X@.SC1"), c.turned ? fresh.read("X@.SC1") : build::raw({'o', 'l', 'd'})) << c.option;
    EXPECT_EQ(dir.read("X@.SC1~"),
              c.backup ? build::raw({'o', 'l', 'd'}) : build::raw({'o', 'l', 'd', 'e', 'r'}))
        << c.option;
    if (std::string(c.option) == "--no-clobber") {
      EXPECT_NE(r.out.find("not written: X@.SC1 exists (--no-clobber)"), std::string::npos) << r.out;
    }
  }
}

// Two names of one folder, through a link or "..", give one output: the
// second is refused, whatever its spelling.
TEST(Library, OutputsThatAreOneFileAreRefusedThroughLinksAndDotDot) {
  ScratchDir dir;
  fs::create_directories(dir.path() + "/a");
  dir.write("a/X.SC1", sample::airport_static());
  std::error_code no_links;  // wine makes none
  fs::create_directory_symlink("a", dir.path() + "/b", no_links);
  for (const char* other : {"b/X.SC1", "a/../a/X.SC1"}) {
    if (no_links && *other == 'b') continue;
    auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "a/X.SC1", other});
    EXPECT_EQ(r.exit_code, 5) << other;
    EXPECT_NE(r.err.find(std::string(other) + ": its output "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is another input's: not turned"), std::string::npos) << r.err;
  }
  EXPECT_EQ(dir.run_program(SCNFIT_PATH, {"--angle=30", "--no-clobber", "--backup", "a/X.SC1"}).exit_code, 4);
  fs::create_directories(dir.path() + "/c");
  dir.write("c/X.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=o", "a/X.SC1", "c/X.SC1"});
  EXPECT_EQ(r.exit_code, 5) << "two inputs of one name, one output folder";
}

#ifndef _WIN32
// On a terminal, one line of progress, written over itself and ended once
// the files are done.
TEST(Library, ATerminalShowsTheFilesDoneTheBytesAndTheTimeLeft) {
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  fs::create_directories(dir.path() + "/lib");
  for (int i = 0; i < 300; ++i) dir.write("lib/A" + std::to_string(i) + ".SC1", sample::airport_static());
  auto r = dir.run_to(testing_support::Output::kErrorTerminal,
                      {"--angle=30", "--apply", "--out=o", "--jobs=1", "lib"}, SCNFIT_PATH);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err.rfind("\rscnfit: 300 of 300 files, 0.2 MB, about 0 s left\n"),
            r.err.size() - std::string("\rscnfit: 300 of 300 files, 0.2 MB, about 0 s left\n").size())
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line, written over itself";
  EXPECT_EQ(tree(dir, "o").size(), 300u);
  auto piped = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=o", "lib"});
  EXPECT_EQ(piped.err, "") << "nothing where standard error is no terminal";
  EXPECT_EQ(piped.out, r.out);
}
#endif

TEST(Library, EachAirfieldTurnsAboutItsOwnHeaderCenterAndItsDynamicFileTheSame) {
  using namespace build;
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  dir.write("FAR.SC1", static_file(center(20000, 14000), {section(kNavaid, {object({ndb(20010, 14020)})})}));
  dir.write("LONE.DY1", sample::airport_dynamic());
  auto r = dir.run_program(SCNFIT_PATH, {"--center=each", "--angle=30", "--apply", "--json", "AIRPORT.SC1",
                                         "AIRPORT.DY1", "FAR.SC1", "LONE.DY1"});
  EXPECT_EQ(r.exit_code, 3) << r.err;  // LONE.DY1 has no static file to take its center from
  EXPECT_NE(r.err.find("LONE.DY1: --center=each: no static file of the run beside it gives its center"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\"center\": \"each\""), std::string::npos) << r.out;
  // Each is what scnturn makes of it alone, the dynamic file with /D after its static file.
  ScratchDir alone;
  alone.write("AIRPORT.SC1", sample::airport_static());
  alone.write("AIRPORT.DY1", sample::airport_dynamic());
  alone.write("FAR.SC1", dir.read("FAR.SC1"));
  ASSERT_EQ(alone.run({"AIRPORT.SC1", "30", "/D"}).exit_code, 0);
  ASSERT_EQ(alone.run({"FAR.SC1", "30"}).exit_code, 0);
  for (const char* out : {"AIRPORT@.SC1", "AIRPORT@.DY1", "FAR@.SC1"})
    EXPECT_EQ(dir.read(out), alone.read(out)) << out;
  EXPECT_FALSE(dir.exists("LONE@.DY1"));
  // Each file's own center, in its command and beside it.
  EXPECT_NE(r.out.find("\"command\": [\"FAR.SC1\", \"30\", \"/N917504000\", \"/E1310720000\"], \"north\": "
                       "917504000, \"east\": 1310720000}"),
            std::string::npos)
      << r.out;
  auto text = dir.run_program(SCNFIT_PATH, {"--center=each", "--angle=30", "AIRPORT.SC1", "FAR.SC1"});
  EXPECT_NE(text.out.find("Center of rotation: each static file's own header center"), std::string::npos)
      << text.out;
  auto point = dir.run_program(SCNFIT_PATH, {"--center=each", "--point=1,1:2,2", "FAR.SC1"});
  EXPECT_EQ(point.exit_code, 4) << point.err;
}

}  // namespace
