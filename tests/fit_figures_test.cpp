// scnfit's figures as one adjustment, end to end: a row left out counts in
// nothing, a constraint that looks wrong is named as the author gave it,
// the tests' warnings, and a refused fit with no center says so.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "support/program_runner.h"
#include "support/sample_folder.h"

namespace {

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m,
                         std::regex("\"" + name + "\": (\\[[^\\]]*\\]|\\{[^}]*\\}|[-+0-9.e]+|null)")))
    return "";
  return m[1];
}

// The sample's stored positions, and where a turn of 30 degrees about its
// header center puts each (to five decimals), `off` FS units east for the
// one misread.
const double kStored[][2] = {{20996.75, 15000.5}, {21001, 15001.25},   {20997.5, 14997},
                             {20999, 15002},      {21000.25, 15001.5}, {20999.5, 14996.875}};

std::string wanted(size_t i, double off = 0) {
  const double t = 30 * 3.141592653589793 / 180, e = kStored[i][0] - 21000, n = kStored[i][1] - 15000;
  char text[120];
  std::snprintf(text, sizeof text, "%.10g,%.10g,%.5f,%.5f", kStored[i][0], kStored[i][1],
                21000 + e * std::cos(t) + n * std::sin(t) + off, 15000 - e * std::sin(t) + n * std::cos(t));
  return text;
}

using Sample = testing_support::SampleFolder;

// A row with use 0, however far off, is reported with its residual and
// counts in nothing: the fit, the RMS, the tests and --max-error are those
// without it. A misread row is named by its line in its file.
TEST(ScnfitFigures, ARowLeftOutCountsInNothingAndARowIsNamedByItsLine) {
  Sample s;
  std::string rows = "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use\n";
  for (size_t i = 0; i < 5; ++i) rows += "point,," + wanted(i, i == 3 ? 0.8 : 0) + ",,,1\n";
  s.write("misread.csv", rows);
  auto named = s.fit({"--constraints=misread.csv"});
  EXPECT_EQ(named.exit_code, 0) << named.err;
  EXPECT_TRUE(has(named.out, "\nrow 5 of misread.csv looks wrong: off by 0.8")) << named.out;
  rows = "kind,number,from_e,from_n,want_e,want_n,want_heading,sigma,use\n";
  for (size_t i = 0; i < 5; ++i) rows += "point,," + wanted(i) + ",,,1\n";
  s.write("good.csv", rows);
  rows += "point,," + wanted(5, 30) + ",,,0\n";
  s.write("left.csv", rows);
  auto good = s.fit({"--json", "--constraints=good.csv", "--max-error=0.01"});
  auto left = s.fit({"--json", "--constraints=left.csv", "--max-error=0.01"});
  ASSERT_EQ(good.exit_code, 0) << good.err;
  ASSERT_EQ(left.exit_code, 0) << left.err << left.out;
  for (const char* figure : {"angle", "rms", "sigma0", "variance_factor", "angle_se"})
    EXPECT_EQ(field(left.out, figure), field(good.out, figure)) << figure;
  EXPECT_TRUE(has(left.out,
                  "\"use\": false, \"outlier\": false, \"without\": null, \"std_residual\": null, "
                  "\"redundancy\": null"))
      << left.out;
  EXPECT_TRUE(has(left.out, "\"error\": 30.0")) << "its residual reported: " << left.out;
}

// Readings that disagree more than their given sigmas say are warned of,
// with the variance factor; two runways that disagree, alone, cannot tell
// which is wrong.
TEST(ScnfitFigures, TheTestsSayWhatTheReadingsCannotBear) {
  Sample s;
  std::vector<std::string> args{"--point-sigma=0.000001"};
  for (size_t i = 0; i < 4; ++i)
    args.push_back("--point=" + std::regex_replace(wanted(i), std::regex(",(?=[0-9.]+,[0-9.]+$)"), ":"));
  auto tight = s.fit(args);
  EXPECT_EQ(tight.exit_code, 0) << tight.err;
  EXPECT_TRUE(
      std::regex_search(tight.err, std::regex("scnfit: the readings disagree more than their sigmas say "
                                              "\\(factor [0-9]+\\.[0-9]\\)\n")))
      << tight.err;
  args[0] = "--point-sigma=0.001";
  EXPECT_FALSE(has(s.fit(args).err, "disagree")) << "within sigmas of 0.001 FS units";
  auto two = s.fit({"--center=15000,21000", "--runway=13:156.562:0.1", "--runway=03:74.188:0.1"});
  EXPECT_EQ(two.exit_code, 0) << two.err;
  EXPECT_TRUE(has(two.err, "scnfit: too few readings to tell which one is wrong\n")) << two.err;
  EXPECT_FALSE(has(two.out, "looks wrong")) << two.out;
}

// The sigmas not given are said as the fit took them: the points' shared
// one, the runways' only where a runway has none; a default that is no
// error is refused.
TEST(ScnfitFigures, TheSigmasNotGivenAreSaidAndTheirDefaultsRead) {
  Sample s;
  std::vector<std::string> points;
  for (size_t i = 0; i < 3; ++i)
    points.push_back("--point=" + std::regex_replace(wanted(i), std::regex(",(?=[0-9.]+,[0-9.]+$)"), ":"));
  auto alone = s.fit(points);
  ASSERT_EQ(alone.exit_code, 0) << alone.err;
  EXPECT_TRUE(std::regex_search(alone.out, std::regex("\nSigmas not given: the points' estimated from their "
                                                      "residuals, [0-9.]+ FS units\n")))
      << alone.out;
  points.emplace_back("--runway=13:156.562");
  EXPECT_TRUE(has(s.fit(points).out, "; the runways' assumed, 0.500 degrees\n"));
  points.back() = "--runway=13:156.562:0.2";
  EXPECT_FALSE(has(s.fit(points).out, "the runways' assumed"));
  for (const char* bad :
       {"--point-sigma=abc", "--point-sigma=0", "--heading-sigma=-1", "--heading-sigma=inf"}) {
    auto r = s.fit({bad, "--runway=13:156.562"});
    EXPECT_EQ(r.exit_code, 4) << bad;
    EXPECT_TRUE(has(r.err, std::string(bad) + ": give the error of a reading without a sigma of its own"))
        << r.err;
  }
}

// The center's figures: North and East, and its ellipse; a fit refused
// before any center is found says "no center", never (0, 0).
TEST(ScnfitFigures, TheCenterHasItsErrorsOrIsSaidToBeNone) {
  Sample s;
  std::vector<std::string> args{"--json", "--center=fit"};
  for (size_t i = 0; i < 5; ++i)
    args.push_back("--point=" + std::regex_replace(wanted(i), std::regex(",(?=[0-9.]+,[0-9.]+$)"), ":"));
  auto fitted = s.fit(args);
  ASSERT_EQ(fitted.exit_code, 0) << fitted.err;
  EXPECT_TRUE(std::regex_search(fitted.out, std::regex("\"center_se\": \\[[0-9.]+, [0-9.]+\\]")))
      << fitted.out;
  EXPECT_TRUE(
      std::regex_search(fitted.out, std::regex("\"center_ellipse\": \\{\"major\": [0-9.]+, \"minor\": "
                                               "[0-9.]+, \"bearing\": [0-9.]+\\}")))
      << fitted.out;
  auto lone = s.fit(
      {"--center=fit", "--point=" + std::regex_replace(wanted(0), std::regex(",(?=[0-9.]+,[0-9.]+$)"), ":")});
  EXPECT_EQ(lone.exit_code, 9) << lone.err;
  EXPECT_TRUE(has(lone.out, "Center of rotation: no center\n")) << lone.out;
  auto json = s.fit({"--json", "--center=fit",
                     "--point=" + std::regex_replace(wanted(0), std::regex(",(?=[0-9.]+,[0-9.]+$)"), ":")});
  EXPECT_EQ(field(json.out, "center"), "null") << json.out;
  EXPECT_EQ(field(json.out, "north"), "null") << json.out;
}

}  // namespace
