// Standard output and standard error of the built program: a reader that stops
// early, a full disk, a closed stream, a terminal, and the warnings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "builder/scenes.h"
#include "support/core_run.h"
#include "support/program_runner.h"

namespace {

using namespace build;
using testing_support::Output;
using testing_support::ProgramResult;
using testing_support::ScratchDir;

// A file whose listing (about a megabyte) is far more than a pipe holds.
Bytes long_listing_file() {
  std::vector<Bytes> records{area(16384, 16384)};
  for (int i = 0; i < 3000; ++i) records.push_back(ndb(kSceneCenter + i / 100.0, kSceneCenter - i / 50.0));
  return static_file(center(kSceneCenter, kSceneCenter), {section(kNavaid, {object(records)})});
}

TEST(Streams, AReaderThatStopsEarlyLosesNoOutputFile) {
  ScratchDir plain;
  plain.write("BIG.SC1", long_listing_file());
  ASSERT_EQ(plain.run({"BIG.SC1", "30"}).exit_code, 0);

  ScratchDir listed;
  listed.write("BIG.SC1", long_listing_file());
  ProgramResult r = listed.run_to(Output::kFirstLineOnly, {"BIG.SC1", "30", "/T"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.out, "\n");
  EXPECT_EQ(r.err, "");  // the reader chose to stop: nothing to explain
  EXPECT_EQ(listed.read("BIG@.SC1"), plain.read("BIG@.SC1"));
  EXPECT_EQ(listed.files(), plain.files());
}

// Under nohup a hangup must not end a run, even one whose listing waits for
// a slow reader: the hangup comes once the listing has begun.
TEST(Streams, AHangupIgnoredAtStartDoesNotEndTheRun) {
  ScratchDir dir;
  dir.write("BIG.SC1", long_listing_file());
  const std::string prefix =
      "trap '' HUP; mkfifo listing; (exec 3<listing; head -c 1 <&3 >/dev/null; kill -HUP $$; cat <&3 "
      ">/dev/null) "
      "& "
      "exec >listing;";
  ProgramResult r = dir.run({"BIG.SC1", "30", "/T"}, prefix);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(dir.exists("BIG@.SC1"));
}

TEST(Streams, AFailedStandardOutputIsExplainedOnceAndEndsWithSeven) {
  const struct {
    const char* what;
    const char* shell_prefix;
    std::vector<std::string> args;
    const char* err;
    bool writes;
  } cases[] = {
      {"full disk, with the listing",
       "exec >/dev/full;",
       {"A.SC1", "30", "/T"},
       "scnturn: standard output: No space left on device\n",
       true},
      {"full disk, one message",
       "exec >/dev/full;",
       {"A.SC1", "30"},
       "scnturn: standard output: No space left on device\n",
       true},
      {"closed", "exec >&-;", {"A.SC1", "30", "/T"}, "scnturn: standard output: Bad file descriptor\n", true},
      {"usage text",
       "exec >/dev/full;",
       {"/?"},
       "scnturn: standard output: No space left on device\n",
       false},
      {"version",
       "exec >/dev/full;",
       {"--version"},
       "scnturn: standard output: No space left on device\n",
       false},
  };
  ScratchDir plain;
  plain.write("A.SC1", every_code_scene(0));
  ASSERT_EQ(plain.run({"A.SC1", "30"}).exit_code, 0);
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write("A.SC1", every_code_scene(0));
    ProgramResult r = dir.run(c.args, c.shell_prefix);
    EXPECT_EQ(r.exit_code, 7) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(dir.exists("A@.SC1"), c.writes) << c.what;
    if (c.writes) {
      EXPECT_EQ(dir.read("A@.SC1"), plain.read("A@.SC1")) << c.what;
    }
  }
  // A failure that ends a run stands over 7, also where a report goes out.
  ProgramResult fit = plain.run_program(
      SCNFIT_PATH, {"--center=fit", "--point=21001,15002:21002.1,15001.9", "A.SC1"}, "exec >/dev/full;");
  EXPECT_EQ(fit.exit_code, 9) << fit.err;
  // scnplot's map, and its messages, alike.
  for (const auto& args : std::vector<std::vector<std::string>>{{"A.SC1", "30"}, {"/?"}}) {
    ProgramResult r = plain.run_program(SCNPLOT_PATH, args, "exec >/dev/full;");
    EXPECT_EQ(r.exit_code, 7) << args[0];
    EXPECT_EQ(r.err, "scnplot: standard output: No space left on device\n") << args[0];
  }
  // The codes of failures that end a run stand over 7.
  ScratchDir none;
  EXPECT_EQ(none.run({"NONE.SC1", "30"}, "exec >/dev/full;").exit_code, 1);
}

TEST(Streams, FileTextIsMadeHarmlessOnlyOnATerminal) {
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  std::string name = "CAR\x1b]0;X\x07\x7f\x85\xa0\xe9";
  Bytes dy1 =
      dynamic_file({{1, name, join({initial_location(kSceneCenter, kSceneCenter, 0), end_of_pattern()})}});
  Bytes sc1 = static_file(center(kSceneCenter, kSceneCenter),
                          {section(kLine, {object({marker4(0x44, "\x1b\x9b\x01"), see_text("S\x1b[2J")})})});
  const std::vector<std::string> center_args{"/N1073741824", "/E1073741824"};
  const struct {
    const char* file;
    const Bytes* bytes;
    std::string raw, safe;
  } cases[] = {
      {"A.DY1", &dy1, "Name:" + name + " offset", "Name:CAR?]0;X???\xa0\xe9 offset"},
      {"A.SC1", &sc1, "4 byte marker D\x1b\x9b\x01: ", "4 byte marker D???: "},
      {"A.SC1", &sc1, "SEE Text: 'S\x1b[2J'", "SEE Text: 'S?[2J'"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write(c.file, *c.bytes);
    std::vector<std::string> args{c.file, "0", "/T"};
    args.insert(args.end(), center_args.begin(), center_args.end());
    ProgramResult redirected = dir.run(args);
    ProgramResult terminal = dir.run_to(Output::kTerminal, args);
    EXPECT_NE(redirected.out.find(c.raw), std::string::npos) << c.raw;
    EXPECT_EQ(redirected.out.find(c.safe), std::string::npos) << c.safe;
    EXPECT_NE(terminal.out.find(c.safe), std::string::npos) << c.safe;
    EXPECT_EQ(terminal.out.size(), redirected.out.size());  // one '?' for each byte
    EXPECT_EQ(terminal.exit_code, 0);
  }
}

// A file name reaches the terminal with its control characters as '?', letters
// of any script as they are; standard error escapes the same characters.
TEST(Streams, NamesAreMadeHarmlessOnATerminalAndEscapedOnStandardError) {
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  const struct {
    std::string name, shown, escaped;
  } cases[] = {
      {"A\x1b]0;pwn\x07.SC1", "A?]0;pwn?.SC1", "A\\x1b]0;pwn\\x07.SC1"},
      {"\xc5\x81\xc3\xb3"
       "d\xc5\xba.SC1",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba.SC1",
       "\xc5\x81\xc3\xb3"
       "d\xc5\xba.SC1"},  // Łódź
      {"B\x9b\xc2\x9b"
       "C\n.SC1",
       "B??C?.SC1", "B\\x9b\\xc2\\x9bC\\n.SC1"},
      // The last C1 character in UTF-8, and the first letter after them.
      {"\xc2\x9f"
       "X\xc2\xa0.SC1",
       "?X\xc2\xa0.SC1", "\\xc2\\x9fX\xc2\xa0.SC1"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    dir.write(c.name, every_code_scene(0));
    std::vector<std::string> args{c.name, "0", "/T", c.name};
    ProgramResult terminal = dir.run_to(Output::kTerminal, args);
    ProgramResult redirected = dir.run(args);
    EXPECT_EQ(terminal.exit_code, 0) << c.shown;
    EXPECT_NE(terminal.out.find("Scenery file: " + c.shown + "\n"), std::string::npos) << c.shown;
    EXPECT_NE(terminal.out.find("Scenery file '" + c.shown + "' loaded"), std::string::npos) << c.shown;
    EXPECT_NE(redirected.out.find("Scenery file: " + c.name + "\n"), std::string::npos) << c.shown;
    EXPECT_NE(terminal.err.find("scnturn: ignored argument \"" + c.escaped + "\"\n"), std::string::npos)
        << terminal.err;
    EXPECT_EQ(terminal.err, redirected.err);
    for (size_t at = 0; at < terminal.err.size(); at = terminal.err.find('\n', at) + 1)
      EXPECT_EQ(terminal.err.substr(at, 9), "scnturn: ") << terminal.err;
  }
}

// "Can't open NAME" ends with no line end, as it always has. Where standard
// error shows on the same terminal, the line after it begins a line of its
// own; each stream alone keeps its bytes.
TEST(Streams, OnATerminalTheLineAfterAnOpenOneBeginsALineOfItsOwn) {
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  dir.write("AIRPORTN.SC1", every_code_scene(0));
  ASSERT_EQ(mkdir((dir.path() + "/AIRPORT@.SC1").c_str(), 0755), 0);
  const std::vector<std::string> args{"AIRPORTN.SC1", "0", "/D"};
  const std::string out = "ASD Static Scenery File\n\nCan't open AIRPORT@.SC1";
  const std::string reason = "scnturn: AIRPORT@.SC1: Is a directory\n";
  const std::string cut =
      "scnturn: AIRPORTN.SC1: /D turns AIRPORT.DY1 into AIRPORT@.DY1 (names are cut to 7+3 characters)\n";
  const std::string missing = "Can't open scenery file: AIRPORT.DY1\n";
  const std::string missing_reason = "scnturn: AIRPORT.DY1: No such file or directory\n";
  ProgramResult shared = dir.run_to(Output::kSameTerminal, args);
  EXPECT_EQ(shared.exit_code, 1);
  EXPECT_EQ(shared.out, out + "\n" + reason + cut + missing + missing_reason);
  const std::string apart_out = out + missing;
  const std::string apart_err = reason + cut + missing_reason;
  for (Output apart : {Output::kTerminal, Output::kErrorTerminal, Output::kPipe}) {
    ProgramResult r = dir.run_to(apart, args);
    EXPECT_EQ(r.out, apart_out);
    EXPECT_EQ(r.err, apart_err);
  }
}

TEST(Streams, WarningsOnStandardErrorOnceWithStandardOutputUnchanged) {
  const std::string dy1_line =
      "scnturn: AIRPORTN.SC1: /D turns AIRPORT.DY1 into AIRPORT@.DY1 (names are cut to 7+3 characters)\n";
  const struct {
    std::vector<std::string> args;   // run beside ...
    std::vector<std::string> plain;  // ... this run, whose standard output must be the same
    std::string err;
  } cases[] = {
      {{"A.SC1", "thirty"}, {"A.SC1", "0"}, "scnturn: angle \"thirty\" read as 0 degrees\n"},
      {{"A.SC1", "30deg", "/T"}, {"A.SC1", "30", "/T"}, "scnturn: angle \"30deg\" read as 30 degrees\n"},
      {{"A.SC1", "30/T"}, {"A.SC1", "30", "/T"}, ""},
      {{"A.SC1", "/T"}, {"A.SC1", "0", "/T"}, "scnturn: angle \"\" read as 0 degrees\n"},
      {{"A.SC1", "30", "/R", "2.5", "/T"},
       {"A.SC1", "30", "/R0", "/T"},
       "scnturn: /R \"\" read as 0 FS units\nscnturn: ignored argument \"2.5\"\n"},
      {{"A.SC1", "30", "/R 2.5/T"},
       {"A.SC1", "30", "/R2.5/T"},
       "scnturn: /R \" 2.5\" read as 2.5 FS units\n"},
      {{"A.SC1", "30", "/N12abc/E5", "/N1x", "/T"},
       {"A.SC1", "30", "/N1", "/E5", "/T"},
       "scnturn: /N \"12abc\" read as 12 internal units\n"
       "scnturn: /N1 is 0.000 FS units; 1 FS units is /N65536\n"
       "scnturn: /E5 is 0.000 FS units; 5 FS units is /E327680\n"},
      {{"A.SC1", "30", "/X", "RVD", "/T"},
       {"A.SC1", "30", "/T"},
       "scnturn: /X \"\" excludes nothing\nscnturn: ignored argument \"RVD\"\n"},
      {{"A.SC1", "30", "/XQ/X", "/X"}, {"A.SC1", "30"}, "scnturn: /X \"Q/X\" excludes nothing\n"},
      {{"A.SC1", "30", "/XRVD/T"}, {"A.SC1", "30", "/XRVD", "/T"}, ""},
      {{"A.SC1", "B.SC1", "30", "C.SC1"},
       {"A.SC1", "0"},
       "scnturn: angle \"B.SC1\" read as 0 degrees\nscnturn: ignored argument \"30\"\n"
       "scnturn: ignored argument \"C.SC1\"\n"},
      {{"AIRPORTN.SC1", "30"},
       {"A.SC1", "30"},
       "scnturn: AIRPORTN.SC1: written to AIRPORT@.SC1 (names are cut to 7+3 characters)\n"},
      {{"A.SCNX", "30"},
       {"A.SC1", "30"},
       "scnturn: A.SCNX: written to A@.SCN (names are cut to 7+3 characters)\n"},
      {{"AIRPORTN.SC1", "30", "/D"},
       {"A.SC1", "30", "/D"},
       "scnturn: AIRPORTN.SC1: written to AIRPORT@.SC1 (names are cut to 7+3 characters)\n" + dy1_line},
      // FS units typed where internal units are read.
      {{"A.SC1", "30", "/N15000", "/E-21000", "/T"},
       {"A.SC1", "30", "/N15000", "/E-21000", "/T"},
       "scnturn: /N15000 is 0.229 FS units; 15000 FS units is /N983040000\n"
       "scnturn: /E-21000 is -0.320 FS units; -21000 FS units is /E-1376256000\n"},
      {{"A.SC1", "30", "/N983040000", "/E0", "/R0.5"}, {"A.SC1", "30", "/N983040000", "/E0", "/R0.5"}, ""},
      // A number may end at its point or begin with it.
      {{"A.SC1", "30.", "/R.5"}, {"A.SC1", "30", "/R0.5"}, ""},
      // A center beyond the coordinates' range is used as given: the turned
      // positions wrap.
      {{"A.SC1", "30", "/N9830400000", "/E-65536", "/T"},
       {"A.SC1", "30", "/N9830400000", "/E-65536", "/T"},
       "scnturn: /N9830400000 is 150000.000 FS units, outside the range of coordinates (0 to 65536 FS "
       "units)\n"
       "scnturn: /E-65536 is -1.000 FS units, outside the range of coordinates (0 to 65536 FS units)\n"},
      {{"A.SC1", "30", "/N4294967295", "/E4294967296"},
       {"A.SC1", "30", "/N4294967295", "/E4294967296"},
       "scnturn: /E4294967296 is 65536.000 FS units, outside the range of coordinates (0 to 65536 FS "
       "units)\n"},
      // Letters that are no switch, and text a switch passes over.
      {{"A.SC1", "30", "/Q", "/q/5/Q"},
       {"A.SC1", "30"},
       "scnturn: \"/Q\": /Q is no switch\nscnturn: \"/q/5/Q\": /5 is no switch\n"},
      {{"A.SC1", "30/"}, {"A.SC1", "30"}, "scnturn: \"30/\": a \"/\" at its end is no switch\n"},
      // A letter beyond ASCII is named whole, not its first byte.
      {{"A.SC1", "30", "/\xc3\xa9"}, {"A.SC1", "30"}, "scnturn: \"/\xc3\xa9\": /\xc3\xa9 is no switch\n"},
      {{"A.SC1", "30", "/DT"}, {"A.SC1", "30", "/D"}, "scnturn: \"/DT\": /D passes over \"T\"\n"},
      {{"A.SC1", "30", "/XRVDT", "/t?"},
       {"A.SC1", "30", "/XRVD", "/T"},
       "scnturn: \"/XRVDT\": /X passes over \"T\"\nscnturn: \"/t?\": /t passes over \"?\"\n"},
      {{"A.SC1", "30", "//T", "/XRV/N5"},
       {"A.SC1", "30", "/T", "/XRVN", "/N5"},
       "scnturn: /N5 is 0.000 FS units; 5 FS units is /N327680\n"},
      // The file and the angle the wrong way round; an earlier output.
      {{"30", "A.SC1"},
       {"30", "A.SC1"},
       "scnturn: the file comes first: scnturn A.SC1 30\nscnturn: angle \"A.SC1\" read as 0 degrees\n"
       "scnturn: 30: No such file or directory\n"},
      {{"A@.SC1", "30"}, {"A.SC1", "30"}, "scnturn: A@.SC1: an earlier output, turned again into A@@.SC1\n"},
      // Control bytes of an argument are escaped: each warning is one line.
      {{"A.SC1", "3\n0\x1b", "x\ty\x7f"},
       {"A.SC1", "3"},
       "scnturn: angle \"3\\n0\\x1b\" read as 3 degrees\nscnturn: ignored argument \"x\\ty\\x7f\"\n"},
  };
  // The listing repeats the angle as typed; all else must be the same.
  auto typed_angle = [](const std::string& listing, const std::string& typed) {
    std::string text = testing_support::mask_address(listing);
    std::string line = "Degrees to rotate: " + typed + "\n";
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
      text.replace(at, line.size(), "Degrees to rotate: ...\n");
    return text;
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    for (const char* name : {"A.SC1", "B.SC1", "C.SC1", "AIRPORTN.SC1", "A.SCNX", "A@.SC1"})
      dir.write(name, every_code_scene(0));
    for (const char* name : {"A.DY1", "AIRPORT.DY1"}) dir.write(name, every_path_code_scene(0));
    ProgramResult warned = dir.run(c.args);
    ProgramResult plain = dir.run(c.plain);
    EXPECT_EQ(warned.err, c.err) << c.args[1];
    EXPECT_EQ(warned.exit_code, plain.exit_code) << c.args[1];
    EXPECT_EQ(typed_angle(warned.out, c.args[1]), typed_angle(plain.out, c.plain[1])) << c.args[1];
  }
}

TEST(Streams, TheRelatedDynamicFileInAnotherLetterCaseIsNamed) {
  ScratchDir dir;
  dir.write("airport.sc1", every_code_scene(0));
  dir.write("airport.dy1", every_path_code_scene(0));
  ProgramResult r = dir.run({"airport.sc1", "90", "/D"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "ASD Static Scenery File\nCan't open scenery file: airport.DY1\n");
  EXPECT_EQ(r.err,
            "scnturn: airport.DY1: No such file or directory\n"
            "scnturn: airport.DY1: not found, but airport.dy1 is there (names differ in letter case)\n");
}

TEST(Streams, EachFailureNamesItsFileAndReason) {
  ScratchDir dir;
  Bytes kind = every_code_scene(0);
  set_word(kind, 2, 25459);
  dir.write("X.SC1", kind);
  ASSERT_EQ(mkdir((dir.path() + "/DIR.SC1").c_str(), 0755), 0);
  dir.write("B.SC1", every_code_scene(0));
  ASSERT_EQ(mkdir((dir.path() + "/B@.SC1").c_str(), 0755), 0);
  const struct {
    std::vector<std::string> args;
    int code;
    const char* err;
  } cases[] = {
      {{"NONE.SC1", "0"}, 1, "scnturn: NONE.SC1: No such file or directory\n"},
      {{"DIR.SC1", "0"}, 1, "scnturn: DIR.SC1: Is a directory\n"},
      {{"X.SC1", "0"}, 2, "scnturn: X.SC1: unknown file format (25459)\n"},
      {{"B.SC1", "0"}, 5, "scnturn: B@.SC1: Is a directory\n"},
      // A path's "/x" is a switch, and says so.
      {{"sub.d/x.sc1", "0"},
       5,
       "scnturn: sub.d/x.sc1: run scnturn in the file's folder with its plain name\n"
       "scnturn: /X \".sc1\" excludes nothing\nscnturn: sub@.d/x: No such file or directory\n"},
      {{"ABCDEFG@.SC1", "0"}, 4, ""},  // the message says all
  };
  ASSERT_EQ(mkdir((dir.path() + "/sub.d").c_str(), 0755), 0);
  dir.write("sub.d/x.sc1", every_code_scene(0));
  for (const auto& c : cases) {
    ProgramResult r = dir.run(c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

TEST(Streams, HelpAndVersionAsTheOnlyArgument) {
  ScratchDir dir;
  for (const char* program : {SCNTURN_PATH, SCNPLOT_PATH}) {
    std::string name = std::string(program).substr(std::string(program).rfind('/') + 1);
    ProgramResult version = dir.run_program(program, {"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, name + " 0.6\n");
    ProgramResult help = dir.run_program(program, {"--help"});
    EXPECT_EQ(help.exit_code, 0);
    // scnplot's help goes on with its own options.
    std::string usage = dir.run_program(program, {"/?"}).out;
    EXPECT_EQ(help.out.substr(0, usage.size()), usage);
    EXPECT_EQ(help.out.size() > usage.size(), program == std::string(SCNPLOT_PATH));
    EXPECT_EQ(version.err + help.err, "");
  }
  // Anything else keeps its old meaning: a file named --version and an angle.
  ProgramResult r = dir.run({"--version", "0"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, "Can't open scenery file: --version\n");
}

}  // namespace
