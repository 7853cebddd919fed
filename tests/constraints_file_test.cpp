// scnfit's constraints files end to end: read as spreadsheets write them,
// refused where a row would be misread, saved with what the author put in
// them, and their origins and variations taken as the options' are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;

build::Bytes bytes(const std::string& text) { return build::Bytes(text.begin(), text.end()); }

std::string text_of(const build::Bytes& b) { return std::string(b.begin(), b.end()); }

std::string angle_line(const std::string& report) {
  size_t at = report.find("\nAngle: ");
  return at == std::string::npos ? report : report.substr(at + 1, report.find('\n', at + 1) - at - 1);
}

// A runway that asks for 30 degrees and a point far off, left out: the fit
// is the runway's 30 degrees whatever the line ends and the header's case.
TEST(ConstraintsFile, ASpreadsheetsFileGivesTheFitItSays) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const std::string file =
      "# from the chart\n"
      "Kind,Number,Want_Heading,From_E,From_N,Want_E,Want_N,Use,Note\n"
      "\"runway\",\"13\",156.562,,,,,1,\"the long one, paved\"\n"
      "point,,,20996.75,15000.5,21010,15010,0,\"misread\"\n";
  auto alone = dir.run_program(SCNFIT_PATH, {"--runway=13:156.562", "AIRPORT.SC1"});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  for (const char* end : {"\n", "\r\n", "\r"}) {
    std::string text;
    for (char c : file) text += c == '\n' ? end : std::string(1, c);
    dir.write("c.csv", bytes(text));
    auto r = dir.run_program(SCNFIT_PATH, {"--constraints=c.csv", "AIRPORT.SC1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(angle_line(r.out), angle_line(alone.out)) << r.out;
    EXPECT_NE(r.out.find("(left out of the fit)"), std::string::npos) << r.out;
  }
}

TEST(ConstraintsFile, ARowThatWouldBeMisreadIsRefused) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    std::string file, said;
  } cases[] = {
      {"kind,number,want_heading,use,USE\nrunway,13,156.562,0,1\n",
       "line 1: the column \"USE\" is named twice"},
      {"kind,number,Want_Heading\nrunway,13,156.562:0.5\n",
       "line 2, column Want_Heading: a ':' in \"156.562:0.5\""},
      {"kind,number,want_heading\nrunway,13,156.5@NUL62\n",
       "line 2, column want_heading: a control character (0x00)"},
      {"kind,number,want_heading\r\nrunway,13,156.5\r62\r\n",
       "line 2, column want_heading: a control character"},
  };
  for (const auto& c : cases) {
    std::string file = c.file;
    if (size_t nul = file.find("@NUL"); nul != std::string::npos) file.replace(nul, 4, 1, '\0');
    dir.write("c.csv", bytes(file));
    auto r = dir.run_program(SCNFIT_PATH, {"--constraints=c.csv", "--save-constraints=s.csv", "AIRPORT.SC1"});
    EXPECT_EQ(r.exit_code, 4) << c.said;
    EXPECT_NE(r.err.find("--constraints=c.csv: " + c.said), std::string::npos) << r.err;
    EXPECT_FALSE(dir.exists("s.csv"));
  }
}

// Saved after it was read, a file keeps its comments and the columns scnfit
// does not know, in their places, and gives the same fit read again.
TEST(ConstraintsFile, ASavedFileKeepsWhatTheAuthorWrote) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  dir.write("c.csv", bytes("# read off the 1998 chart\r\n"
                           "Note,kind,number,want_heading,from_e,from_n,want_e,want_n\r\n"
                           "\"tower, north side\",runway,13,156.562,,,,\r\n"
                           "# the hangar's corner\r\n"
                           "hangar,point,,,20996.75,15000.5,20997.44,15002.06\r\n"
                           "# end\r\n"));
  auto first =
      dir.run_program(SCNFIT_PATH, {"--json", "--point=21001,15001.25:21001.49,15000.58",
                                    "--constraints=c.csv", "--save-constraints=s.csv", "AIRPORT.SC1"});
  ASSERT_EQ(first.exit_code, 0) << first.err;
  std::string saved = text_of(dir.read("s.csv"));
  const std::string lines[] = {
      "# read off the 1998 chart\n"
      "Note,kind,number,want_heading,from_e,from_n,want_e,want_n,sigma,use,got_e,got_n,got_heading,error,"
      "outlier\n",
      "\n\"tower, north side\",runway,13,156.562,,,,,,1,,,",
      "\n# the hangar's corner\nhangar,point,,,20996.75,15000.5,20997.44,15002.06,,1,",
      "\n# end\n",
  };
  size_t at = 0;
  for (const std::string& line : lines) {
    at = saved.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << "\nin\n" << saved;
  }
  EXPECT_NE(saved.find("\n,point,,,21001,15001.25,21001.49,15000.58,,1,"), std::string::npos)
      << "the option's row before the file's: " << saved;
  // A second file's comments are saved too, each before the row it stood before.
  dir.write("b.csv",
            bytes("# b's head\nkind,number,want_heading\n# before b's row\nrunway,3,72.188\n# b's tail\n"));
  auto two = dir.run_program(
      SCNFIT_PATH, {"--constraints=s.csv", "--constraints=b.csv", "--save-constraints=t.csv", "AIRPORT.SC1"});
  ASSERT_EQ(two.exit_code, 0) << two.err;
  const std::string both = text_of(dir.read("t.csv"));
  size_t head = both.find("\n# b's head\n# before b's row\n,runway,3,72.188,");
  EXPECT_NE(head, std::string::npos) << both;
  EXPECT_LT(both.find("\n# end\n"), head) << both;
  EXPECT_NE(both.find("\n# b's tail"), std::string::npos) << both;
  auto again = dir.run_program(SCNFIT_PATH, {"--json", "--constraints=s.csv", "AIRPORT.SC1"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out.substr(again.out.find("\"angle\"")), first.out.substr(first.out.find("\"angle\"")));
}

// Two files that place their positions by two origins are refused, naming
// both, unless --origin says which; a variation is saved and read back as
// --variation is.
TEST(ConstraintsFile, OriginsAndVariationsOfTheFiles) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const std::string rows = "kind,number,want_heading\nrunway,13,156.562\n";
  dir.write("a.csv", bytes("# origin=47.4502,-122.3088:15000,21000\n" + rows));
  dir.write("same.csv", bytes("# origin=47.4502,-122.3088:15000,21000.0\n" + rows));
  dir.write("b.csv", bytes("# origin=47.46,-122.3088:15000,21000\n" + rows));
  auto two = dir.run_program(SCNFIT_PATH, {"--constraints=a.csv", "--constraints=b.csv", "AIRPORT.SC1"});
  EXPECT_EQ(two.exit_code, 4);
  EXPECT_NE(two.err.find("--constraints=a.csv says # origin=47.4502,-122.3088:15000,21000 and "
                         "--constraints=b.csv says # origin=47.46,-122.3088:15000,21000"),
            std::string::npos)
      << two.err;
  EXPECT_EQ(dir.run_program(SCNFIT_PATH, {"--constraints=a.csv", "--constraints=same.csv", "AIRPORT.SC1"})
                .exit_code,
            0);
  // An origin the file cannot give is refused as --origin's would be.
  dir.write("bad.csv", bytes("# origin=47.4502,-122.3088:15000\n" + rows));
  auto bad = dir.run_program(SCNFIT_PATH, {"--constraints=bad.csv", "AIRPORT.SC1"});
  EXPECT_EQ(bad.exit_code, 4);
  EXPECT_NE(bad.err.find("--constraints=bad.csv: --origin=47.4502,-122.3088:15000: give LAT,LON:N,E"),
            std::string::npos)
      << bad.err;
  auto chosen = dir.run_program(SCNFIT_PATH, {"--origin=47.46,-122.3088:15000,21000", "--constraints=a.csv",
                                              "--constraints=b.csv", "AIRPORT.SC1"});
  EXPECT_EQ(chosen.exit_code, 0) << chosen.err;
  // 150.062 magnetic with 6.5 degrees East is 156.562 true.
  auto magnetic = dir.run_program(
      SCNFIT_PATH, {"--runway=13:150.062M", "--variation=6.5E", "--save-constraints=m.csv", "AIRPORT.SC1"});
  ASSERT_EQ(magnetic.exit_code, 0) << magnetic.err;
  std::string saved = text_of(dir.read("m.csv"));
  EXPECT_EQ(saved.rfind("# variation=6.5E\nkind,", 0), 0u) << saved;
  auto alone = dir.run_program(SCNFIT_PATH, {"--constraints=m.csv", "AIRPORT.SC1"});
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_EQ(angle_line(alone.out), angle_line(magnetic.out));
  dir.write("w.csv", bytes("# variation=6.5W\nkind,number,want_heading\nrunway,13,163.062M\n"));
  auto both = dir.run_program(SCNFIT_PATH, {"--constraints=m.csv", "--constraints=w.csv", "AIRPORT.SC1"});
  EXPECT_EQ(both.exit_code, 4);
  EXPECT_NE(both.err.find(
                "--constraints=m.csv says # variation=6.5E and --constraints=w.csv says # variation=6.5W"),
            std::string::npos)
      << both.err;
  EXPECT_EQ(dir.run_program(SCNFIT_PATH,
                            {"--variation=6.5E", "--constraints=m.csv", "--constraints=w.csv", "AIRPORT.SC1"})
                .exit_code,
            0);
}

// A constraint past --max-error ends the run with 12: no scenery file or
// map is written, and the saved constraints are, with their residuals.
TEST(ConstraintsFile, PastTheLimitOnlyTheConstraintsAreSaved) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(
      SCNFIT_PATH, {"--point=20996.75,15000.5:20997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58",
                    "--max-error=0.0001", "--apply", "--out=o", "--svg=map.svg", "--save-constraints=s.csv",
                    "AIRPORT.SC1"});
  EXPECT_EQ(r.exit_code, 12);
  EXPECT_NE(
      r.err.find("more than --max-error=0.0001: no scenery file or map written, only the constraints with "
                 "their residuals (--save-constraints=s.csv)"),
      std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("No turn: "), std::string::npos) << r.out;
  EXPECT_FALSE(dir.exists("o"));
  EXPECT_FALSE(dir.exists("map.svg"));
  std::string saved = text_of(dir.read("s.csv"));
  EXPECT_NE(saved.find("\npoint,,20996.75,15000.5,20997.44,15002.06,,,1,20997.438"), std::string::npos)
      << saved;
}

// A file of the most a constraints file may hold is read; one byte more is refused.
TEST(ConstraintsFile, FourMebibytesAreReadAndNoMore) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const size_t room = size_t{1} << 22;
  std::string text = "kind,number,want_heading\nrunway,13,156.562\n#";
  text += std::string(room - text.size() - 1, 'x') + "\n";
  dir.write("full.csv", bytes(text));
  auto full = dir.run_program(SCNFIT_PATH, {"--constraints=full.csv", "AIRPORT.SC1"});
  EXPECT_EQ(full.exit_code, 0) << full.err;
  dir.write("over.csv", bytes(text + "\n"));
  auto over = dir.run_program(SCNFIT_PATH, {"--constraints=over.csv", "AIRPORT.SC1"});
  EXPECT_EQ(over.exit_code, 4);
  EXPECT_NE(over.err.find("--constraints=over.csv: more than 4194304 bytes"), std::string::npos) << over.err;
}

}  // namespace
