#include "run/command_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "run/program.h"
#include "support/core_run.h"

namespace scnturn {
namespace {

using testing_support::CoreRun;

const char kUsage[] =
    "\n\nSCNTURN version: BETA  0.06  10/25/92     by the SCNTURN contributors\n\n"
    "Rotate scenery within ASD static and dynamic scenery files.\n"
    "USAGE:  C:>SCNTURN fname.SC1 [degrees] {switches}\n\n"
    "    [degrees]   =  -359.0 to 359.0\n"
    "    {switches}  =  /Nx.x   Override rotation point NORTH\n"
    "                   /Ex.x   Override rotation point EAST\n"
    "                   /Rx.x   Set radius of included objects area in FS units\n"
    "                   /X...   Exclude objects of following types\n"
    "                           N = Navaids    P = Polygons    B = Buildings\n"
    "                           V = Rivers     D = Roads       M = Mountains\n"
    "                           L = Lines      R = Runways     G = Timing Gates\n"
    "                   /D      Rotate related Dynamic Scenery around same center\n"
    "                   /?      Print this info\n"
    "                   /T      Enable diagnostic listing\n\n"
    "For Example, to rotate all objects except Runways, Rivers, and\n"
    "Roads 45.2 degrees counterclockwise around the center of the\n"
    "scenery file 'file.sc1', with trace enabled: \n\n"
    "        C:>SCNTURN  file.sc1 -45.2 /XRVD /T\n";

TEST(Usage, PrintedWhenAskedOrWhenArgumentsAreMissing) {
  const std::vector<std::vector<std::string>> lines = {
      {}, {"file.sc1"}, {"/T"}, {"file.sc1", "30", "/?"}, {"file.sc1/?", "30"}};
  for (const auto& args : lines) {
    CoreRun run;
    EXPECT_EQ(run.prepare(args), kExitDone);
    EXPECT_EQ(run.take_text(), kUsage) << ::testing::PrintToString(args);
  }
}

TEST(DecimalValue, ReadsTheLongestNumberPrefix) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* text;
    double value;
  } cases[] = {{"12", 12},        {"12abc", 12},  {" \t\n-45.2", -45.2},
               {"+.5", 0.5},      {"5.", 5},      {".", 0},
               {"-", 0},          {"abc", 0},     {"", 0},
               {"12E5", 1.2e6},   {"1e", 1},      {"1e+", 1},
               {"2.5e-1x", 0.25}, {"inf", 0},     {"nan", 0},
               {"0x10", 0},       {"1e999", inf}, {"-1e999", -inf},
               {"1.5/T", 1.5},    {"0X1E", 0},    {"-0x1E", 0},
               {"0x1p4", 0}};
  for (const auto& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
  EXPECT_TRUE(std::signbit(decimal_value("-0")));
}

struct Switches {
  RunSettings s;
  RotationSetup r;
  explicit Switches(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"scnturn"};
    for (const auto& a : args) argv.push_back(a.c_str());
    parse_switches(s, r, static_cast<int>(argv.size()), argv.data());
  }
  std::string excluded() const {
    std::string types;
    for (int t = 0; t < 32; ++t)
      if (s.excluded[t]) types += std::to_string(t) + " ";
    return types;
  }
};

TEST(Switches, FoundAnywhereAndReadAgainAfterTheSlash) {
  EXPECT_TRUE(Switches({"/t"}).s.trace);
  EXPECT_EQ(Switches({"/xrv"}).excluded(), "12 18 ");

  Switches glued({"/XRVD/T"});
  EXPECT_EQ(glued.excluded(), "12 14 18 ");
  EXPECT_TRUE(glued.s.trace);

  Switches with_north({"/XRV/N5"});
  EXPECT_EQ(with_north.excluded(), "8 12 18 ");  // the N of /N5 is an exclusion letter too
  EXPECT_EQ(with_north.s.north_value, 5);

  EXPECT_EQ(Switches({"/X", "RV"}).excluded(), "");  // /X reads only its own argument
  EXPECT_TRUE(Switches({"//T"}).s.trace);
  EXPECT_TRUE(Switches({"SCENES/DAY.SC1"}).s.related_dynamic);
  EXPECT_TRUE(Switches({"file.sc1", "/T"}).s.trace);

  Switches both({"/N12/E5"});
  EXPECT_EQ(both.s.north_value, 12);
  EXPECT_TRUE(both.s.east_given);
  EXPECT_EQ(both.s.east_value, 5);

  Switches exponent({"/N12E5"});
  EXPECT_EQ(exponent.s.north_value, 1200000);
  EXPECT_FALSE(exponent.s.east_given);

  EXPECT_EQ(Switches({"/N5", "/N7"}).s.north_value, 7);
  EXPECT_EQ(Switches({"/N12abc"}).s.north_value, 12);

  Switches nothing({"/Q", "/5", "/", "x/"});
  EXPECT_FALSE(nothing.s.trace || nothing.s.show_usage || nothing.s.related_dynamic ||
               nothing.s.north_given || nothing.s.east_given || nothing.r.radius_limited);
  EXPECT_EQ(nothing.excluded(), "");
  EXPECT_EQ(Switches({"/XNPVDLRMGB"}).excluded(), "8 10 12 14 16 18 20 22 24 ");
}

TEST(Switches, EachExclusionLetterSetsExactlyItsOwnType) {
  const struct {
    char letter;
    const char* type;
  } cases[] = {{'N', "8 "},  {'P', "10 "}, {'V', "12 "}, {'D', "14 "}, {'L', "16 "},
               {'R', "18 "}, {'M', "20 "}, {'G', "22 "}, {'B', "24 "}};
  for (const auto& c : cases) {
    for (char letter : {c.letter, static_cast<char>(c.letter - 'A' + 'a')}) {
      EXPECT_EQ(Switches({std::string("/X") + letter}).excluded(), c.type) << letter;
    }
  }
  // Letters that name no type, and a later /X in the same argument, whose
  // letters the first one has read already.
  EXPECT_EQ(Switches({"/XAQZ09"}).excluded(), "");
  EXPECT_EQ(Switches({"/XR/XV/XQ"}).excluded(), "12 18 ");
  EXPECT_EQ(Switches({"/XQ/XV"}).excluded(), "12 ");
}

TEST(Switches, RadiusInFsUnitsWithMilesInDoublePrecision) {
  Switches r({"/R2.5"});
  EXPECT_TRUE(r.r.radius_limited);
  EXPECT_EQ(r.r.radius, 163840);
  EXPECT_EQ(r.r.radius_sq, 26843545600.0);
  EXPECT_EQ(r.r.radius_miles, 0.3976767676767677);
  Switches negative({"/R-2.5"});
  EXPECT_EQ(negative.r.radius, -163840);
  EXPECT_EQ(negative.r.radius_sq, 26843545600.0);
  Switches bare({"/R"});
  EXPECT_TRUE(bare.r.radius_limited);
  EXPECT_EQ(bare.r.radius, 0);
}

TEST(OutputName, SplitsTheWholeArgumentAtItsFirstDot) {
  const struct {
    const char *input, *stem, *extension, *output;
    bool stem_cut, extension_cut;
  } cases[] = {
      {"file.sc1", "file", "sc1", "file@.sc1", false, false},
      {"ABCDEFGHIJ.SC1", "ABCDEFG", "SC1", "ABCDEFG@.SC1", true, false},
      {"ABCDEFG.SC1", "ABCDEFG", "SC1", "ABCDEFG@.SC1", false, false},
      {"SCENE", "SCENE", "", "SCENE@.", false, false},
      {"SCENERYX", "SCENERY", "", "SCENERY@.", true, false},
      {"A.B.C", "A", "B.C", "A@.B.C", false, false},
      {"TOWN.SCNX", "TOWN", "SCN", "TOWN@.SCN", false, true},
      {"C:\\SCENERY\\FILE.SC1", "C:\\SCEN", "SC1", "C:\\SCEN@.SC1", true, false},
      {".\\FILE.SC1", "", "\\FI", "@.\\FI", false, true},
      {"..\\FILE.SC1", "", ".\\F", "@..\\F", false, true},
      {"C:\\SIM5.0\\X.SC1", "C:\\SIM5", "0\\X", "C:\\SIM5@.0\\X", false, true},
  };
  for (const auto& c : cases) {
    RunSettings s;
    FixedText<kNameLimit> output;
    make_output_name(s, output, c.input);
    EXPECT_STREQ(output.c_str(), c.output) << c.input;
    EXPECT_STREQ(s.stem.c_str(), c.stem) << c.input;
    EXPECT_STREQ(s.extension.c_str(), c.extension) << c.input;
    EXPECT_EQ(s.stem_cut, c.stem_cut) << c.input;
    EXPECT_EQ(s.extension_cut, c.extension_cut) << c.input;
  }
}

TEST(PrepareRun, AngleRadiansSineAndCosine) {
  struct Case {
    const char* text;
    double degrees, radians;
  };
  for (const Case& c : {Case{"abc", 0.0, -0.0}, Case{"90", 90.0, -1.57079632675},
                        Case{"-45.2", -45.2, 0.788888821878889}, Case{"-359", -359.0, 6.2657320144805562}}) {
    CoreRun run;
    ASSERT_EQ(run.prepare({"file.sc1", c.text}), kContinue);
    const RotationSetup& r = run.ctx().rotation;
    EXPECT_EQ(r.degrees, c.degrees) << c.text;
    EXPECT_DOUBLE_EQ(r.radians, c.radians) << c.text;
    EXPECT_EQ(std::signbit(r.radians), std::signbit(c.radians)) << c.text;
  }
  CoreRun run;
  run.prepare({"file.sc1", "-359"});
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", run.ctx().rotation.radians);
  EXPECT_STREQ(text, "6.2657320144805562");

  CoreRun abc;
  abc.prepare({"file.sc1", "abc"});
  EXPECT_TRUE(std::signbit(abc.ctx().rotation.sin_a));
  EXPECT_EQ(abc.ctx().rotation.cos_a, 1.0);

  CoreRun right;
  right.prepare({"file.sc1", "90"});
  EXPECT_EQ(right.ctx().rotation.sin_a, -1.0);
  EXPECT_NEAR(right.ctx().rotation.cos_a, 4.49e-11, 0.01e-11);

  CoreRun left;
  left.prepare({"file.sc1", "-45.2"});
  char sc[40];
  std::snprintf(sc, sizeof sc, "%.5f %.5f %.4f", left.ctx().rotation.sin_a, left.ctx().rotation.cos_a,
                left.ctx().rotation.radians);
  EXPECT_STREQ(sc, "0.70957 0.70463 0.7889");
}

TEST(PrepareRun, RefusesWhatCannotBeRunFaithfully) {
  const std::string long_name(80, 'a');
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{long_name, "30"}, "Argument too long: "},
      {{"file.sc1", long_name}, "Argument too long: "},
      {{"file.sc1", "30", "/N1e999"}, "Switch value out of range: /N\n"},
      {{"file.sc1", "30", "/E-1e999", "/N1e999"}, "Switch value out of range: /N\n"},
      {{"file.sc1", "30", "/E1e999"}, "Switch value out of range: /E\n"},
      {{"file.sc1", "30", "/R1e305"}, "Switch value out of range: /R\n"},  // x 65536 overflows
      {{"file.sc1", "1e999", "/R1e999"}, "Switch value out of range: /R\n"},
      {{"file.sc1", "1e999"}, "Angle out of range: 1e999\n"},
      {{"ABCDEFG@.SC1", "30"}, "Output file would overwrite the input: ABCDEFG@.SC1\n"},
  };
  for (const auto& c : cases) {
    CoreRun run;
    EXPECT_EQ(run.prepare(c.args), kExitRefused) << c.message;
    std::string text = run.take_text();
    EXPECT_EQ(text.substr(0, std::strlen(c.message)), c.message);
  }
  CoreRun exact;  // 79 characters still fit
  EXPECT_EQ(exact.prepare({std::string(79, 'a'), "30"}), kContinue);
  CoreRun later_value;  // a later switch replaces a value out of range
  EXPECT_EQ(later_value.prepare({"file.sc1", "30", "/N1e999", "/N5"}), kContinue);
}

}  // namespace
}  // namespace scnturn
