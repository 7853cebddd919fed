// scnfit's runways by either end: a number names a stored runway by its own
// number or its other end's (36 and 00 alike); a heading that turns the
// scene over is said, with its mends; runways no turn agrees with refuse
// the fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "builder/scenery_builder.h"
#include "fit/geodesy.h"
#include "fit/turn_fit.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
using namespace build;

constexpr double kCenter = 16384;
// Runway 13 at 126.5625 degrees (listed 126.562), 5 FS units from the
// center, and runway 00 at 1.40625 (listed 1.406) across it.
const scnturn::FitPosition kRunway13{kCenter + 3, kCenter + 4}, kRunway00{kCenter - 3, kCenter - 4};

Bytes two_runways() {
  Bytes strip = object({area(16384, 16384), runway(kRunway13.east, kRunway13.north, 0x13, 0x5A00),
                        runway(kRunway00.east, kRunway00.north, 0x00, 0x0100, 0xD0)});
  return static_file(center(kCenter, kCenter), {section(kRunway, {strip})});
}

// "--point=E,N:E2,N2" for a stored position wanted where a turn by 10
// degrees about the center puts it.
std::string turned_by_ten(scnturn::FitPosition at) {
  scnturn::FitPosition to = scnturn::turned(at, {kCenter, kCenter}, 10);
  char text[120];
  std::snprintf(text, sizeof text, "--point=%.5f,%.5f:%.5f,%.5f", at.east, at.north, to.east, to.north);
  return text;
}

// The angle the report gives, fitted or the best of a refused fit; NaN for none.
double angle_of(const std::string& out) {
  for (const char* head : {"\nAngle: ", "\nBest angle: "}) {
    size_t at = out.find(head);
    if (at != std::string::npos) return std::stod(out.substr(at + std::string(head).size()));
  }
  return std::numeric_limits<double>::quiet_NaN();
}

TEST(ScnfitRunwayEnds, ARunwayIsNamedByEitherEndAndAHeadingThatTurnsTheSceneOverIsSaid) {
  ScratchDir dir;
  dir.write("STRIP.SC1", two_runways());
  const std::string p13 = turned_by_ten(kRunway13), p00 = turned_by_ten(kRunway00);
  const std::string no_turn =
      "scnfit: --runway=00:191.406 turns the scene by -170 degrees: did you mean 11.406, or runway 18?\n";
  const struct {
    std::vector<std::string> args;
    int code;
    double angle;      // NaN: none found
    const char* says;  // in the report
    std::string err;   // all of standard error
  } cases[] = {
      {{"--runway=13:136.562"}, 0, 10, "Runway 13: heading 126.562, wanted 136.562, now ", ""},
      {{"--runway=31:316.562"},
       0,
       10,
       "Runway 13 (named 31, its other end): heading 126.562, wanted 136.562",
       ""},
      {{"--runway=36:11.406"}, 0, 10, "Runway 00 (named 36): heading 1.406, wanted 11.406, now ", ""},
      {{"--runway=18:191.406"},
       0,
       10,
       "Runway 00 (named 18, its other end): heading 1.406, wanted 11.406",
       ""},
      {{"--runway=0:11.406"}, 0, 10, "Runway 00: heading 1.406, wanted 11.406, now ", ""},
      {{"--runway=22:10"},
       8,
       NAN,
       "No turn: --runway=22:10: no runway of the files is numbered 22 (exit 8)",
       "scnfit: --runway=22:10: no runway of the files is numbered 22\n"},
      {{"--runway=04:10"},
       8,
       NAN,
       "No turn: --runway=04:10: no runway of the files is numbered 04 (exit 8)",
       "scnfit: --runway=04:10: no runway of the files is numbered 04\n"},
      // The other end's heading, or the other end's number: warned, and the fit goes on.
      {{"--runway=13:306.562"},
       0,
       180,
       "Runway 13: heading 126.562, wanted 306.562, now 306.562",
       "scnfit: --runway=13:306.562 turns the scene by 180 degrees: did you mean 126.562, or runway 31?\n"},
      {{"--runway=31:136.562"},
       0,
       -170,
       "Runway 13 (named 31, its other end): heading 126.562, wanted 316.562",
       "scnfit: --runway=31:136.562 turns the scene by -170 degrees: did you mean 316.562, or runway 13?\n"},
      // A given angle turns the scene, not the runway: only its residual.
      {{"--angle=10", "--runway=13:306.562"},
       0,
       10,
       "Runway 13: heading 126.562, wanted 306.562, now 136.560",
       ""},
      // Two runways 10 degrees apart agree on their middle; 180 apart on nothing.
      // Each 5 degrees, ten of their sigmas, off the turn between: one is
      // wrong, but two cannot tell which.
      {{"--runway=13:136.562", "--runway=00:21.406"},
       0,
       15,
       "Runway 00: heading 1.406, wanted 21.406",
       "scnfit: too few readings to tell which one is wrong\n"},
      {{"--runway=13:136.562", "--runway=00:191.406"},
       10,
       90,
       "\nNo turn: --runway=00:191.406 asks for a turn of -170 degrees and --runway=13:136.562 for 10: no "
       "turn "
       "agrees with both",
       no_turn + "scnfit: --runway=00:191.406 asks for a turn of -170 degrees and --runway=13:136.562 for "
                 "10: no turn "
                 "agrees with both, the best leaving the first 100.000 degrees off, more than 5 sigmas (0.5 "
                 "degrees, "
                 "assumed) and more than 10 degrees\n"},
      // Among points: a runway 3 degrees off stays in the fit; one turned
      // over, or 20 degrees off points that weigh more, refuses it.
      // Exact points outweigh a runway 3 degrees off, which is named.
      {{p13, p00, "--runway=13:139.562"}, 0, 10, "runway 13 looks wrong: 3.000 degrees off", ""},
      {{p13 + ":0.001", p00 + ":0.001", "--runway=13:156.562:2"},
       10,
       NAN,
       "\nBest angle: ",
       "scnfit: the readings disagree more than their sigmas say (factor 25.0)\n"
       "scnfit: --runway=13:156.562:2 asks for a turn of 30 degrees, which the other readings do not: the "
       "best turn leaves it 20.000 degrees off, more than 5 sigmas (2 degrees) and more than 10 degrees\n"},
      {{p13, p00, "--runway=13:306.562"},
       10,
       NAN,
       "\nNo turn: --runway=13:306.562 asks for a turn of 180 degrees, which the other readings do not",
       "scnfit: --runway=13:306.562 turns the scene by 180 degrees: did you mean 126.562, or runway 31?\n"
       "scnfit: --runway=13:306.562 asks for a turn of 180 degrees, which the other readings do not: the "
       "best turn leaves it 169.955 degrees off, more than 5 sigmas (0.5 degrees, assumed) and more than 10 "
       "degrees\n"},
      // The same with the center fitted: refused, the best center reported.
      {{"--center=fit", p13, p00, "--runway=13:306.562"},
       10,
       NAN,
       "(/N1073741824 /E1073741824), fitted\n",
       "scnfit: --runway=13:306.562 turns the scene by 180 degrees: did you mean 126.562, or runway 31?\n"
       "scnfit: --runway=13:306.562 asks for a turn of 180 degrees, which the other readings do not: the "
       "best turn leaves it 169.955 degrees off, more than 5 sigmas (0.5 degrees, assumed) and more than 10 "
       "degrees\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("STRIP.SC1");
    auto r = dir.run_program(SCNFIT_PATH, args);
    const std::string what = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.exit_code, c.code) << what << "\n" << r.out;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << what << "\n" << r.out;
    EXPECT_EQ(r.err, c.err) << what;
    if (!std::isnan(c.angle)) {
      EXPECT_NEAR(angle_of(r.out), c.angle, 0.002) << what << "\n" << r.out;
    }
  }
}

// A constraints file's runway is named as the option's is; a row left out
// asks for no turn, and is not warned of.
TEST(ScnfitRunwayEnds, AConstraintsFilesRunwayIsNamedByEitherEnd) {
  ScratchDir dir;
  dir.write("STRIP.SC1", two_runways());
  const std::string rows = "kind,number,want_heading,use\nrunway,31,316.562,1\nrunway,00,191.406,0\n";
  dir.write("rows.csv", Bytes(rows.begin(), rows.end()));
  auto r =
      dir.run_program(SCNFIT_PATH, {"--constraints=rows.csv", "--save-constraints=saved.csv", "STRIP.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NEAR(angle_of(r.out), 10, 0.002) << r.out;
  EXPECT_NE(r.out.find("Runway 13 (named 31, its other end): heading 126.562, wanted 136.562"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Runway 00: heading 1.406, wanted 191.406, now 11.40"), std::string::npos) << r.out;
  // Saved as given: read again, the same fit.
  Bytes saved = dir.read("saved.csv");
  EXPECT_NE(std::string(saved.begin(), saved.end()).find("runway,31,316.562"), std::string::npos);
  auto again = dir.run_program(SCNFIT_PATH, {"--constraints=saved.csv", "STRIP.SC1"});
  EXPECT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(angle_of(again.out), angle_of(r.out));
}

// A runway by its two ends names either end by the threshold given first:
// the ends of 31 from its threshold, or those of 13 swapped, which turns the
// scene over and is said so.
TEST(ScnfitRunwayEnds, ARunwayByItsEndsIsNamedByTheThresholdGivenFirst) {
  ScratchDir dir;
  dir.write("STRIP.SC1", two_runways());
  // The runway's middle wanted where a turn by 10 degrees puts it; its
  // threshold of 31 450 m before the middle, on the bearing of 13.
  const scnturn::GeoPosition middle{47.4502, -122.3088};
  const scnturn::FitPosition wanted = scnturn::turned(kRunway13, {kCenter, kCenter}, 10);
  char origin[120], ends[160];
  std::snprintf(origin, sizeof origin, "--origin=47.4502,-122.3088:%.6f,%.6f", wanted.north, wanted.east);
  scnturn::GeoPosition threshold31 = scnturn::geodesic_direct(middle, 136.562, 450).at;
  scnturn::GeoPosition threshold13 = scnturn::geodesic_direct(middle, 316.562, 450).at;
  std::snprintf(ends, sizeof ends, "%.10f,%.10f,%.10f,%.10f", threshold31.lat, threshold31.lon,
                threshold13.lat, threshold13.lon);
  const std::string as31 = std::string("--runway=31:@") + ends, as13 = std::string("--runway=13:@") + ends;
  auto r = dir.run_program(SCNFIT_PATH, {origin, as31, "STRIP.SC1"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NEAR(angle_of(r.out), 10, 0.002) << r.out;
  EXPECT_NE(r.out.find("Runway 13 (named 31, its other end): heading 126.562, wanted 136.56"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("(runway 13's position, the middle of its ends,"), std::string::npos) << r.out;

  char swapped[160];
  std::snprintf(swapped, sizeof swapped, "%.10f,%.10f,%.10f,%.10f", threshold13.lat, threshold13.lon,
                threshold31.lat, threshold31.lon);
  auto over = dir.run_program(SCNFIT_PATH, {origin, as13, "STRIP.SC1"});
  EXPECT_EQ(over.exit_code, 10) << over.out;
  EXPECT_EQ(over.err.substr(0, over.err.find('\n') + 1),
            "scnfit: " + as13 + " turns the scene by -170 degrees: did you mean --runway=13:@" + swapped +
                " (its ends swapped), or runway 31?\n")
      << over.err;
  EXPECT_NE(over.err.find(" asks for a turn of -170 degrees, which the other readings do not"),
            std::string::npos)
      << over.err;
}

}  // namespace
