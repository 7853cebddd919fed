// scnfit with what charts and airport data give: positions in degrees about
// an origin, a runway by its two ends, magnetic headings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "airport_scene.h"
#include "fit/geodesy.h"
#include "support/program_runner.h"

namespace {

using testing_support::ScratchDir;
using namespace scnturn;

// Takes the first match in the text. The closing quote is part of the pattern, so "angle" does not
// also find "angle_text". Strings lose their quotes, numbers come back as printed, and a missing
// name gives "", on which std::stod throws and fails the test. The name goes into the pattern
// unescaped, so it must hold no regex characters.
std::string field(const std::string& json, const std::string& name) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + name + "\": (\"[^\"]*\"|[-0-9.e]+)"))) return "";
  std::string v = m[1];
  return v[0] == '"' ? v.substr(1, v.size() - 2) : v;
}

// The sample's center, North 15000 and East 21000 FS units, lies at this place.
const GeoOrigin kOrigin{{47.4502, -122.3088}, {21000, 15000}};
// North comes before east here, while GeoOrigin above and --point take east first.
const char* const kOriginOption = "--origin=47.4502,-122.3088:15000,21000";

// A position in degrees, as text: decimal, or degrees, minutes and seconds.
std::string decimal(GeoPosition p) {
  char text[80];
  std::snprintf(text, sizeof text, "%.10f,%.10f", p.lat, p.lon);
  return text;
}
// For example, 47.4502 gives 47 degrees, 0.4502 * 60 = 27.012 so 27 minutes, and (0.4502 - 0.45) *
// 3600 = 0.72 seconds, written 00.72000 and then N.
std::string dms(GeoPosition p) {
  auto one = [](double d, char plus, char minus) {
    // The sign is carried by the hemisphere letter alone; a minus on the degrees would be lost for
    // values between -1 and 0, where the whole degrees are 0.
    double a = std::fabs(d);
    int deg = static_cast<int>(a), min = static_cast<int>((a - deg) * 60);
    double sec = (a - deg - min / 60.0) * 3600;
    char text[60];
    // The two escapes are the degree sign in UTF-8.
    std::snprintf(text, sizeof text, "%d\xC2\xB0%02d'%08.5f\"%c", deg, min, sec, d < 0 ? minus : plus);
    return std::string(text);
  };
  return one(p.lat, 'N', 'S') + "," + one(p.lon, 'E', 'W');
}

// The sample's stored positions and where a turn by 30 degrees about its
// center takes them, in FS units.
struct Pair {
  FitPosition from, to;
};
std::vector<Pair> turned_by_thirty() {
  // Compass angles grow clockwise, but the formula below turns counterclockwise for east and north
  // axes, hence -30.
  const double s = std::sin(-30 * std::numbers::pi / 180), c = std::cos(-30 * std::numbers::pi / 180);
  std::vector<Pair> pairs;
  for (FitPosition from :
       {FitPosition{20996.75, 15000.5}, FitPosition{21001, 15001.25}, FitPosition{20999, 15002}}) {
    // Offsets from the center: 21001, 15001.25 gives e = 1, n = 1.25, which the turn takes to
    // about 21001.491, 15000.583.
    double e = from.east - 21000, n = from.north - 15000;
    pairs.push_back({from, {21000 + e * c - n * s, 15000 + e * s + n * c}});
  }
  return pairs;
}

// A --point for each pair, wanted in degrees as `form` writes them.
std::vector<std::string> points_in_degrees(std::string (*form)(GeoPosition)) {
  std::vector<std::string> args;
  for (const Pair& p : turned_by_thirty()) {
    char from[60];
    std::snprintf(from, sizeof from, "%.5f,%.5f", p.from.east, p.from.north);
    // The stored side stays in FS units, east first; the @ marks the wanted side as degrees,
    // latitude first.
    args.push_back(std::string("--point=") + from + ":@" + form(fs_to_geo(kOrigin, p.to)));
  }
  return args;
}

TEST(Geo, AKnownTurnFromPositionsInDegreesDecimalOrDms) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  for (auto form : {decimal, dms}) {
    std::vector<std::string> args{"--json", kOriginOption};
    for (const std::string& point : points_in_degrees(form)) args.push_back(point);
    args.push_back("AIRPORT.SC1");
    auto r = dir.run_program(SCNFIT_PATH, args);
    ASSERT_EQ(r.exit_code, 0) << r.err << r.out;
    EXPECT_NEAR(std::stod(field(r.out, "angle")), 30, 0.02) << r.out;
    // The wanted positions read back in degrees as given.
    std::smatch m;
    // The search stops at the first want_geo, so it is compared with the first pair. The match
    // points into r.out, which must outlive it.
    ASSERT_TRUE(std::regex_search(r.out, m, std::regex("\"want_geo\": \\[([-0-9.]+), ([-0-9.]+)\\]")))
        << r.out;
    GeoPosition first = fs_to_geo(kOrigin, turned_by_thirty()[0].to);
    // 1e-7 degrees of latitude is about a centimeter on the ground.
    EXPECT_NEAR(std::stod(m[1]), first.lat, 1e-7);
    EXPECT_NEAR(std::stod(m[2]), first.lon, 1e-7);
  }
  // The wanted place is the origin itself, with west given by a letter instead of a minus, so it
  // must read back as exactly E 21000, N 15000.
  auto text = dir.run_program(
      SCNFIT_PATH, {"--angle=30", kOriginOption, "--point=21001,15001.25:@47.4502,122.3088W", "AIRPORT.SC1"});
  EXPECT_TRUE(std::regex_search(
      text.out, std::regex("wanted E 21000.00000, N 15000.00000 \\(47.4502000N "
                           "122.3088000W\\), now E [0-9.]+, N [0-9.]+ \\([0-9.]+N [0-9.]+W\\): "
                           "off by")))
      << text.out;
}

TEST(Geo, ARunwayByItsTwoEndsAndAMagneticHeading) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  // Runway 13 at the center, stored at 126.562 degrees, wanted at 156.562:
  // its ends 1.5 km either way along that bearing through the origin.
  GeoPosition threshold = geodesic_direct(kOrigin.geo, 156.562 + 180, 1500).at;
  // The threshold lies on the reverse bearing, so going from it to this end heads along 156.562
  // and the middle of the two is the origin.
  GeoPosition far_end = geodesic_direct(kOrigin.geo, 156.562, 1500).at;
  auto ends = dir.run_program(
      SCNFIT_PATH, {"--json", kOriginOption, "--runway=13:@" + decimal(threshold) + "," + decimal(far_end),
                    "AIRPORT.SC1"});
  ASSERT_EQ(ends.exit_code, 0) << ends.err;
  EXPECT_EQ(field(ends.out, "angle_text"), "30") << ends.out;
  EXPECT_NE(ends.out.find("\"snapped\": \"runway 13's position, the middle of its ends"), std::string::npos)
      << ends.out;
  // East variation is added: 150 + 6.562 = 156.562, which is 30 past the stored 126.562. A heading
  // alone needs no --origin.
  auto magnetic =
      dir.run_program(SCNFIT_PATH, {"--json", "--runway=13:150M", "--variation=6.562", "AIRPORT.SC1"});
  ASSERT_EQ(magnetic.exit_code, 0) << magnetic.err;
  EXPECT_EQ(field(magnetic.out, "angle_text"), "30");
  // West variation is subtracted: 163.124 - 6.562 gives the same 156.562.
  auto west =
      dir.run_program(SCNFIT_PATH, {"--json", "--runway=13:163.124M", "--variation=6.562W", "AIRPORT.SC1"});
  EXPECT_EQ(field(west.out, "angle_text"), "30") << west.out << west.err;
}

// With --origin a heading is one of the grid's, as positions are: a true
// heading is turned by the meridian convergence at the runway's stored
// place (North 15000, East 21000), the ends give their grid bearing. The
// figures are GeographicLib's, for the runway's place 10 or 50 km East or
// West of the origin (the origin's East 39.0625 or 195.3125 FS units off).
TEST(Geo, WithAnOriginHeadingsLieInTheGrid) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const char* const north60 = "--origin=60,10:15000,20804.6875";  // the runway 50 km East
  const struct {
    std::vector<std::string> args;
    double angle, convergence;  // degrees; NaN: no convergence given
    const char* said;           // in the text; null: no convergence said
  } cases[] = {
      // Wanted 156.562 true, 155.786266 in the grid (0.775945 and the
      // projection's shear of 2e-4 there); a magnetic heading made true first.
      {{north60, "--runway=13:156.562"},
       29.224,
       0.775945,
       "wanted 155.786 in the grid (its North 0.776 degrees East of true North), now 155.786"},
      {{north60, "--runway=13:150M", "--variation=6.562"}, 29.224, 0.775945, "in the grid (its North 0.776"},
      // Its ends 1.5 km either way along 156.562 true: their FS positions'
      // bearing, to the six decimals of the ends.
      {{north60, "--runway=13:@60.0093132213,10.8853071546,59.9846079183,10.9066899531"},
       29.224266,
       0.775945,
       "in the grid (its North 0.776"},
      // The southern hemisphere: grid North East of true North West of the origin.
      {{"--origin=-45,170:15000,21195.3125", "--runway=13:156.562"},
       29.552,
       0.448387,
       "wanted 156.114 in the grid (its North 0.448 degrees East of true North)"},
      {{"--origin=-45,170:15000,20804.6875", "--runway=13:156.562"},
       30.449,
       -0.448387,
       "wanted 157.011 in the grid (its North 0.448 degrees West of true North)"},
      {{"--origin=33,-97:15000,20960.9375", "--runway=13:156.562"},
       29.942,
       0.058279,
       "(its North 0.058 degrees"},
      // At the origin the grid's North is true North; without one the
      // heading is taken as it is.
      {{kOriginOption, "--runway=13:156.562"}, 30, 0, nullptr},
      {{"--runway=13:156.562"}, 30, std::nan(""), nullptr},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("AIRPORT.SC1");
    auto text = dir.run_program(SCNFIT_PATH, args);
    ASSERT_EQ(text.exit_code, 0) << args[1] << text.err;
    if (c.said != nullptr) {
      EXPECT_NE(text.out.find(c.said), std::string::npos) << text.out;
    } else {
      EXPECT_EQ(text.out.find("in the grid"), std::string::npos) << text.out;
    }
    args.insert(args.begin(), "--json");
    auto json = dir.run_program(SCNFIT_PATH, args);
    EXPECT_NEAR(std::stod(field(json.out, "angle")), c.angle, 1e-9) << args[2] << json.out;
    if (std::isnan(c.convergence)) {
      EXPECT_EQ(json.out.find("\"convergence\""), std::string::npos) << json.out;
    } else {
      EXPECT_NEAR(std::stod(field(json.out, "convergence")), c.convergence, 1e-6) << args[2] << json.out;
    }
  }
}

TEST(Geo, WhatIsMissingOrOutOfRangeOrSaidTwiceIsRefused) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--point=21001,15001.25:@47.45,-122.3"}, "a position in degrees needs --origin=LAT,LON:N,E"},
      {{"--runway=13:150M"}, "a magnetic heading needs --variation=DEG"},
      {{kOriginOption, "--point=21001,15001.25:@91,-122.3"},
       "\"91\": a latitude lies from -90 to 90 degrees"},
      {{"--origin=47.45,-190:15000,21000", "--angle=1"},
       "\"-190\": a longitude lies from -180 to 180 degrees"},
      // Each of a sign and a hemisphere letter says the side; together they
      // would cancel ("-122.3088W" read as East), wherever degrees are read.
      {{kOriginOption, "--point=21001,15001.25:@47.4502,-122.3088W"},
       "--point=21001,15001.25:@47.4502,-122.3088W: \"-122.3088W\": a sign and a hemisphere letter together"},
      {{"--origin=-47.5S,122.3088E:15000,21000", "--angle=1"},
       "\"-47.5S\": a sign and a hemisphere letter together"},
      {{kOriginOption, "--runway=13:@47.46,-122.31,+47.44N,-122.3"},
       "\"+47.44N\": a sign and a hemisphere letter together"},
      {{"--runway=13:150M", "--variation=-6.562W"},
       "--variation=-6.562W: a sign and a hemisphere letter together"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back("AIRPORT.SC1");
    auto r = dir.run_program(SCNFIT_PATH, args);
    EXPECT_EQ(r.exit_code, 4) << c.said;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The constraints file keeps positions in degrees, a runway's ends and the
// origin, and gives the same fit read again.
TEST(Geo, TheConstraintsFileKeepsDegreesAndTheOrigin) {
  ScratchDir dir;
  dir.write("AIRPORT.SC1", sample::airport_static());
  std::vector<std::string> args{"--json", kOriginOption};
  for (const std::string& point : points_in_degrees(dms)) args.push_back(point);
  args.push_back("--runway=3:72.188M");
  args.push_back("--variation=0");
  args.push_back("--save-constraints=saved.csv");
  args.push_back("AIRPORT.SC1");
  auto first = dir.run_program(SCNFIT_PATH, args);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  build::Bytes saved = dir.read("saved.csv");
  std::string csv(saved.begin(), saved.end());
  EXPECT_EQ(csv.rfind("# origin=47.4502,-122.3088:15000,21000\n", 0), 0u) << csv;
  EXPECT_NE(csv.find(",want_lat,want_lon,want_lat1,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\n# variation=0\n"), std::string::npos) << "beside the origin: " << csv;
  auto again = dir.run_program(
      SCNFIT_PATH, {"--json", "--constraints=saved.csv", "--save-constraints=again.csv", "AIRPORT.SC1"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(field(again.out, "angle"), field(first.out, "angle"));
  // Saved again, the file is the same: its origin and variation lines are
  // read as such, not kept as comments besides.
  EXPECT_EQ(dir.read("again.csv"), saved);
}

}  // namespace
