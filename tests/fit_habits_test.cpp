// scnfit's command line as its authors' habits type it: an option's value
// as the next argument, a position's numbers labelled N and E; and what a
// run says as they need it: the command that fits without a wrong reading,
// a library's repeated warnings summed, files whose headers give other
// centers, an origin typed the other way round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "builder/scenery_builder.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The sample's runway 13 by its two ends and a navaid wanted in degrees,
// about the origin that places the field's center at North 15000, East 21000.
const std::vector<std::string> kReadingsInDegrees{"--runway=13:@47.462578,-122.316713,47.437821,-122.300890",
                                                  "--point=20996.75,15000.5:@47.4549389,-122.3175056"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Each form against the form scnfit has always read: the same report, text
// and JSON, byte for byte.
TEST(ScnfitHabits, AValueAfterASpaceAndLabelledNumbersReadAsTheFormsOfOld) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    std::vector<std::string> typed, plain;
  } forms[] = {
      {{"--runway", "13:156.562"}, {"--runway=13:156.562"}},
      {{"--angle", "-30"}, {"--angle=-30"}},
      {{"--center", "N15000.5,E21000", "--angle", "30"}, {"--center=15000.5,21000", "--angle=30"}},
      {{"--center=e21000,n15000.5", "--angle=30"}, {"--center=15000.5,21000", "--angle=30"}},
      {{"--exclude", "N", "--radius", "2", "--jobs", "2", "--angle=30"},
       {"--exclude=N", "--radius=2", "--jobs=2", "--angle=30"}},
      {{"--point", "E20996.75,N15000.5:N15002.06,E20997.44", "--point=N15001.25,E21001:21001.49,15000.58",
        "--max-error", "5"},
       {"--point=20996.75,15000.5:20997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58",
        "--max-error=5"}},
      {with({"--origin", "47.4502N,122.3088W:N15000,E21000"}, kReadingsInDegrees),
       with({"--origin=47.4502,-122.3088:15000,21000"}, kReadingsInDegrees)},
      {with({"--origin=47.4502N,122.3088W:E21000,N15000"}, kReadingsInDegrees),
       with({"--origin=47.4502,-122.3088:15000,21000"}, kReadingsInDegrees)},
  };
  // The saved constraints too: a file's columns hold the numbers East, then
  // North, without their labels (its origin line keeps the origin as typed,
  // which reads back as typed).
  auto rows = [&dir] {
    if (!dir.exists("saved.csv")) return std::string();
    build::Bytes bytes = dir.read("saved.csv");
    std::string text(bytes.begin(), bytes.end());
    return text.compare(0, 9, "# origin=") == 0 ? text.substr(text.find('\n') + 1) : text;
  };
  for (const auto& f : forms) {
    for (const char* form : {"--json", "--save-constraints=saved.csv"}) {
      auto typed = dir.run_program(SCNFIT_PATH, with(with({form}, f.typed), {"AIRPORT.SC1"}));
      std::string saved = rows();
      auto plain = dir.run_program(SCNFIT_PATH, with(with({form}, f.plain), {"AIRPORT.SC1"}));
      EXPECT_EQ(typed.exit_code, 0) << f.typed[0] << "\n" << typed.err;
      EXPECT_EQ(typed.out, plain.out) << f.typed[0];
      EXPECT_EQ(typed.err, plain.err) << f.typed[0];
      EXPECT_EQ(saved, rows()) << f.typed[0];
    }
  }
}

// A missing value, and labels that do not say which number is which, are
// refused with 4 and said; after "--" an option's name is a path.
TEST(ScnfitHabits, AMissingValueOrAnUnclearLabelIsRefused) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    std::vector<std::string> args;
    int code;
    std::string says;
  } cases[] = {
      {{"AIRPORT.SC1", "--runway"},
       4,
       "scnfit: --runway needs its value, as --runway=VALUE or --runway VALUE (scnfit --help tells more)\n"},
      {{"--center=N15000,21000", "--angle=30", "AIRPORT.SC1"},
       4,
       "scnfit: --center=N15000,21000: \"N15000,21000\": label both numbers, as in N15000,E21000, or "
       "neither\n"},
      {{"--point", "20996.75,15000.5:N15002.06,20997.44", "AIRPORT.SC1"},
       4,
       "scnfit: --point=20996.75,15000.5:N15002.06,20997.44: \"N15002.06,20997.44\": label both numbers, as "
       "in N15000,E21000, or neither\n"},
      {{"--point=E20996.75,E15000.5:20997.44,15002.06", "AIRPORT.SC1"},
       4,
       "scnfit: --point=E20996.75,E15000.5:20997.44,15002.06: \"E20996.75,E15000.5\": E twice: one number is "
       "North (N), the other East (E)\n"},
      {{"--origin=47.4502,-122.3088:n15000,N21000", "--angle=30", "AIRPORT.SC1"},
       4,
       "scnfit: --origin=47.4502,-122.3088:n15000,N21000: \"n15000,N21000\": N twice: one number is North "
       "(N), the other East (E)\n"},
      {{"--angle=30", "AIRPORT.SC1", "--", "--runway"}, 1, "scnfit: --runway: "},
  };
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNFIT_PATH, c.args);
    EXPECT_EQ(r.exit_code, c.code) << c.args[0];
    EXPECT_EQ(r.err.substr(0, c.says.size()), c.says) << c.args[0];
  }
}

// Every option the help text gives with "=VALUE" takes its value from the
// next argument too: at the end of the command line each asks for it.
TEST(ScnfitHabits, EveryOptionWithAValueTakesTheNextArgument) {
  ScratchDir dir;
  auto help = dir.run_program(SCNFIT_PATH, {"--help"});
  ASSERT_EQ(help.exit_code, 0);
  std::vector<std::string> names;
  const std::regex option("  (--[a-z-]+)=");
  for (std::sregex_iterator m(help.out.begin(), help.out.end(), option), e; m != e; ++m)
    if (std::find(names.begin(), names.end(), (*m)[1].str()) == names.end()) names.push_back((*m)[1]);
  ASSERT_GE(names.size(), 15u) << help.out;
  for (const std::string& name : names) {
    auto r = dir.run_program(SCNFIT_PATH, {"A.SC1", name});
    EXPECT_EQ(r.exit_code, 4) << name;
    std::string says = "scnfit: " + name;
    says.append(" needs its value, as ").append(name).append("=VALUE or ");
    EXPECT_TRUE(has(r.err, says)) << r.err;
  }
}

// A point typed North first with labels is offered with its labels traded.
TEST(ScnfitHabits, ALabelledPointTypedTheWrongWayIsOfferedTheOtherWay) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  auto r = dir.run_program(SCNFIT_PATH, {"--point=N20996.75,E15000.5:N20997.44,E15002.06",
                                         "--point=21001,15001.25:21001.49,15000.58", "AIRPORT.SC1"});
  EXPECT_TRUE(has(r.err, "(typed North first? --point=E20996.75,N15000.5:E20997.44,N15002.06 snaps)"))
      << r.err;
}

// The words of a command as the report quotes them for a POSIX shell,
// where each is plain or in single quotes.
std::vector<std::string> shell_words(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '\'') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any || !word.empty()) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.empty()) words.push_back(word);
  return words;
}

// The line of a reading that looks wrong ends with the command that fits
// without it: the same command line, the option's one or two arguments left
// out, which run gives the angle the line gives. A constraints file's row
// has no option to leave out: the line says which row to set to use 0.
TEST(ScnfitHabits, AWrongReadingsLineEndsWithTheCommandThatFitsWithoutIt) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const std::string wrong = "20996.75,15000.5:30997.44,15002.06";  // a wrong digit
  const std::string csv = "kind,from_e,from_n,want_e,want_n,use\npoint," + std::string("20996.75,15000.5,") +
                          "30997.44,15002.06,1\n";
  dir.write("my survey.csv", build::Bytes(csv.begin(), csv.end()));
  const std::vector<std::string> good{"--point=21001,15001.25:21001.49,15000.58", "--point",
                                      "21000.25,15001.5:21000.97,15001.17"};
  auto r = dir.run_program(
      SCNFIT_PATH,
      with(with({"--center", "header", "--runway=13:156.562", "--point", wrong}, good), {"AIRPORT.SC1"}));
  std::smatch m;
  const std::regex line(
      "looks wrong: [^\n]*without it: angle ([-0-9.e]+) degrees[^\n]*; to fit without it: "
      "(scnfit [^\n]*)\n");
  std::string::const_iterator from = r.out.begin();
  bool named = false;
  for (; std::regex_search(from, r.out.cend(), m, line); from = m.suffix().first) {
    std::vector<std::string> words = shell_words(m[2]);
    if (std::find(words.begin(), words.end(), wrong) != words.end()) continue;  // another reading's
    named = true;
    EXPECT_EQ(m[2].str(),
              "scnfit --center header --runway=13:156.562 --point=21001,15001.25:21001.49,15000.58 --point "
              "21000.25,15001.5:21000.97,15001.17 AIRPORT.SC1");
    auto again = dir.run_program(SCNFIT_PATH, std::vector<std::string>(words.begin() + 1, words.end()));
    EXPECT_EQ(again.exit_code, 0) << again.err;
    // The fit without it keeps the whole fit's sigmas; the run without it
    // estimates its own from the points left: the two agree to a few of
    // the angle's errors.
    std::smatch fitted;
    ASSERT_TRUE(std::regex_search(again.out, fitted, std::regex("\\(fitted: ([-0-9.e]+)\\)"))) << again.out;
    EXPECT_NEAR(std::stod(fitted[1].str()), std::stod(m[1].str()), 0.2) << again.out;
  }
  EXPECT_TRUE(named) << r.out;
  auto row = dir.run_program(
      SCNFIT_PATH,
      with(with({"--runway=13:156.562", "--constraints", "my survey.csv"}, good), {"AIRPORT.SC1"}));
#ifdef _WIN32  // the Command Prompt's quotes
  const std::string quoted = "\"my survey.csv\"";
#else
  const std::string quoted = "'my survey.csv'";
#endif
  EXPECT_TRUE(has(row.out, "; to fit without it, set its use to 0 (line 2 of " + quoted + ")\n")) << row.out;
  // A runway's row, a heading 100 degrees past the points' turn.
  const std::string runway = "kind,number,want_heading,use\nrunway,13,256.562,1\n";
  dir.write("runway.csv", build::Bytes(runway.begin(), runway.end()));
  auto heading =
      dir.run_program(SCNFIT_PATH, with(with({"--constraints=runway.csv"}, good),
                                        {"--point=20996.75,15000.5:20997.44,15002.06", "AIRPORT.SC1"}));
  EXPECT_TRUE(has(heading.out, "; to fit without it, set its use to 0 (line 2 of runway.csv)\n"))
      << heading.out;
}

// A runway by its ends is one option however many constraints it gives (its
// heading, and its stored position wanted at the middle of its ends): the
// line of each that looks wrong leaves the whole option out.
TEST(ScnfitHabits, ARunwayByItsEndsIsLeftOutWhole) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const std::vector<std::string> points{
      "--point=20996.75,15000.5:20997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58",
      "--point=20997.5,14997:20996.33,14998.65", "--point=20999,15002:21000.13,15002.23",
      "--point=21000.25,15001.5:21001.77,15001.17"};
  const std::vector<std::string> head{"--center=fit", "--origin=47.4502,-122.3088:15000,21000"};
  // Its ends typed 0.0115 degrees (5 FS units) north of where they lie.
  auto r = dir.run_program(
      SCNFIT_PATH,
      with(with(with(head, {"--runway=13:@47.474078,-122.316713,47.449321,-122.300890"}), points),
           {"AIRPORT.SC1"}));
  std::string without = "; to fit without it: scnfit";
  for (const std::string& w : with(with(head, points), {"AIRPORT.SC1"})) without += " " + w;
  std::istringstream lines(r.out);
  int named = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!has(line, " looks wrong: ")) continue;
    ++named;
    EXPECT_EQ(line.substr(line.size() - std::min(line.size(), without.size())), without) << line;
  }
  EXPECT_GE(named, 1) << r.out;
}

// Files that each give one warning are said in one line once past one:
// their count and the first names; the JSON's warnings the same.
TEST(ScnfitHabits, RepeatedWarningsAreSummed) {
  const struct {
    int files;
    std::string says;
  } cases[] = {
      {1, "scnfit: lib/A0.SC1: --dynamic found no lib/A0.DY1 beside it (in any letter case)\n"},
      {2, "scnfit: 2 static files have no .DY1 beside them (--dynamic): lib/A0.SC1 and lib/A1.SC1\n"},
      {3,
       "scnfit: 3 static files have no .DY1 beside them (--dynamic): lib/A0.SC1, lib/A1.SC1 and "
       "lib/A2.SC1\n"},
      {60,
       "scnfit: 60 static files have no .DY1 beside them (--dynamic): lib/A0.SC1, lib/A1.SC1 and 58 more\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directory(dir.path() + "/lib");
    for (int i = 0; i < c.files; ++i) {
      char name[40];
      std::snprintf(name, sizeof name, "lib/A%d.SC1", i);
      dir.write(name, sample::airport_static());
    }
    auto r = dir.run_program(SCNFIT_PATH, {"--angle=30", "--dynamic", "--json", "lib"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::string says = c.says;
#ifdef _WIN32  // a name found in a folder takes the folder's separator
    std::replace(says.begin(), says.end(), '/', '\\');
#endif
    EXPECT_EQ(r.err, says);
    std::string said = std::regex_replace(says.substr(8, says.size() - 9), std::regex("\\\\"), "\\\\");
    EXPECT_TRUE(has(r.out, "\"warnings\": [\n    \"" + said + "\"\n  ]")) << r.out;
  }
  ScratchDir dir;
  dir.write("A.SC1", sample::airport_static());
  dir.write("B.SC1", sample::airport_static());
  ASSERT_EQ(dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "A.SC1", "B.SC1"}).exit_code, 0);
  auto kept = dir.run_program(SCNFIT_PATH, {"--angle=30", "--apply", "--no-clobber", "A.SC1", "B.SC1"});
  EXPECT_EQ(kept.exit_code, 0);
  EXPECT_EQ(kept.err, "scnfit: 2 outputs exist, kept (--no-clobber): A@.SC1 and B@.SC1\n");
}

// Static files whose headers give other centers than the first's, about
// which every file turns, get a note of --center=each; a center asked for
// gets none.
TEST(ScnfitHabits, FilesOfOtherHeaderCentersGetANoteOfCenterEach) {
  ScratchDir dir;
  dir.write("A.SC1", sample::airport_static());
  dir.write("B.SC1", build::static_file(build::center(21010, 15000), {}));
  dir.write("C.SC1", sample::airport_static());
  const std::string note =
      "scnfit: 1 of the 3 static files has a header center other than A.SC1's, which every file turns about "
      "(B.SC1): --center=each turns each about its own\n";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--angle=30", "A.SC1", "B.SC1", "C.SC1"}, note},
      {{"--json", "--runway=13:156.562", "A.SC1", "B.SC1", "C.SC1"}, note},
      {{"--angle=30", "--apply", "--center=each", "A.SC1", "B.SC1", "C.SC1"}, ""},
      {{"--angle=30", "--center=15000,21000", "A.SC1", "B.SC1", "C.SC1"}, ""},
      {{"--angle=30", "A.SC1", "C.SC1"}, ""},
      {{"--angle=30", "A.SC1", "SHORT.SC1", "C.SC1"},
       "scnfit: SHORT.SC1: too short for a scenery file (2 bytes)\n"},
  };
  dir.write("SHORT.SC1", build::raw({0x01, 0x02}));
  for (const auto& c : cases) {
    auto r = dir.run_program(SCNFIT_PATH, c.args);
    EXPECT_EQ(r.exit_code, c.args[2] == "SHORT.SC1" ? 6 : 0) << c.args[0] << r.err;
    EXPECT_EQ(r.err, c.err) << c.args[0];
  }
}

// An origin typed East first puts the positions wanted in degrees a shift
// away from the stored ones: the origin the other way round is offered, as
// a point typed North first is; the right origin gets no word of it.
TEST(ScnfitHabits, AnOriginTypedEastFirstIsOfferedTheOtherWay) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    const char* origin;
    const char* offer;
  } origins[] = {
      {"--origin=47.4502,-122.3088:21000,15000",
       "(typed East first? --origin=47.4502,-122.3088:15000,21000 "},
      {"--origin=47.4502,-122.3088:E15000,N21000",
       "(typed East first? --origin=47.4502,-122.3088:N15000,E21000 "},
      {"--origin=47.4502,-122.3088:15000,21000", nullptr},
  };
  // The runway by its ends and a point in degrees; one point in degrees
  // beside one in FS units.
  const std::vector<std::string> readings[] = {
      kReadingsInDegrees,
      {kReadingsInDegrees[1], "--point=21001,15001.25:21001.49,15000.58"},
  };
  for (const auto& o : origins) {
    for (const auto& given : readings) {
      for (const char* center : {"--center=header", "--center=15010.5,20990", "--center=fit"}) {
        auto r = dir.run_program(SCNFIT_PATH, with(with({center, o.origin}, given), {"AIRPORT.SC1"}));
        if (o.offer == nullptr) {
          // About a center other than the header's, one point and the
          // runway ask for turns too far apart: refused, with no offer.
          if (std::string(center) != "--center=15010.5,20990" || given[0] != kReadingsInDegrees[0]) {
            EXPECT_EQ(r.exit_code, 0) << center << "\n" << r.err;
          }
          EXPECT_FALSE(has(r.err, "typed East first")) << center << "\n" << r.err;
        } else {
          EXPECT_GE(r.exit_code, 10) << center << "\n" << r.err;
          EXPECT_TRUE(has(r.err, o.offer)) << center << given[0] << "\n" << r.err;
        }
      }
    }
  }
}

}  // namespace
