// Every file a scnfit run writes is one file of its own: checked, before
// anything is written, against every other it writes and every file it
// reads; and every name the run says is the path as it was found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/scenery_builder.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

build::Bytes bytes(const std::string& text) { return build::Bytes(text.begin(), text.end()); }

// Every file below the folder, by its path there, with its bytes.
std::vector<std::pair<std::string, build::Bytes>> everything(const ScratchDir& dir) {
  std::vector<std::pair<std::string, build::Bytes>> all;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    std::string rel = fs::relative(e.path(), dir.path()).generic_string();
    all.emplace_back(rel, e.is_regular_file() ? dir.read(rel) : build::Bytes{});
  }
  std::sort(all.begin(), all.end());
  return all;
}

// A backup, the map, the saved constraints, an output and the files read,
// each named by another of them however spelt: exit 4 with both names, no
// report, and not a byte written anywhere (not even the constraints file).
TEST(WriteSet, AFileWrittenTwiceOrOverAFileReadIsRefusedBeforeAnythingIsWritten) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("AIRPORT.DY1", sample::airport_dynamic());
  dir.write("AIRPORT@.SC1", bytes("the last output"));
  dir.write("AIRPORT@.SC1~", bytes("the backup before it"));
  dir.write("mine.csv", bytes("# the author's notes\nkind,from_e,from_n,want_e,want_n,note\n"));
  fs::create_hard_link(dir.path() + "/mine.csv", dir.path() + "/LINKED.svg");
  fs::create_hard_link(dir.path() + "/AIRPORT.SC1", dir.path() + "/SAME.svg");
  fs::create_directory(dir.path() + "/real");
  fs::create_hard_link(dir.path() + "/AIRPORT@.SC1", dir.path() + "/OTHER.SC1");
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--apply", "--backup", "--save-constraints=AIRPORT@.SC1~"},
       "--save-constraints=AIRPORT@.SC1~: the saved constraints would replace the backup AIRPORT@.SC1~"},
      {{"--apply", "--backup", "--svg=AIRPORT@.SC1~"},
       "--svg=AIRPORT@.SC1~: the map would replace the backup AIRPORT@.SC1~"},
      {{"--svg=X", "--save-constraints=X"},
       "--save-constraints=X: the saved constraints would replace the map --svg=X"},
      {{"--constraints=mine.csv", "--save-constraints=./mine.csv"},
       "--save-constraints=./mine.csv: the saved constraints would replace the constraints read from "
       "--constraints=mine.csv"},
      {{"--constraints=mine.csv", "--svg=LINKED.svg"},
       "--svg=LINKED.svg: the map would replace the constraints read from --constraints=mine.csv"},
      {{"--svg=AIRPORT.SC1"}, "--svg=AIRPORT.SC1: the map would replace the input AIRPORT.SC1"},
      {{"--svg=./AIRPORT.SC1"}, "--svg=./AIRPORT.SC1: the map would replace the input AIRPORT.SC1"},
      {{"--svg=SAME.svg"}, "--svg=SAME.svg: the map would replace the input AIRPORT.SC1"},
      {{"--dynamic", "--save-constraints=AIRPORT.DY1"},
       "--save-constraints=AIRPORT.DY1: the saved constraints would replace the input AIRPORT.DY1"},
      {{"--apply", "--json", "--svg=.//AIRPORT@.SC1"},
       "--svg=.//AIRPORT@.SC1: the map would replace the output AIRPORT@.SC1"},
      // An output that is another input (a link to it).
      {{"--apply", "OTHER.SC1"}, "AIRPORT@.SC1: the output would replace the input OTHER.SC1"},
      // Where no file is yet: by the folder's spelling, or by its identity.
      {{"--apply", "--out=new/", "--svg=new//AIRPORT@.SC1"},
       "--svg=new//AIRPORT@.SC1: the map would replace the output new/AIRPORT@.SC1"},
      {{"--apply", "--out=real/", "--save-constraints=real/../real/AIRPORT@.SC1"},
       "--save-constraints=real/../real/AIRPORT@.SC1: the saved constraints would replace the output "
       "real/AIRPORT@.SC1"},
  };
  const auto before = everything(dir);
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "--angle=30");
    args.push_back("AIRPORT.SC1");
    auto r = dir.run_program(SCNFIT_PATH, args);
    std::string what = ::testing::PrintToString(args);
    EXPECT_EQ(r.exit_code, 4) << what << "\n" << r.err;
    EXPECT_EQ(r.err, std::string("scnfit: ") + c.says + ": nothing written\n") << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(everything(dir), before) << what;
  }
  // Apart, each is written: the check refuses clashes only.
  auto apart =
      dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--backup", "--svg=X", "--save-constraints=Y",
                                    "--constraints=mine.csv", "AIRPORT.SC1"});
  EXPECT_EQ(apart.exit_code, 0) << apart.err;
  EXPECT_EQ(dir.read("AIRPORT@.SC1~"), bytes("the last output"));
  EXPECT_TRUE(dir.exists("X") && dir.exists("Y"));
}

// A name that reaches an output only once the run has made its folder is
// caught when the map is written: the map is not, with exit 5.
TEST(WriteSet, AMapThatReachesAnOutputThroughAFolderMadeByTheRunIsNotWritten) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH,
                           {"--angle=30", "--apply", "--out=o/", "--svg=o/../o/AIRPORT@.SC1", "AIRPORT.SC1"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(has(r.err, "--svg=o/../o/AIRPORT@.SC1: the map would replace the output o/AIRPORT@.SC1"))
      << r.err;
  EXPECT_EQ(dir.read("o/AIRPORT@.SC1").size(), sample::airport_static().size());
}

// An output that is its own input (a link to it) is that file's refusal:
// the other files turn, and the report says which did not.
TEST(WriteSet, AnOutputThatIsItsOwnInputIsRefusedForThatFileAlone) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("B.SC1", sample::airport_static());
  fs::create_hard_link(dir.path() + "/AIRPORT.SC1", dir.path() + "/AIRPORT@.SC1");
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "AIRPORT.SC1", "B.SC1"});
  EXPECT_EQ(r.exit_code, 4) << r.err;
  EXPECT_EQ(r.err, "scnfit: AIRPORT.SC1: its output AIRPORT@.SC1 is the file itself\n");
  EXPECT_TRUE(has(r.out, "AIRPORT.SC1: not turned, exit 4\n")) << r.out;
  EXPECT_TRUE(has(r.out, "written to B@.SC1\n")) << r.out;
  EXPECT_EQ(dir.read("AIRPORT.SC1"), sample::airport_static());
}

// Two inputs whose outputs are one file stay the later input's refusal
// (exit 5), with --backup too: the backup is the first file's alone.
TEST(WriteSet, OutputsThatAreOneFileAreTheLaterInputsRefusalWithBackupsToo) {
  ScratchDir dir;
  fs::create_directory(dir.path() + "/sub");
  fs::create_directory(dir.path() + "/o");
  dir.write("A.SC1", sample::airport_static());
  dir.write("sub/A.SC1", sample::airport_static());
  dir.write("o/A@.SC1", bytes("old"));
  auto r =
      dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--backup", "--out=o/", "A.SC1", "sub/A.SC1"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_EQ(r.err, "scnfit: sub/A.SC1: its output o/A@.SC1 is another input's: not turned\n");
  EXPECT_EQ(dir.read("o/A@.SC1~"), bytes("old"));
}

// --svg=- is standard output, never a file of that name.
TEST(WriteSet, TheMapOnStandardOutputIsNoFileNamedDash) {
  ScratchDir dir;
  dir.write("-", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--svg=-", "--", "-"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("<?xml", 0), 0u) << r.out.substr(0, 80);
  EXPECT_EQ(dir.read("-"), sample::airport_static());
}

// A tree of any depth is kept under --out, each folder once.
TEST(WriteSet, ALibraryTreeOfAnyDepthIsKeptUnderOut) {
  ScratchDir dir;
  fs::create_directories(dir.path() + "/lib/a/b/c");
  dir.write("lib/a/b/c/AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--out=o/", "--recursive", "lib/"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "written to o/a/b/c/AIRPORT@.SC1\n")) << r.out;
  EXPECT_TRUE(dir.exists("o/a/b/c/AIRPORT@.SC1"));
}

// In a library, a file that cannot be turned is named by its path, in the
// explanation and in the report, so that two of one name stay two.
TEST(WriteSet, ALibraryNamesEachFileByItsPathAsFound) {
  ScratchDir dir;
  fs::create_directories(dir.path() + "/lib/a");
  fs::create_directories(dir.path() + "/lib/b");
  dir.write("lib/AIRPORT.SC1", sample::airport_static());
  for (const char* folder : {"lib/a/", "lib/b/"})
    dir.write(std::string(folder) + "BAD.SC1", build::raw({0x00, 0x00, 0x07, 0x00, 0x00, 0x00}));
#ifdef _WIN32
  const std::string a = "lib\\a\\BAD.SC1", b = "lib\\b\\BAD.SC1", comment = "& rem ";
#else
  const std::string a = "lib/a/BAD.SC1", b = "lib/b/BAD.SC1", comment = "# ";
#endif
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=3", "--recursive", "lib"});
  EXPECT_EQ(r.exit_code, 2) << r.err;
  EXPECT_EQ(r.err,
            "scnfit: " + a + ": unknown file format (7)\nscnfit: " + b + ": unknown file format (7)\n");
  EXPECT_TRUE(has(r.out, "/E1376256000   " + comment + a + ": not turned, exit 2\n")) << r.out;
  EXPECT_TRUE(has(r.out, "/E1376256000   " + comment + b + ": not turned, exit 2\n")) << r.out;
}

// With the map on standard output, a fit refused writes no map, and its
// report stays on standard output, where the reader of a map looks first.
TEST(WriteSet, ARefusedFitWithTheMapOnStandardOutputReportsThere) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--svg=-", "--runway=35:100", "AIRPORT.SC1"});
  EXPECT_EQ(r.exit_code, 8) << r.err;
  EXPECT_EQ(r.out.rfind("Center of rotation: ", 0), 0u) << r.out;
  EXPECT_TRUE(has(r.out, "No turn: --runway=35:100: no runway of the files is numbered 35 (exit 8)\n"))
      << r.out;
  EXPECT_EQ(r.err, "scnfit: --runway=35:100: no runway of the files is numbered 35\n");
}

}  // namespace
