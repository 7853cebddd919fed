// scnfit writes nothing where it must not: its map never in place of an
// input, an output or a device, a FIFO never waited on, a name in its report
// never a command.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/program_runner.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

using testing_support::ScratchDir;
namespace fs = std::filesystem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Standard output is --svg=-: the map there, the report on standard error.
TEST(ScnfitSafety, TheMapOnStandardOutputPutsTheReportOnStandardError) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--svg=-", "AIRPORT.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.rfind("<?xml", 0), 0u) << r.out.substr(0, 80);
  EXPECT_TRUE(has(r.out, "as scnfit found"));
  EXPECT_EQ(r.err.rfind("Center of rotation: North 15000.00000", 0), 0u) << r.err;
#ifdef _WIN32
  const char* comment = "& rem ";
#else
  const char* comment = "# ";
#endif
  EXPECT_TRUE(has(r.err, std::string("\nscnturn AIRPORT.SC1 30 /N983040000 /E1376256000   ") + comment +
                             "in the folder of AIRPORT.SC1\n"));
  EXPECT_FALSE(dir.exists("-"));
}

// A file too short for its kind word is too short, whatever else is missing.
TEST(ScnfitSafety, AFileTooShortForItsKindWordIsExitSix) {
  ScratchDir dir;
  const build::Bytes whole = sample::airport_static();
  for (size_t length : {0u, 2u, 3u}) {
    dir.write("SHORT.SC1", build::Bytes(whole.begin(), whole.begin() + static_cast<long>(length)));
    auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "SHORT.SC1"});
    EXPECT_EQ(r.exit_code, 6) << length << ": " << r.err;
    EXPECT_TRUE(has(r.err, "SHORT.SC1: too short for a scenery file (" + std::to_string(length) + " bytes)"))
        << r.err;
  }
}

#ifndef _WIN32
std::string text(const build::Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A link or a FIFO at the map's name is left as it is, and so is its target.
TEST(ScnfitSafety, TheMapGoesOnlyWhereNothingOrARegularFileIs) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("target.txt", build::Bytes{'k', 'e', 'p', 't'});
  ASSERT_EQ(symlink("target.txt", (dir.path() + "/link.svg").c_str()), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/map.fifo").c_str(), 0600), 0);
  for (const char* name : {"link.svg", "map.fifo"}) {
    auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", std::string("--svg=") + name, "AIRPORT.SC1"});
    EXPECT_EQ(r.exit_code, 5) << name << ": " << r.err;
    EXPECT_TRUE(has(r.err, std::string(name) + ": not a regular file: the map is not written there"))
        << r.err;
  }
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() + "/link.svg")));
  EXPECT_EQ(text(dir.read("target.txt")), "kept");
  EXPECT_TRUE(fs::is_fifo(dir.path() + "/map.fifo"));
  // A regular file there is replaced, as any output is.
  dir.write("old.svg", build::Bytes{'o', 'l', 'd'});
  ASSERT_EQ(dir.run_program(SCNFIT_PATH, {"--angle=30", "--svg=old.svg", "AIRPORT.SC1"}).exit_code, 0);
  EXPECT_EQ(text(dir.read("old.svg")).rfind("<?xml", 0), 0u);
}

// A device node stays one: written through a temporary file, the map would
// have replaced it (as root, /dev/null for the whole machine).
TEST(ScnfitSafety, TheMapNeverReplacesADevice) {
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  ASSERT_EQ(mknod((dir.path() + "/full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);  // as /dev/full
  auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--svg=full", "AIRPORT.SC1"});
  EXPECT_EQ(r.exit_code, 5) << r.err;
  EXPECT_TRUE(has(r.err, "full: not a regular file")) << r.err;
  struct stat st {};
  ASSERT_EQ(lstat((dir.path() + "/full").c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
}

// A FIFO named like scenery would hold the run for ever: a folder passes it
// over and says so, and one named is refused without waiting for a writer.
TEST(ScnfitSafety, AFifoIsPassedOverOrRefusedAndNeverWaitedOn) {
  ScratchDir dir;
  fs::create_directory(dir.path() + "/sc");
  dir.write("sc/AIRPORT.SC1", sample::airport_static());
  ASSERT_EQ(mkfifo((dir.path() + "/sc/FIFO.SC1").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir.path() + "/sc/AIRPORT.dy1").c_str(), 0600), 0);
  auto scan = dir.run_program(SCNFIT_PATH, {"--angle=30", "--dynamic", "--json", "sc"});
  EXPECT_EQ(scan.exit_code, 0) << scan.err;
  EXPECT_EQ(scan.err,
            "scnfit: 2 entries are not regular files, passed over: sc/AIRPORT.dy1 and sc/FIFO.SC1\n");
  EXPECT_TRUE(has(scan.out, "\"input\": \"sc/AIRPORT.SC1\""));
  EXPECT_FALSE(has(scan.out, "\"input\": \"sc/FIFO.SC1\""));
  auto named = dir.run_program(SCNFIT_PATH, {"--angle=30", "sc/FIFO.SC1", "sc/AIRPORT.SC1"});
  EXPECT_EQ(named.exit_code, 1) << named.err;
  EXPECT_TRUE(has(named.err, "scnfit: sc/FIFO.SC1: not a regular file\n")) << named.err;
  EXPECT_TRUE(has(named.out, "scnturn AIRPORT.SC1 30")) << "the other file still turns";
  auto device = dir.run_program(SCNFIT_PATH, {"--angle=30", "--center=15000,21000", "/dev/zero"});
  EXPECT_EQ(device.exit_code, 1) << device.err;
}

// The report's commands, pasted into a shell, run exactly those commands and
// nothing else, whatever the names hold: a line break, a quote, a $(...).
TEST(ScnfitSafety, PastedCommandsRunThemselvesAndNothingElse) {
  ScratchDir dir;
  const std::string folder = "x\ntouch PWNED\n", file = "q'\n$(touch PWNED2).SC1";
  fs::create_directory(dir.path() + "/" + folder);
  dir.write(folder + "/" + file, sample::airport_static());
  dir.write(folder + "/B.SC1", sample::airport_static());
  for (bool apply : {false, true}) {
    std::vector<std::string> args{"--angle=30", folder};
    if (apply) args.insert(args.begin(), "--apply");
    auto r = dir.run_program(SCNFIT_PATH, args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    // Every line but the commands' is text, each name in it kept to its line.
    EXPECT_TRUE(has(r.out, "from the header of $'x\\ntouch PWNED\\n/B.SC1'\n")) << r.out;
    size_t commands = r.out.find("\nscnturn ");
    ASSERT_NE(commands, std::string::npos);
    std::string script =
        "scnturn() { for a in \"$@\"; do printf '[%s]' \"$a\" >> args.txt; done; echo >> args.txt; }\n" +
        r.out.substr(commands + 1);
    dir.write("report.sh", build::Bytes(script.begin(), script.end()));
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && /bin/sh report.sh").c_str()), 0) << script;
    EXPECT_EQ(text(dir.read("args.txt")),
              "[B.SC1][30][/N983040000][/E1376256000]\n[" + file + "][30][/N983040000][/E1376256000]\n")
        << script;
    EXPECT_FALSE(dir.exists("PWNED") || dir.exists("PWNED2") || dir.exists(folder + "/PWNED")) << script;
    fs::remove(dir.path() + "/args.txt");
  }
}

// On a terminal a name's control characters show as scnturn shows them.
TEST(ScnfitSafety, OnATerminalControlCharactersShowAsQuestionMarks) {
  if (std::string why = testing_support::pseudo_terminal_missing(); !why.empty()) GTEST_SKIP() << why;
  ScratchDir dir;
  dir.write("esc\x1b[31m.SC1", sample::airport_static());
  auto r = dir.run_to(testing_support::Output::kTerminal, {"--angle=30", "esc\x1b[31m.SC1"}, SCNFIT_PATH);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(has(r.out, "scnturn 'esc?[31m.SC1' 30")) << r.out;
  EXPECT_FALSE(has(r.out, "\x1b")) << r.out;
}
#endif

}  // namespace
