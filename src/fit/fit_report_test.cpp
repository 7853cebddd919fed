#include "fit/fit_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>

#include "support/json_check.h"

namespace scnturn {
namespace {

FitReport sample_report() {
  FitReport r;
  r.degrees = 30.050590367447555;
  r.angle_text = "30.05059";
  r.north = 983040000;
  r.east = 1376256000;
  r.center = FitReport::Center::kHeader;
  r.center_file = "AIRPORT.SC1";
  r.rms = 0.002773;
  r.angle_se = 0.0123;
  r.scale = 1.00012;
  r.scale_se = 0.00034;
  r.sigma0 = 0.0031;
  r.variance_factor = 1.25;
  r.point_sigma = 0.0031;
  r.point_sigma_estimated = true;
  r.heading_sigma = 0.5;
  Constraint point;
  point.from = {20996.75, 15000.5};
  point.want = {20997.44, 15002.06};
  point.got = {20997.437241, 15002.060272};
  point.snapped = true;
  point.snapped_to = "navaid 1, record 0x05 of the object at 0x0022 of ";
  point.error = 0.002773;
  Constraint runway;
  runway.runway = true;
  runway.number = 3;
  runway.from_heading = 42.188;
  runway.want_heading = 72.188;
  runway.got_heading = 72.236107;
  runway.error = 0.048107;
  r.constraints = {point, runway};
  r.runways = {{0, 3, 42.1875, {20999.5, 15000.75}}};
  r.files = {
      {"AIRPORT.SC1", "AIRPORT@.SC1", false, 0, {"AIRPORT.SC1", "30.05059", "/N983040000", "/E1376256000"}},
      {"d/B.DY1", "d/B@.DY1", true, 0, {"B.DY1", "30.05059", "/N983040000", "/E1376256000"}}};
  return r;
}

TEST(FitReport, TheTextSaysEachConstraintTheAngleAndACommandAFile) {
  FitReport r = sample_report();
  EXPECT_EQ(
      report_text(r, {}),
      "Center of rotation: North 15000.00000, East 21000.00000 FS units (/N983040000 /E1376256000), from the "
      "header of AIRPORT.SC1\n"
      "Point E 20996.75000, N 15000.50000 (navaid 1, record 0x05 of the object at 0x0022 of AIRPORT.SC1): "
      "wanted E 20997.44000, N 15002.06000, now E 20997.43724, N 15002.06027: off by 0.00277 FS units (0.7 "
      "m)\n"
      "Runway 03: heading 42.188, wanted 72.188, now 72.236: off by 0.048 degrees\n"
      "Fit: RMS 0.00277 FS units (0.7 m); sigma0 0.00310 FS units; variance factor 1.25000; the angle's "
      "standard error 0.012 degrees; the center's none (a center not fitted); scale 1.00012 \xC2\xB1 0.00034 "
      "(not applied)\n"
      "Sigmas not given: the points' estimated from their residuals, 0.00310 FS units; the runways' "
      "assumed, 0.500 degrees\n"
      "Angle: 30.05059 degrees (fitted: 30.050590367447555)\n"
      "scnturn AIRPORT.SC1 30.05059 /N983040000 /E1376256000   # in the folder of AIRPORT.SC1\n"
      "scnturn B.DY1 30.05059 /N983040000 /E1376256000   # written to d/B@.DY1\n");
  // A runway's number in two digits, as the listing shows it.
  for (int number : {0, 9, 10, 36}) {
    FitReport one = r;
    one.constraints[1].number = number;
    char said[20];
    std::snprintf(said, sizeof said, "\nRunway %02d: ", number);
    EXPECT_NE(report_text(one, {}).find(said), std::string::npos) << number;
  }
  r.apply = true;
  r.files[0].status = 2;
  r.angle_given = true;
  r.center = FitReport::Center::kGiven;
  r.constraints.clear();
  EXPECT_EQ(report_text(r, {Shell::kCommandPrompt, false}),
            "Center of rotation: North 15000.00000, East 21000.00000 FS units (/N983040000 /E1376256000), as "
            "given\n"
            "Angle: 30.05059 degrees\n"
            "scnturn AIRPORT.SC1 30.05059 /N983040000 /E1376256000   & rem AIRPORT.SC1: not turned, exit 2\n"
            "scnturn B.DY1 30.05059 /N983040000 /E1376256000   & rem written to d/B@.DY1\n");
}

TEST(FitReport, TheJsonHoldsTheSameAsOneObject) {
  FitReport r = sample_report();
  r.degrees = 0.1;
  EXPECT_EQ(
      report_json(r),
      "{\n"
      "  \"angle\": 0.1,\n"
      "  \"angle_text\": \"30.05059\",\n"
      "  \"north\": 983040000,\n"
      "  \"east\": 1376256000,\n"
      "  \"center\": \"header\",\n"
      "  \"rms\": 0.002773,\n"
      "  \"angle_se\": 0.012300,\n"
      "  \"center_se\": null,\n"
      "  \"center_ellipse\": null,\n"
      "  \"sigma0\": 0.003100,\n"
      "  \"variance_factor\": 1.250000,\n"
      "  \"scale\": 1.000120,\n"
      "  \"scale_se\": 0.000340,\n"
      "  \"status\": 0,\n"
      "  \"refusal\": null,\n"
      "  \"warnings\": [],\n"
      "  \"runways\": [\n"
      "    {\"file\": \"AIRPORT.SC1\", \"number\": 3, \"heading\": 42.188, \"at\": [20999.500000, "
      "15000.750000]}\n"
      "  ],\n"
      "  \"constraints\": [\n"
      "    {\"kind\": \"point\", \"from\": [20996.750000, 15000.500000], \"want\": [20997.440000, "
      "15002.060000], \"got\": [20997.437241, 15002.060272], \"error\": 0.002773, \"error_m\": 0.710, "
      "\"snapped\": \"navaid 1, record 0x05 of the object at 0x0022 of AIRPORT.SC1\", \"use\": true, "
      "\"outlier\": false, "
      "\"without\": null, \"std_residual\": null, \"redundancy\": null, \"sigma\": null, "
      "\"sigma_assumed\": false},\n"
      "    {\"kind\": \"runway\", \"number\": 3, \"from\": 42.188000, \"want\": 72.188000, \"got\": "
      "72.236107, "
      "\"error\": 0.048107, \"use\": true, \"outlier\": false, \"without\": null, \"std_residual\": "
      "null, \"redundancy\": null, \"sigma\": null, \"sigma_assumed\": false}\n"
      "  ],\n"
      "  \"files\": [\n"
      "    {\"input\": \"AIRPORT.SC1\", \"outputs\": [\"AIRPORT@.SC1\"], \"written\": false, \"status\": 0, "
      "\"command\": [\"AIRPORT.SC1\", \"30.05059\", \"/N983040000\", \"/E1376256000\"]},\n"
      "    {\"input\": \"d/B.DY1\", \"outputs\": [\"d/B@.DY1\"], \"written\": true, \"status\": 0, "
      "\"command\": "
      "[\"B.DY1\", \"30.05059\", \"/N983040000\", \"/E1376256000\"]}\n"
      "  ]\n"
      "}\n");
  r = FitReport{};
  EXPECT_EQ(report_json(r),
            "{\n  \"angle\": 0,\n  \"angle_text\": \"\",\n  \"north\": 0,\n  \"east\": 0,\n  \"center\": "
            "\"given\",\n"
            "  \"rms\": null,\n  \"angle_se\": null,\n  \"center_se\": null,\n  \"center_ellipse\": null,\n"
            "  \"sigma0\": null,\n  \"variance_factor\": null,\n  \"scale\": null,\n"
            "  \"scale_se\": null,\n  \"status\": 0,\n  \"refusal\": null,\n  \"warnings\": [],\n"
            "  \"runways\": [],\n  \"constraints\": [],\n  \"files\": []\n}\n");
}

// A refused fit is reported too: what was asked, the best angle where one
// was found (with where each constraint would land), the reason and the code.
TEST(FitReport, ARefusalIsReportedWithWhatWasAskedAndWhy) {
  FitReport r = sample_report();
  r.status = 10;
  r.refusal = "the wanted positions lie 8.7% farther apart than the stored ones: no turn changes distances";
  r.warnings = {"--point=1,2:3,4: nothing stored within 0.5 FS units", r.refusal};
  r.constraints.resize(1);
  std::string text = report_text(r, {});
  EXPECT_NE(text.find("off by 0.00277 FS units"), std::string::npos) << text;
  EXPECT_NE(
      text.find(
          "\nBest angle: 30.050590367447555 degrees, not applied\nNo turn: the wanted positions lie 8.7% "
          "farther apart than the stored ones: no turn changes distances (exit 10)\n"),
      std::string::npos)
      << text;
  EXPECT_EQ(text.find("scnturn "), std::string::npos) << "no command to run";
  r.have_angle = r.have_residuals = r.have_center = false;
  text = report_text(r, {});
  EXPECT_EQ(text.rfind("Center of rotation: no center\n", 0), 0u) << text;
  EXPECT_NE(text.find("15002.06000: no turn to land it\n"), std::string::npos) << text;
  std::string json = report_json(r);
  for (const char* part :
       {"\"angle\": null,", "\"angle_text\": null,", "\"north\": null,", "\"center\": null,",
        "\"status\": 10,", "\"refusal\": \"the wanted positions lie 8.7%",
        "\"warnings\": [\n    \"--point=1,2:3,4: nothing stored",
        "\"got\": null, \"error\": null, \"error_m\": null"})
    EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

// A constraint that stands out is named as the author gave it, with the
// fit without it and its share of the adjustment; it stays in the fit.
TEST(FitReport, AConstraintThatStandsOutIsNamedWithTheFitWithoutIt) {
  FitReport r = sample_report();
  r.constraints[1].without = {true, 23.4, 0.01, 50.2, true, 0.8125, 41.5, 0.05, false};
  r.constraints[1].runway = false;
  r.constraints[1].name = "row 7 of survey.csv";
  std::string text = report_text(r, {});
  EXPECT_NE(text.find("\nrow 7 of survey.csv looks wrong: off by 50.20000 FS units where the others' RMS is "
                      "0.01000; without it: angle 23.4 degrees, RMS 0.01000 FS units\n"),
            std::string::npos)
      << text;
  EXPECT_NE(
      report_json(r).find("\"use\": true, \"outlier\": true, \"without\": {\"angle\": 23.4, \"rms\": "
                          "0.010000}, \"std_residual\": 41.500000, \"redundancy\": 0.812500, \"sigma\": "
                          "0.050000, \"sigma_assumed\": false}"),
      std::string::npos)
      << report_json(r);
  r.constraints[1].runway = true;
  r.constraints[1].name = "runway 13";
  EXPECT_NE(
      report_text(r, {}).find("\nrunway 13 looks wrong: 50.200 degrees off the others' turn; without it: "
                              "angle 23.4 degrees, RMS 0.01000 FS units\n"),
      std::string::npos);
}

// Every number the JSON holds that is not finite is null: no reader takes
// NaN or Infinity, and a report with them would be no report at all.
TEST(FitReport, TheJsonIsValidJsonWhateverItsNumbers) {
  for (double odd : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
    FitReport r = sample_report();
    r.degrees = r.rms = r.angle_se = r.center_se_north = r.center_se_east = r.scale = r.north = r.east = odd;
    r.center = FitReport::Center::kFit;
    r.have_origin = true;
    r.origin = {{47.4502, -122.3088}, {21000, 15000}};
    for (Constraint& c : r.constraints) {
      c.from = c.want = c.got = {odd, odd};
      c.from_heading = c.want_heading = c.got_heading = c.error = odd;
      c.without = {true, odd, odd, odd, false};
    }
    r.runways[0].heading = odd;
    r.runways[0].at = {odd, odd};
    r.files[1].own_center = true;
    r.files[1].north = r.files[1].east = odd;
    std::string json = report_json(r);
    EXPECT_EQ(testing_support::json_problem(json), "") << json;
    EXPECT_EQ(json.find("nan"), std::string::npos) << json;
    EXPECT_EQ(json.find("inf"), std::string::npos) << json;
    EXPECT_NE(json.find("\"angle\": null,"), std::string::npos) << json;
    EXPECT_NE(json.find("\"want_geo\": [null, null]"), std::string::npos) << json;
  }
  // And the checker itself refuses what a careless writer writes.
  for (const char* bad : {"{\"a\": nan}", "{\"a\": inf}", "{\"a\": -Infinity}", "[1,]", "{\"a\": 01}",
                          "{\"a\": 1.}", "\"\t\"", "{} {}", "{\"a\" 1}"})
    EXPECT_NE(testing_support::json_problem(bad), "") << bad;
  EXPECT_EQ(testing_support::json_problem(report_json(sample_report())), "");
}

TEST(FitReport, JsonTextKeepsEveryByte) {
  EXPECT_EQ(json_text("a\"b\\c\n\x7f"), "\"a\\\"b\\\\c\\u000a\\u007f\"");
  EXPECT_EQ(json_text("\xc3\xa9\xc3"), "\"\xc3\xa9\\udcc3\"");
}

}  // namespace
}  // namespace scnturn
