// The built program on the file system: refusals, exit codes, and outputs that
// are complete or absent, never partial.
#include <gtest/gtest.h>

#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "builder/scenes.h"
#include "support/program_runner.h"

namespace {

using namespace build;
using testing_support::ScratchDir;

using Files = std::vector<std::string>;

// Runs the built scnturn on small scenery files in scratch directories and checks the exit code,
// the printed text and the exact list of files left behind. Most tests write an input, run a
// command line and compare the written file byte for byte with a built scene. Failures are
// provoked through the file system, by directories in the way, hard links, mode bits and size
// limits. The scene built here, one beacon a unit off the center, serves wherever the contents
// hardly matter.
Bytes small_static() {
  return static_file(center(kSceneCenter, kSceneCenter),
                     {section(kNavaid, {object({ndb(kSceneCenter + 1, kSceneCenter)})})});
}

TEST(Program, WritesTheOutputBesideTheInputWithNoOtherFile) {
  ScratchDir dir;
  dir.write("TOWN.SC1", small_static());
  auto r = dir.run({"TOWN.SC1", "90"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ASD Static Scenery File\n");
  EXPECT_EQ(r.err, "");
  // The full list is compared, so a temporary file left behind would fail as surely as a missing
  // output.
  EXPECT_EQ(dir.files(), (Files{"TOWN.SC1", "TOWN@.SC1"}));
  EXPECT_EQ(dir.read("TOWN.SC1"), small_static());  // the input is only read
  Bytes out = dir.read("TOWN@.SC1");
  ASSERT_EQ(out.size(), small_static().size());
#ifndef _WIN32  // the mode a new file gets from the umask
  struct stat st {};
  ASSERT_EQ(stat((dir.path() + "/TOWN@.SC1").c_str(), &st), 0);
  // The umask can be read only by setting it, so it is set to 0 for a moment and put back at once.
  mode_t mask = umask(0);
  umask(mask);
  // Keeps the permission bits and drops the file type. With a umask of 022 the expected mode is
  // 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
#endif
}

TEST(Program, ReplacesAnExistingOutputWhole) {
  ScratchDir dir;
  dir.write("TOWN.SC1", small_static());
  // Far longer than the new output, so that old bytes left after its end would show. A turn by 0
  // degrees must give back the input itself.
  dir.write("TOWN@.SC1", Bytes(100000, 0xEE));
  EXPECT_EQ(dir.run({"TOWN.SC1", "0"}).exit_code, 0);
  EXPECT_EQ(dir.read("TOWN@.SC1"), small_static());
}

// Goes through one table of refused runs, each with its code and full output. In the case of
// ABCDEFG@.SC1 the stem is cut to its first 7 characters and @ is added, which gives the input's
// own name again.
TEST(Program, RefusalsWriteNothing) {
  const struct {
    const char* what;
    Bytes input;
    std::vector<std::string> args;
    int code;
    std::string out;
  } cases[] = {
      {"no such file", {}, {"NONE.SC1", "30"}, 1, "Can't open scenery file: NONE.SC1\n"},
      {"kind 1",
       [] {
         // A sound scene with just the kind word changed, so nothing else can be the reason for
         // the refusal.
         Bytes b = small_static();
         set_word(b, 2, 1);
         return b;
       }(),
       {"IN.SC1", "30"},
       2,
       "Unknown file format (1).  Sorry.\n"},
      {"dynamic without center",
       every_path_code_scene(0),
       {"IN.SC1", "30", "/N5"},
       3,
       "ASD Dynamic Scenery File\nMust provide center of rotation via /N /E switches\n"},
      {"output name equal to the input name",
       small_static(),
       {"ABCDEFG@.SC1", "30"},
       4,
       "Output file would overwrite the input: ABCDEFG@.SC1\n"},
      {"argument too long",
       small_static(),
       {"IN.SC1", std::string(80, '1')},
       4,
       "Argument too long: " + std::string(80, '1') + "\n"},
      {"angle out of range", small_static(), {"IN.SC1", "1e400"}, 4, "Angle out of range: 1e400\n"},
      {"switch value out of range",
       small_static(),
       {"IN.SC1", "0", "/E1e400"},
       4,
       "Switch value out of range: /E\n"},
      {"65,501 bytes",
       Bytes(65501, 0x79),
       {"IN.SC1", "30"},
       6,
       "Scenery file too large: IN.SC1 (more than 65500 bytes)\n"},
      {"0 bytes", Bytes{}, {"IN.SC1", "30"}, 6, "Scenery file too short: IN.SC1 (0 bytes)\n"},
      {"3 bytes", Bytes{0, 0, 3}, {"IN.SC1", "30"}, 6, "Scenery file too short: IN.SC1 (3 bytes)\n"},
      // The kind word alone is enough to tell a file of no kind.
      {"4 bytes of kind 7", Bytes{0, 0, 7, 0}, {"IN.SC1", "30"}, 2, "Unknown file format (7).  Sorry.\n"},
      {"static of 33 bytes",
       [] {
         Bytes b = small_static();
         // One byte less than the 34 that SizesAtTheLimit shows to be enough for a static file.
         b.resize(33);
         return b;
       }(),
       {"IN.SC1", "30"},
       6,
       "Scenery file too short: IN.SC1 (33 bytes)\n"},
      {"dynamic of 11 bytes",
       [] {
         Bytes b = dynamic_file({});
         b.resize(11);
         return b;
       }(),
       {"IN.SC1", "30"},
       6,
       "Scenery file too short: IN.SC1 (11 bytes)\n"},
  };
  for (const auto& c : cases) {
    // A fresh directory for each case, so an output of one cannot pass for an output of the next.
    ScratchDir dir;
    std::string input = c.args[0];
    // Exit code 1 belongs to the case of the absent file, so for that one nothing is written.
    if (c.code != 1) dir.write(input, c.input);
    Files before = dir.files();
    auto r = dir.run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(dir.files(), before) << c.what;
  }
}

TEST(Program, SizesAtTheLimit) {
  ScratchDir dir;
  Bytes largest = small_static();
  // The largest size accepted; one byte more is refused in the table above. The padding lies
  // beyond the scene and must reach the output unchanged.
  largest.resize(65500, 0x79);
  dir.write("BIG.SC1", largest);
  EXPECT_EQ(dir.run({"BIG.SC1", "0"}).exit_code, 0);
  EXPECT_EQ(dir.read("BIG@.SC1"), largest);
  EXPECT_EQ(dir.files(), (Files{"BIG.SC1", "BIG@.SC1"}));
  Bytes header_only = small_static();
  // The smallest static file accepted, cut right after its header of 34 bytes.
  header_only.resize(34);
  dir.write("HDR.SC1", header_only);
  EXPECT_EQ(dir.run({"HDR.SC1", "0"}).exit_code, 0);
  EXPECT_EQ(dir.read("HDR@.SC1"), header_only);
}

TEST(Program, InputThatCannotBeReadOrWouldBeOverwritten) {
  ScratchDir dir;
  // A directory under the input's name exists but cannot be read as a file, and gets the same
  // answer as a missing one.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/DIR.SC1"));
  auto r = dir.run({"DIR.SC1", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Can't open scenery file: DIR.SC1\n");

  // Another name for the same file: the output would replace the input.
  dir.write("SAME.SC1", small_static());
  std::filesystem::create_hard_link(dir.path() + "/SAME.SC1", dir.path() + "/SAME@.SC1");
  // The two names differ but lead to one file, so comparing names would not notice it. The run
  // must refuse and leave the contents as they were.
  r = dir.run({"SAME.SC1", "90"});
  EXPECT_EQ(r.exit_code, 4);
  EXPECT_EQ(r.out, "Output file would overwrite the input: SAME@.SC1\n");
  EXPECT_EQ(dir.read("SAME.SC1"), small_static());
}

TEST(Program, OutputThatCannotBeWrittenLeavesNoFileAndEndsWithFive) {
  // The run goes on after the message, and ends with 5.
  ScratchDir taken;
  taken.write("A.SC1", small_static());
  // A directory under the output's name makes opening it for writing fail, whoever runs the test.
  ASSERT_TRUE(std::filesystem::create_directory(taken.path() + "/A@.SC1"));
  auto r = taken.run({"A.SC1", "0", "/T"});
  EXPECT_EQ(r.exit_code, 5);
  // The list of record types after the message shows that the run went on to its end despite the
  // failed output.
  EXPECT_NE(r.out.find("\nCan't open A@.SC1\nRecord Types seen:\n"), std::string::npos) << r.out;
  EXPECT_EQ(taken.files(), (Files{"A.SC1", "A@.SC1"}));

  // A directory part in the name: the output's directory does not exist.
  ScratchDir missing;
  ASSERT_TRUE(std::filesystem::create_directory(missing.path() + "/sub.d"));
  missing.write("sub.d/x.sc1", small_static());
  // The stem ends at the first dot of the whole argument, here the one in the directory's name. It
  // becomes sub, then @, then the four characters from the dot, .d/x, and no directory sub@.d
  // exists.
  r = missing.run({"sub.d/x.sc1", "0"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "ASD Static Scenery File\n\nCan't open sub@.d/x");
  EXPECT_EQ(missing.files(), (Files{"sub.d"}));

#ifndef _WIN32  // no file-size limit there
  // A write cut short by a file-size limit: an existing output stays as it was.
  ScratchDir limited;
  Bytes big = small_static();
  // 4000 bytes exceed a limit of one block, whether the shell counts 512 or 1024 bytes to a block,
  // so the write fails partway.
  big.resize(4000, 0x79);
  limited.write("A.SC1", big);
  limited.write("A@.SC1", Bytes{1, 2, 3});
  r = limited.run({"A.SC1", "0"}, "ulimit -f 1;");
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "ASD Static Scenery File\n\nCan't write A@.SC1");
  // Neither the cut-off data nor a temporary file may stay behind, and the next line asks for the
  // old output in full.
  EXPECT_EQ(limited.files(), (Files{"A.SC1", "A@.SC1"}));
  EXPECT_EQ(limited.read("A@.SC1"), (Bytes{1, 2, 3}));
#endif
}

TEST(Program, RelatedDynamicFileNamesAndAMissingOne) {
  ScratchDir dir;
  dir.write("SCENERY.SC1", every_code_scene(0));
  auto r = dir.run({"SCENERY.SC1", "90", "/D", "/T"});
  EXPECT_EQ(r.exit_code, 1);
  // 37 is the length of the message with its newline: 25 for the text, 11 for the file name and 1
  // for the newline.
  EXPECT_EQ(r.out.substr(r.out.size() - 37), "Can't open scenery file: SCENERY.DY1\n");
  // Unlike an output that cannot be written, a missing second input ends the run before the
  // summary, though the static output is already in place.
  EXPECT_EQ(r.out.find("Record Types seen"), std::string::npos);
  EXPECT_EQ(dir.files(), (Files{"SCENERY.SC1", "SCENERY@.SC1"}));

  // The stem is cut to 7 characters and ends at the first dot wherever it is.
  ScratchDir longer;
  longer.write("LONGNAME.X.SC1", every_code_scene(0));
  longer.write("LONGNAM.DY1", every_path_code_scene(0));
  r = longer.run({"LONGNAME.X.SC1", "90", "/D"});
  EXPECT_EQ(r.exit_code, 0);
  // For the static output the stem LONGNAM is followed by @ and the four characters from the first
  // dot, .X.S. The related file is sought as LONGNAM.DY1, with the same cut stem.
  EXPECT_EQ(longer.files(), (Files{"LONGNAM.DY1", "LONGNAM@.DY1", "LONGNAM@.X.S", "LONGNAME.X.SC1"}));
  EXPECT_EQ(longer.read("LONGNAM@.DY1"), every_path_code_scene(1));

  // A dynamic first file: one pass only.
  ScratchDir dynamic;
  dynamic.write("D.DY1", every_path_code_scene(0));
  r = dynamic.run({"D.DY1", "90", "/D", "/N1073741824", "/E1073741824"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "ASD Dynamic Scenery File\n");
}

TEST(Program, AFailedDynamicOutputEndsWithFiveAfterTheStaticOneIsWritten) {
  ScratchDir dir;
  dir.write("A.SC1", every_code_scene(0));
  dir.write("A.DY1", every_path_code_scene(0));
  // Blocks the second output alone, so the first pass succeeds and its file must survive the
  // failure of the second.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/A@.DY1"));
  auto r = dir.run({"A.SC1", "0", "/D"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "ASD Static Scenery File\nASD Dynamic Scenery File\n\nCan't open A@.DY1");
  EXPECT_EQ(r.err, "scnturn: A@.DY1: Is a directory\n");
  EXPECT_EQ(dir.read("A@.SC1").size(), every_code_scene(0).size());
}

TEST(Program, AReadOnlyOutputIsNotReplaced) {
  ScratchDir dir;
  dir.write("A.SC1", small_static());
  dir.write("A@.SC1", Bytes{1, 2, 3});
  std::filesystem::permissions(dir.path() + "/A@.SC1",
                               std::filesystem::perms::owner_write | std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  // The superuser may write in spite of the mode bits, so the run has to be made as an ordinary
  // user. Where that cannot be arranged, the result carries the reason and the test is skipped.
  auto r = dir.run_unprivileged({"A.SC1", "0"});
  if (!r.skipped.empty()) GTEST_SKIP() << r.skipped;
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(r.out, "ASD Static Scenery File\n\nCan't open A@.SC1");
  EXPECT_EQ(r.err, "scnturn: A@.SC1: Permission denied\n");
  // On POSIX systems a rename over a read-only file needs no permission from the file itself, so
  // unchanged contents show that its mode was respected.
  EXPECT_EQ(dir.read("A@.SC1"), (Bytes{1, 2, 3}));
  EXPECT_EQ(dir.files(), (Files{"A.SC1", "A@.SC1"}));
}

TEST(Program, TheSecondPassSeesNothingOfTheFirstFile) {
  // A dynamic file cut inside its last record, after the East and before the
  // North that turns it: what lies past the end must read as nothing, not as
  // the larger static file loaded before it.
  Bytes cut = dynamic_file({{1, "CUB",
                             join({initial_location(kSceneCenter + 1, kSceneCenter, 0),
                                   next_location(kSceneCenter + 2, kSceneCenter + 1, 0x4000)})}});
  // Takes off the last record of 21 bytes and gives back its first 9, which end after the East.
  cut.resize(cut.size() - 21 + 9);
  // Makes sure that the static file reaches well past the cut; otherwise there would be no older
  // bytes there to be picked up by mistake.
  ASSERT_GT(every_code_scene(0).size(), cut.size() + 64);
  ScratchDir pair;
  pair.write("A.SC1", every_code_scene(0));
  pair.write("A.DY1", cut);
  ASSERT_EQ(pair.run({"A.SC1", "30", "/D"}).exit_code, 0);
  ScratchDir alone;
  alone.write("A.DY1", cut);
  // The sample's boundary center, in internal units.
  ASSERT_EQ(alone.run({"A.DY1", "30", "/N1073741824", "/E1073741824"}).exit_code, 0);
  // The run alone never loaded a static file, so equal outputs mean that the first file had no
  // influence on the second pass.
  EXPECT_EQ(pair.read("A@.DY1"), alone.read("A@.DY1"));
}

TEST(Program, RunsUnderTheSmallestAddressSpaceItCanStartIn) {
#if defined(__SANITIZE_ADDRESS__) || defined(_WIN32)
  GTEST_SKIP() << "the sanitizers' shadow memory needs a large address space; Windows has no ulimit";
#else
  if (SCNTURN_EMULATOR[0] != '\0')
    GTEST_SKIP() << "under an emulator the limit is the emulator's, not the program's";
  ScratchDir dir;
  dir.write("A.SC1", every_code_scene(0));
  dir.write("A.DY1", every_path_code_scene(0));
  // Tells whether the program can start at all under a limit in KiB; --version does hardly any
  // work beyond that.
  auto starts = [&](unsigned kib) {
    return dir.run({"--version"}, "ulimit -v " + std::to_string(kib) + ";").exit_code == 0;
  };
  unsigned low = 256, high = 1 << 20;  // KiB: it cannot start in the first, it can in the second
  ASSERT_TRUE(starts(high));
  // Halves the range until 8 KiB are left, about 17 runs. The program does not start at low and
  // does start at high, and each step keeps that so: the first middle is (256 + 1048576) / 2 =
  // 524416, which replaces high if the program starts there and low if not.
  while (high - low > 8) {
    unsigned middle = (low + high) / 2;
    (starts(middle) ? high : low) = middle;
  }
  // A little room for the deeper stack of a real run, far less than the
  // run's stores: had they come from the heap, these runs would fail.
  std::string limit = "ulimit -v " + std::to_string(high + 32) + ";";
  EXPECT_EQ(dir.run({"/?"}, limit).exit_code, 0);
  auto r = dir.run({"A.SC1", "30", "/D", "/T"}, limit);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // The last lines of the summary show that the run came to its end and did not merely exit with
  // 0.
  EXPECT_NE(r.out.find("Total unexpected records"), std::string::npos);
#endif
}

TEST(Program, UsageWithExitCodeZeroAndNoFileOpened) {
  ScratchDir dir;
  // Too few arguments, or /? in any of these lines, lead to the usage text. A.SC1 does not exist,
  // so an attempt to open it would have ended with exit code 1.
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"A.SC1"}, {"A.SC1", "30", "/?"}}) {
    auto r = dir.run(args);
    EXPECT_EQ(r.exit_code, 0);
    // Compares the first 36 and the last 44 characters, which are the lengths of the two expected
    // texts; the part between them is not checked here.
    EXPECT_EQ(r.out.substr(0, 36), "\n\nSCNTURN version: BETA  0.06  10/25");
    EXPECT_EQ(r.out.substr(r.out.size() - 44), "        C:>SCNTURN  file.sc1 -45.2 /XRVD /T\n");
  }
  EXPECT_EQ(dir.files(), Files{});
}

}  // namespace
