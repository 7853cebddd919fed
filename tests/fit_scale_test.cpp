// scnfit on readings off a map at another scale: warned of where the
// readings show it, refused beyond --max-scale-change with the report, and
// the word "scale" in no other warning.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <sstream>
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

// Four of the sample's stored positions read off a map at `scale` about its
// corner 100 FS units South-West of the scene, the scene turned 30 degrees
// about the header's center; each reading off by a few thousandths.
std::vector<std::string> map_readings(double scale) {
  const double pi = 3.141592653589793, t = 30 * pi / 180, off[] = {0.003, -0.002, 0.001, -0.003};
  const struct {
    double e, n;
  } stored[] = {{20996.75, 15000.5}, {21001, 15001.25}, {21000.25, 15001.5}, {21001, 15000}};
  std::vector<std::string> points;
  for (int i = 0; i < 4; ++i) {
    double ue = stored[i].e - 21000, un = stored[i].n - 15000;
    double e = 21000 + ue * std::cos(t) + un * std::sin(t), n = 15000 - ue * std::sin(t) + un * std::cos(t);
    e = 20900 + scale * (e - 20900) + off[i];
    n = 14900 + scale * (n - 14900) - off[3 - i];
    char text[120];
    std::snprintf(text, sizeof text, "--point=%g,%g:%.6f,%.6f", stored[i].e, stored[i].n, e, n);
    points.emplace_back(text);
  }
  return points;
}

using Sample = testing_support::SampleFolder;

// A map at 1.01: warned of, and the fit stands within the default 2 %;
// beyond --max-scale-change=0.5 it is refused with 10, the report printed
// with the change as its reason, nothing written.
TEST(ScnfitScale, AChangeOfScaleIsWarnedOfAndRefusedBeyondTheChangeTaken) {
  Sample s;
  std::vector<std::string> args = map_readings(1.01);
  args.insert(args.begin(), "--apply");
  auto warned = s.fit(args);
  EXPECT_EQ(warned.exit_code, 0) << warned.err;
  const std::string says = "scnfit: the readings show a change of scale of +1.0 % \xC2\xB1 0.0";
  EXPECT_TRUE(has(warned.err, says)) << warned.err;
  EXPECT_TRUE(s.dir.exists("AIRPORT@.SC1"));
  EXPECT_TRUE(has(warned.out, "; scale 1.009")) << warned.out;
  args.insert(args.begin(), "--json");
  auto json = s.fit(args);
  EXPECT_EQ(json_problem(json.out), "") << json.out;
  EXPECT_NEAR(std::stod(field(json.out, "scale")), 1.01, 0.001) << json.out;
  const double se = std::stod(field(json.out, "scale_se"));
  EXPECT_GT(se, 0) << json.out;
  EXPECT_LT(se, 0.001) << json.out;
  EXPECT_TRUE(
      has(json.out, "\"warnings\": [\n    \"the readings show a change of scale of +1.0 % \xC2\xB1 0.0"))
      << json.out;
  std::remove((s.dir.path() + "/AIRPORT@.SC1").c_str());
  args.insert(args.begin(), "--max-scale-change=0.5");
  args.erase(args.begin() + 1);  // the text report
  auto refused = s.fit(args);
  EXPECT_EQ(refused.exit_code, 10) << refused.err;
  EXPECT_TRUE(has(refused.err, says)) << refused.err;
  EXPECT_TRUE(has(refused.out,
                  "\nNo turn: the wanted positions lie 1.0% farther apart than the stored ones: no turn "
                  "changes distances (exit 10)\n"))
      << refused.out;
  EXPECT_TRUE(has(refused.out, "\nBest angle: ")) << refused.out;
  EXPECT_FALSE(s.dir.exists("AIRPORT@.SC1"));
  // The same readings at the map's own scale: no word of scale.
  auto plain = s.fit(map_readings(1));
  EXPECT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_FALSE(has(plain.err, "scale")) << plain.err;
}

// --max-scale-change takes a share in percent, 0 or more, as the other
// limits are read; any other value is refused with 4, naming it.
TEST(ScnfitScale, TheChangeTakenIsAPercentage) {
  Sample s;
  for (const char* value : {"x", "-1", "1e400", "", "2%"}) {
    auto r = s.fit({std::string("--max-scale-change=") + value, "--point=21001,15000:21000.5,15000.866"});
    EXPECT_EQ(r.exit_code, 4) << value;
    EXPECT_TRUE(has(r.err, std::string("scnfit: --max-scale-change=") + value +
                               ": give the largest change a fit takes, in percent, as in "
                               "--max-scale-change=2"))
        << r.err;
  }
  // These readings show 0.975 % (the map's 1 % less what the readings'
  // own errors make of it): taken up to 0.98 %, refused from 0.97.
  std::vector<std::string> args = map_readings(1.01);
  args.insert(args.begin(), "--max-scale-change=0");
  EXPECT_EQ(s.fit(args).exit_code, 10) << "a change shown, and none taken";
  args[0] = "--max-scale-change=0.97";
  EXPECT_EQ(s.fit(args).exit_code, 10);
  args[0] = "--max-scale-change=0.98";
  EXPECT_EQ(s.fit(args).exit_code, 0);
  // By default 2 %: 2.005 % is refused, 1.945 % taken.
  EXPECT_EQ(s.fit(map_readings(1.0203)).exit_code, 10);
  EXPECT_EQ(s.fit(map_readings(1.0197)).exit_code, 0);
  auto help = s.dir.run_program(SCNFIT_PATH, {"--help"});
  EXPECT_TRUE(has(help.out,
                  "\n  --max-scale-change=PERCENT\n"
                  "                           end with 10 where the readings show a change of scale of more\n"
                  "                           (default 2)\n"))
      << help.out;
}

// Every warning and refusal of the fit but the change of scale's keeps off
// the word: a run's refusals of each kind, and its notes, said.
TEST(ScnfitScale, NoOtherWarningSaysScale) {
  Sample s;
  const std::vector<std::vector<std::string>> runs{
      {"--point=21001,15001:21002,15002", "--point=20997,15000:20994,15000"},        // twice the distances
      {"--point=21001,15001:21000.5,15000.5", "--point=20997,15000:20998.5,15000"},  // half
      {"--point=20996.75,15000.5:30997.44,15002.06", "--point=21001,15001.25:21001.49,15000.58",
       "--point=21000.25,15001.5:21000.15,15002.14"},  // a wrong digit
      {"--origin=47.4502,-122.3088:21000,15000", "--point=20996.75,15000.5:@47.4549389,-122.3175056"},
      {"--center=fit", "--point=21001,15001:21002,15001", "--point=20997,15000:20998,15000"},  // a shift
      {"--point=20000,15000:20001,15000", "--runway=13:156.562"},
      {"--point=21000,15000:21000,15000", "--point=21001,15001:21002,15002"},
      {"--runway=13:156.562", "--max-heading-error=0.0001"},
      {"--center=fit", "--point=21001,15001:21002,15002"},
  };
  for (const std::vector<std::string>& run : runs) {
    auto r = s.fit(run);
    std::istringstream lines(r.err);
    for (std::string line; std::getline(lines, line);) {
      if (has(line, "scale")) {
        EXPECT_EQ(line.rfind("scnfit: the readings show a change of scale of ", 0), 0u) << line;
      }
    }
    EXPECT_NE(r.exit_code, 0) << ::testing::PrintToString(run);
  }
}

}  // namespace
