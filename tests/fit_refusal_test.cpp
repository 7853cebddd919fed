// scnfit reports no wrong answer as success: a number the fit's arithmetic
// cannot carry is refused, a report is valid JSON whatever its figures, and a
// fit that no reading of a chart can give (East and North swapped, a wrong
// digit) is refused with its report, nothing written, whatever the center.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/json_check.h"
#include "support/program_runner.h"
#include "support/sample_folder.h"

namespace {

using testing_support::json_problem;

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": (\"[^\"]*\"|[-+0-9.e]+|null)"))) return "";
  std::string v = m[1];
  return v[0] == '"' ? v.substr(1, v.size() - 2) : v;
}

using Sample = testing_support::SampleFolder;

// Each number option beyond what the fit's arithmetic carries is refused
// with 4, naming the option and its value; at the edges of the ranges the
// number is taken. (A sigma of 1e-155 once made the weight infinite and the
// angle NaN, printed, written and ended with 0.)
TEST(ScnfitRefusal, ANumberTheArithmeticCannotCarryIsRefusedAndNamed) {
  Sample s;
  const std::string origin = "--origin=47.4502,-122.3088:15000,21000";
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"--point=21001,15000:21000.5,15000.866:1e-155"},
       "--point=21001,15000:21000.5,15000.866:1e-155: the sigma after the wanted position is a number of FS "
       "units from 1e-12 to 1e12"},
      {{"--point=21001,15000:21000.5,15000.866:9e-13"},
       "--point=21001,15000:21000.5,15000.866:9e-13: the sigma"},
      {{"--point=21001,15000:21000.5,15000.866:1.1e12"},
       "--point=21001,15000:21000.5,15000.866:1.1e12: the sigma"},
      {{"--runway=13:156.562:1e-155"},
       "--runway=13:156.562:1e-155: the sigma after the heading is a number of degrees from 1e-12 to 1e12"},
      {{origin, "--runway=13:@47.462578,-122.316713,47.437821,-122.300890:1e-155"},
       "--runway=13:@47.462578,-122.316713,47.437821,-122.300890:1e-155: the sigma after the ends is a "
       "number "
       "of degrees from 1e-12 to 1e12"},
      {{"--angle=1e400"}, "--angle=1e400: give the angle in degrees"},
      {{"--angle=-1e400"}, "--angle=-1e400: give the angle in degrees"},
      {{"--point=1e400,15000:21000.5,15000.866"}, "--point=1e400,15000:21000.5,15000.866: give East,North"},
      {{"--point=21001,15000:1000000.5,15000"},
       "--point=21001,15000:1000000.5,15000: a position lies from -1000000 to 1000000 FS units"},
      {{"--point=21001,-1000001:21001,15000"}, "--point=21001,-1000001:21001,15000: a position lies from"},
      {{"--origin=47.4502,-122.3088:15000,-1000001", "--point=21001,15000:@47.45,-122.31"},
       "--origin=47.4502,-122.3088:15000,-1000001: a position lies from -1000000 to 1000000 FS units"},
      {{"--angle=3", "--center=1e400,21000"}, "--center=1e400,21000: give North,East in FS units"},
      {{"--point=21001,15000:21000.5,15000.866", "--max-error=1e400"},
       "--max-error=1e400: give how far a constraint may be off"},
      {{"--angle=3", "--radius=1e305"}, "--radius=1e305: give the radius in FS units"},  // x 65536 overflows
      {{"--angle=3", "--radius=-1"}, "--radius=-1: give the radius in FS units"},
      {{"--angle=3", "--radius=x"}, "--radius=x: give the radius in FS units"},
  };
  for (const auto& c : refused) {
    auto r = s.fit(c.args);
    std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, 4) << what << "\n" << r.err;
    EXPECT_TRUE(has(r.err, std::string("scnfit: ") + c.says)) << r.err;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_FALSE(s.dir.exists("AIRPORT@.SC1"));
  }
  // The same of a constraints file's row, which is read as the option is.
  const std::string csv =
      "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use\n"
      "point,,21001,15000,21000.5,15000.866,,1e-155,1\n";
  s.dir.write("tiny.csv", build::Bytes(csv.begin(), csv.end()));
  auto file = s.fit({"--constraints=tiny.csv"});
  EXPECT_EQ(file.exit_code, 4) << file.err;
  EXPECT_TRUE(has(file.err, "1e-155")) << file.err;
  // The edges are taken: the sigmas fit, the far positions are read and
  // then refused for what they ask (a shift), and a huge angle is an angle.
  for (const char* sigma : {"1e-12", "1e12"}) {
    auto r = s.fit({std::string("--point=21001,15000:21000.5,15000.866:") + sigma});
    EXPECT_EQ(r.exit_code, 0) << sigma << "\n" << r.err;
  }
  auto far = s.fit({"--point=21001,15000:1000000,-1000000"});
  EXPECT_EQ(far.exit_code, 11) << far.err;
  auto huge = s.fit({"--angle=1e300", "--json"});
  EXPECT_EQ(huge.exit_code, 0) << huge.err;
  EXPECT_EQ(field(huge.out, "angle"), "1e+300");
  EXPECT_EQ(json_problem(huge.out), "") << huge.out;
}

// Every report in JSON is valid JSON, whatever the run: a fit, each kind of
// refusal, a given angle.
TEST(ScnfitRefusal, EveryJsonReportIsValidJson) {
  Sample s;
  const std::vector<std::vector<std::string>> runs{
      {"--runway=13:156.562", "--point=20996.75,15000.5:20997.44,15002.06"},
      {"--center=fit", "--point=20996.75,15000.5:20997.44,15002.06",
       "--point=21001,15001.25:21001.49,15000.58"},
      {"--angle=30"},
      {"--angle=-0.000001"},
      {},  // nothing to fit
      {"--runway=22:10"},
      {"--point=21001,15001:21002,15002", "--point=20997,15000:20994,15000"},  // a change of scale
      {"--point=20996.75,15000.5:30997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58"},
      {"--origin=47.4502,-122.3088:21000,15000", "--point=20996.75,15000.5:@47.4549389,-122.3175056"},
      {"--runway=13:156.562", "--max-heading-error=0.0001"},
  };
  for (std::vector<std::string> args : runs) {
    args.insert(args.begin(), "--json");
    auto r = s.fit(args);
    std::string what = ::testing::PrintToString(args);
    EXPECT_NE(r.out, "") << what;
    EXPECT_EQ(json_problem(r.out), "") << what << "\n" << r.out;
    EXPECT_FALSE(std::regex_search(r.out, std::regex("[:\\[,] *-?(nan|inf)", std::regex::icase)))
        << what << "\n"
        << r.out;
    EXPECT_EQ(field(r.out, "status"), std::to_string(r.exit_code)) << what;
  }
}

// The README's chart readings of the sample with East and North swapped in
// --origin: the wanted positions lie 8485 FS units (2,172 km) off, which a
// turn about the header's or a given center cannot give and a turn with
// the center free gives only about a center far beyond the points. Refused
// with 11 and the report, nothing written, whatever the center; the same
// readings through the right origin fit.
TEST(ScnfitRefusal, AnOriginWithEastAndNorthSwappedIsRefusedWhateverTheCenter) {
  Sample s;
  const std::vector<std::string> readings{"--runway=13:@47.462578,-122.316713,47.437821,-122.300890",
                                          "--point=20996.75,15000.5:@47.4549389,-122.3175056"};
  const struct {
    const char* center;
    const char* says;
  } centers[] = {
      {"--center=header", "the wanted positions lie up to 8485.28"},
      {"--center=15000,21000", "the wanted positions lie up to 8485.28"},
      {"--center=15010.5,20990", "the wanted positions lie up to 84"},
      {"--center=fit", "the wanted positions lie 8485.5"},
  };
  for (const auto& c : centers) {
    std::vector<std::string> args{c.center, "--apply", "--origin=47.4502,-122.3088:21000,15000"};
    args.insert(args.end(), readings.begin(), readings.end());
    auto text = s.fit(args);
    EXPECT_EQ(text.exit_code, 11) << c.center << "\n" << text.err;
    EXPECT_TRUE(has(text.err, c.says)) << text.err;
    EXPECT_TRUE(has(text.out, "\nNo turn: " + std::string(c.says))) << text.out;
    EXPECT_TRUE(has(text.out, "(a wrong --")) << text.out;
    EXPECT_TRUE(has(text.out, "\nBest angle: ")) << text.out;
    EXPECT_TRUE(has(text.out, ", now E ")) << "where the best turn lands each: " << text.out;
    EXPECT_FALSE(has(text.out, "scnturn ")) << "no command to paste: " << text.out;
    EXPECT_FALSE(s.dir.exists("AIRPORT@.SC1")) << c.center;
    args.insert(args.begin(), "--json");
    auto json = s.fit(args);
    EXPECT_EQ(json.exit_code, 11);
    EXPECT_EQ(field(json.out, "status"), "11");
    EXPECT_EQ(field(json.out, "angle_text"), "null");
    EXPECT_TRUE(has(json.out, "\"written\": false")) << json.out;
    EXPECT_EQ(json_problem(json.out), "") << json.out;
    EXPECT_FALSE(s.dir.exists("AIRPORT@.SC1")) << c.center;
  }
  std::vector<std::string> right{"--apply", "--origin=47.4502,-122.3088:15000,21000"};
  right.insert(right.end(), readings.begin(), readings.end());
  auto fitted = s.fit(right);
  EXPECT_EQ(fitted.exit_code, 0) << fitted.err;
  EXPECT_TRUE(s.dir.exists("AIRPORT@.SC1"));
}

// One reading with a wrong digit (30997.44 for 20997.44) beside good ones:
// no turn and no shift carries it, whatever the center: refused with 10,
// naming it, nothing written.
TEST(ScnfitRefusal, AWrongDigitIsRefusedWhateverTheCenter) {
  Sample s;
  for (const char* center : {"--center=header", "--center=15000,21000", "--center=fit"}) {
    auto r =
        s.fit({center, "--apply", "--runway=13:156.562", "--point=20996.75,15000.5:30997.44,15002.06",
               "--point=21001,15001.25:21001.49,15000.58", "--point=21000.25,15001.5:21000.15,15002.14"});
    EXPECT_EQ(r.exit_code, 10) << center << "\n" << r.err;
    EXPECT_TRUE(has(r.out, "\nNo turn: --point=20996.75,15000.5:30997.44,15002.06 lies ")) << r.out;
    EXPECT_TRUE(has(r.out, "farther than any reading is off (40 FS units): the readings cannot be fitted"))
        << r.out;
    EXPECT_TRUE(has(r.out, "\n--point 1 looks wrong: ")) << "and it is named: " << r.out;
    EXPECT_TRUE(has(r.out, "\nBest angle: ")) << r.out;
    EXPECT_TRUE(has(r.out, ", now E ")) << "where the best turn lands each: " << r.out;
    EXPECT_FALSE(s.dir.exists("AIRPORT@.SC1")) << center;
  }
}

// Each reading weighs 1/sigma^2: three points of the sample wanted at turns
// of 30, 31 and 33 degrees with sigmas 0.5, 2 and 4 give the angle that
// minimises the weighed squares of the residuals (weighed 1/sigma, the
// angle would be a degree away).
TEST(ScnfitRefusal, EachReadingWeighsOneOverItsSigmaSquared) {
  Sample s;
  const double center_e = 21000, center_n = 15000, pi = 3.141592653589793;
  const struct {
    double e, n, degrees, sigma;
  } points[] = {{21001, 15000, 30, 0.5}, {21001, 15001.25, 31, 2}, {20996.75, 15000.5, 33, 4}};
  std::vector<std::string> args{"--json"};
  double dot = 0, cross = 0;
  for (const auto& p : points) {
    double ue = p.e - center_e, un = p.n - center_n, t = p.degrees * pi / 180;
    char text[120];
    std::snprintf(text, sizeof text, "%.6f,%.6f", center_e + ue * std::cos(t) + un * std::sin(t),
                  center_n - ue * std::sin(t) + un * std::cos(t));
    double ve = std::strtod(text, nullptr) - center_e,
           vn = std::strtod(std::strchr(text, ',') + 1, nullptr) - center_n;
    double w = 1 / (p.sigma * p.sigma);
    dot += w * (ue * ve + un * vn);
    cross += w * (un * ve - ue * vn);
    char option[200];
    std::snprintf(option, sizeof option, "--point=%g,%g:%s:%g", p.e, p.n, text, p.sigma);
    args.emplace_back(option);
  }
  auto r = s.fit(args);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NEAR(std::stod(field(r.out, "angle")), std::atan2(cross, dot) * 180 / pi, 1e-9) << r.out;
}

// The messages of a refusal and of a limit, at their edges.
TEST(ScnfitRefusal, ARefusalSaysItsOwnReason) {
  Sample s;
  // A map read at half the scale: nearer, by 50%.
  auto half = s.fit({"--point=21001,15001:21000.5,15000.5", "--point=20997,15000:20998.5,15000"});
  EXPECT_EQ(half.exit_code, 10);
  EXPECT_TRUE(has(half.out,
                  "\nNo turn: the wanted positions lie 50.0% nearer apart than the stored ones: no "
                  "turn changes distances (exit 10)\n"))
      << half.out;
  // The reason is the refusal's, never a warning said before it.
  auto warned = s.fit({"--json", "--point=21000,15000:21000,15000", "--point=21001,15001:21002,15002",
                       "--point=20997,15000:20994,15000"});
  EXPECT_EQ(warned.exit_code, 10);
  EXPECT_TRUE(has(warned.out, "it lies on the center of rotation")) << "the warning is kept: " << warned.out;
  EXPECT_EQ(field(warned.out, "refusal"),
            "the wanted positions lie 100.0% farther apart than the stored ones: no turn changes distances");
  // A point that lands exactly where it is wanted is within --max-error=0.
  auto exact = s.fit({"--angle=90", "--point=21001,15000:21000,14999", "--max-error=0"});
  EXPECT_EQ(exact.exit_code, 0) << exact.err;
  EXPECT_TRUE(has(exact.out, "off by 0.00000 FS units")) << exact.out;
  auto over = s.fit({"--angle=90", "--point=21001,15000:21000,14998.99", "--max-error=0"});
  EXPECT_EQ(over.exit_code, 12) << over.err;
}

}  // namespace
