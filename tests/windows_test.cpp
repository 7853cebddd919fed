// What differs on Windows, each on the built program: outputs replaced in one
// step, another name for the input refused, bytes and lines as on every other
// system.
#include <gtest/gtest.h>

#include <cstring>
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

// Names in any script reach the program as typed and open the file they
// name, in the current folder: no look-alike of a '\\', a '/' or a drive.
TEST(Windows, NamesInAnyScriptOpenTheFileTheyName) {
  if (std::string why = testing_support::names_beyond_ascii_missing(); !why.empty()) GTEST_SKIP() << why;
  const struct {
    const char* input;
    const char* output;
  } cases[] = {
      {"sc\xc3\xa9ne.sc1", "sc\xc3\xa9ne@.sc1"},                               // scéne
      {"evil\xef\xbc\xbcx.SC1", "evil\xef\xbc\xbc@.SC1"},                      // evil＼x, cut to 7 bytes
      {"A\xef\xbc\x8fT.SC1", "A\xef\xbc\x8fT@.SC1"},                           // A／T
      {"\xef\xbc\xa1.SC1", "\xef\xbc\xa1@.SC1"},                               // Ａ
      {"Z\xef\xbc\x9a\xef\xbc\xbctmp.SC1", "Z\xef\xbc\x9a\xef\xbc\xbc@.SC1"},  // Z：＼tmp
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba.SC1",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba@.SC1"},  // Łódź
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write(c.input, every_code_scene(0));
    dir.write("A.SC1", every_code_scene(0));
    auto r = dir.run({c.input, "90"});
    EXPECT_EQ(r.exit_code, 0) << c.input << r.out << r.err;
    EXPECT_EQ(r.out, "ASD Static Scenery File\n") << c.input;  // no /T from the look-alike '/'
    EXPECT_EQ(dir.read(c.output), every_code_scene(1)) << c.input;
    EXPECT_EQ(dir.files().size(), 3u) << c.input;  // nothing written elsewhere
    EXPECT_FALSE(dir.exists("A@.SC1")) << c.input;
  }
  // The listing holds the name's bytes, as on every other system.
  ScratchDir dir;
  dir.write("sc\xc3\xa9ne.sc1", every_code_scene(0));
  auto r = dir.run({"sc\xc3\xa9ne.sc1", "0", "/T"});
  EXPECT_NE(r.out.find("Scenery file: sc\xc3\xa9ne.sc1\nDegrees"), std::string::npos);
}

// A cut that falls inside a character leaves a name Windows cannot hold: the
// output is refused rather than written under another name.
TEST(Windows, ANameCutInsideACharacterIsRefused) {
  if (std::string why = testing_support::names_beyond_ascii_missing(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  const char* input = "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9.SC1";  // éééé: the cut keeps 3.5 letters
  dir.write(input, every_code_scene(0));
  auto r = dir.run({input, "90"});
  EXPECT_EQ(r.exit_code, 5);
  EXPECT_EQ(
      r.err.substr(r.err.rfind("scnturn: ")),
      "scnturn: \xc3\xa9\xc3\xa9\xc3\xa9\xc3@.SC1: the cut to 7+3 characters falls inside a character\n");
  EXPECT_EQ(dir.files().size(), 1u);
}

TEST(Windows, DeviceNamesAreRefused) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string out, err;
  } cases[] = {
      {{"AUX.SC1", "30"},
       1,
       "Can't open scenery file: AUX.SC1\n",
       "scnturn: AUX.SC1: Windows reserves the name for a device\n"},
      {{"con.sc1", "30"},
       1,
       "Can't open scenery file: con.sc1\n",
       "scnturn: con.sc1: Windows reserves the name for a device\n"},
      {{"NUL", "30"},
       1,
       "Can't open scenery file: NUL\n",
       "scnturn: NUL: Windows reserves the name for a device\n"},
      {{"COM1.SC1", "30"},
       1,
       "Can't open scenery file: COM1.SC1\n",
       "scnturn: COM1.SC1: Windows reserves the name for a device\n"},
      // With /D the related names are checked too.
      {{"LPT1.SC1", "30"},
       1,
       "Can't open scenery file: LPT1.SC1\n",
       "scnturn: LPT1.SC1: Windows reserves the name for a device\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    auto r = dir.run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.out, c.out) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_TRUE(dir.files().empty()) << c.args[0];
  }
}

TEST(Windows, AFolderNamedAsInputIsAFolder) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() + "/DIR.SC1");
  auto r = dir.run({"DIR.SC1", "30"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "scnturn: DIR.SC1: Is a directory\n");
}

// scnfit's report is for the Command Prompt here: names in double quotes, the
// comment after "& rem", and the lines, run by cmd, give the files it names.
TEST(Windows, ScnfitsCommandsRunInTheCommandPrompt) {
  ScratchDir dir;
  std::filesystem::create_directory(dir.path() + "/my&scene");
  dir.write("my&scene/Dallas Love.SC1", every_code_scene(0));
  dir.write("my&scene/a&b.SC1", every_code_scene(0));
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=90", "--center=16384,16384", "my&scene"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("scnturn \"Dallas Love.SC1\" 90 /N1073741824 /E1073741824   & rem in the folder of "
                       "\"my&scene\\Dallas Love.SC1\"\n"),
            std::string::npos)
      << r.out;
  size_t commands = r.out.find("\nscnturn ");
  ASSERT_NE(commands, std::string::npos);
  std::string script = "@echo off\r\ncd /d \"my&scene\"\r\n";
  for (size_t at = commands + 1; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    // The program by its whole path, the rest of the line as printed.
    script.append(1, '"').append(SCNTURN_PATH).append(1, '"');
    script.append(r.out, at + std::strlen("scnturn"), end - at - std::strlen("scnturn")).append("\r\n");
    at = end + 1;
  }
  dir.write("run.bat", Bytes(script.begin(), script.end()));
  auto ran = dir.run_program("cmd.exe", {"/c", "run.bat"});
  EXPECT_EQ(ran.exit_code, 0) << ran.out << ran.err << script;
  EXPECT_EQ(dir.read("my&scene/Dallas @.SC1"), every_code_scene(1)) << ran.out << script;
  EXPECT_EQ(dir.read("my&scene/a&b@.SC1"), every_code_scene(1)) << ran.out << script;
}

// scnfit's paths keep one separator: the one the folder was typed with,
// else Windows' own '\\', in the report and for the outputs.
TEST(Windows, ScnfitsPathsKeepTheSeparatorTheFolderWasTypedWith) {
  const struct {
    const char *folder, *out, *written;
  } cases[] = {
      {"lib", "--out=o", "o\\sub\\AIRPORT@.SC1"},
      {"lib/", "--out=o/", "o/sub/AIRPORT@.SC1"},
      {"lib\\", "--out=o\\", "o\\sub\\AIRPORT@.SC1"},
      {"lib", "--out=o/", "o/sub/AIRPORT@.SC1"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path() + "/lib/sub");
    dir.write("lib/sub/AIRPORT.SC1", every_code_scene(0));
    auto r = dir.run_program(
        SCNFIT_PATH, {"--angle=90", "--center=16384,16384", "--recursive", "--apply", c.out, c.folder});
    ASSERT_EQ(r.exit_code, 0) << c.folder << r.err;
    EXPECT_NE(r.out.find(std::string("& rem written to ") + c.written + "\n"), std::string::npos)
        << c.folder << "\n"
        << r.out;
    EXPECT_EQ(dir.read("o/sub/AIRPORT@.SC1"), every_code_scene(1)) << c.folder;
  }
  ScratchDir dir;
  std::filesystem::create_directories(dir.path() + "/lib/sub");
  dir.write("lib/sub/AIRPORT.SC1", every_code_scene(0));
  auto beside = dir.run_program(SCNFIT_PATH, {"--angle=90", "--center=16384,16384", "--recursive", "lib"});
  EXPECT_NE(beside.out.find("& rem in the folder of lib\\sub\\AIRPORT.SC1\n"), std::string::npos)
      << beside.out;
}

// A ':' in an output's own name would make it a stream of another file on
// NTFS, a file no folder shows: scnfit refuses it before anything is
// written, and scnturn cannot open it.
TEST(Windows, AnOutputNamedAsAStreamIsRefused) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", every_code_scene(0));
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--apply", "AIRPORT.SC1", "ab:c.SC1"}, "scnfit: ab:c@.SC1: a ':' in a file's name"},
      {{"--apply", "--svg=map:x.svg", "AIRPORT.SC1"}, "scnfit: --svg=map:x.svg: a ':' in a file's name"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), {"--angle=90", "--center=16384,16384"});
    auto r = dir.run_program(SCNFIT_PATH, args);
    EXPECT_EQ(r.exit_code, 4) << r.err;
    EXPECT_EQ(r.err.find(c.says), 0u) << r.err;
    EXPECT_EQ(dir.files(), std::vector<std::string>{"AIRPORT.SC1"});
  }
  dir.write("ab:c.SC1", every_code_scene(0));
  if (!dir.exists("ab:c.SC1")) GTEST_SKIP() << "this file system has no named streams (Wine's has none)";
  auto turned = dir.run({"ab:c.SC1", "90"});
  EXPECT_EQ(turned.exit_code, 5) << turned.err;
  EXPECT_NE(turned.out.find("Can't open ab:c@.SC1"), std::string::npos) << turned.out;
}

}  // namespace
