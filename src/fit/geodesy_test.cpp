#include "fit/geodesy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace scnturn {
namespace {

// Degrees as charts write them, and what is refused.
TEST(Degrees, AsChartsWriteThem) {
  const struct {
    const char* text;
    bool latitude;
    double degrees;
  } good[] = {
      {"47.4502", true, 47.4502},
      {"47.4502N", true, 47.4502},
      {"-47.4502", true, -47.4502},
      {"47.4502S", true, -47.4502},
      {"122.3088W", false, -122.3088},
      {"47\xC2\xB0"
       "27'00.72\"N",
       true, 47 + 27 / 60.0 + 0.72 / 3600},
      {"47d27'00.72\"N", true, 47 + 27 / 60.0 + 0.72 / 3600},
      {"47 27 00.72 N", true, 47 + 27 / 60.0 + 0.72 / 3600},
      {"122\xC2\xB0"
       "18'31.68\"W",
       false, -(122 + 18 / 60.0 + 31.68 / 3600)},
      {"N047.27.00.720", true, 47 + 27 / 60.0 + 0.72 / 3600},
      {"W122.18.31.680", false, -(122 + 18 / 60.0 + 31.68 / 3600)},
      {"90", true, 90},
      {"-180", false, -180},
  };
  for (const auto& g : good) {
    double d = 0;
    std::string error;
    ASSERT_TRUE(parse_degrees(g.text, g.latitude, d, error)) << g.text << ": " << error;
    EXPECT_NEAR(d, g.degrees, 1e-12) << g.text;
  }
  const struct {
    const char* text;
    bool latitude;
    const char* said;
  } bad[] = {
      {"90.5", true, "\"90.5\": a latitude lies from -90 to 90 degrees"},
      {"180.01E", false, "\"180.01E\": a longitude lies from -180 to 180 degrees"},
      {"47.45E", true, "\"47.45E\": a latitude is N or S"},
      {"47x", true, "\"47x\" is no latitude"},
      {"47 61 00N", true, "\"47 61 00N\" is no latitude"},
      {"47 60 0N", true, "\"47 60 0N\" is no latitude"},
      {"47 59 60N", true, "\"47 59 60N\" is no latitude"},
      {"47N30", true, "\"47N30\" is no latitude"},  // the letter ends the text
      {"N47.5", true, "\"N47.5\" is no latitude"},  // or begins a sector file's
      // A sign and a letter: "-122.0001W" is no more West than East.
      {"-122.0001W", false, "\"-122.0001W\": a sign and a hemisphere letter together"},
      {"-47.5S", true, "\"-47.5S\": a sign and a hemisphere letter together"},
      {"+47.5N", true, "\"+47.5N\": a sign and a hemisphere letter together"},
      {"-N047.27.00.720", true, "\"-N047.27.00.720\": a sign and a hemisphere letter together"},
      {"", false, "\"\" is no longitude"},
  };
  for (const auto& b : bad) {
    double d = 0;
    std::string error;
    EXPECT_FALSE(parse_degrees(b.text, b.latitude, d, error)) << b.text;
    EXPECT_EQ(error.substr(0, std::string(b.said).size()), b.said) << b.text;
  }
}

// A place a kilometre out, carried to FS units and back; and the geodesic
// between two ends of a runway meets its middle at their bearing.
TEST(Geodesy, ThereAndBack) {
  GeoOrigin origin{{47.45, -122.3}, {21000, 15000}};
  GeoReached east = geodesic_direct(origin.geo, 90, 1000);
  FitPosition at = geo_to_fs(origin, east.at);
  EXPECT_NEAR(at.east, 21000 + 1000 / 256.0, 1e-9);
  EXPECT_NEAR(at.north, 15000, 1e-9);
  GeoPosition back = fs_to_geo(origin, at);
  EXPECT_NEAR(back.lat, east.at.lat, 1e-11);
  EXPECT_NEAR(back.lon, east.at.lon, 1e-11);
  Geodesic g = geodesic_inverse(origin.geo, east.at);
  EXPECT_NEAR(g.metres, 1000, 1e-6);
  EXPECT_NEAR(g.azimuth1, 90, 1e-9);
  EXPECT_EQ(geo_text({47.4502031, -122.3087923}), "47.4502031N 122.3087923W");
}

// Far out, where the ellipsoid's shape tells: positions 7,000 km from the
// origin, at bearings 135 and 200, as GeographicLib 2.0 gives them
// (Geodesic.WGS84.Direct(47.4502, -122.3088, bearing, 7e6), and E, N the
// 7e6 / 256 FS units along that bearing). GRS 80's flattening in place of
// WGS 84's moves them by 5e-7 FS units; Vincenty's series here keep within
// 4e-8 of them.
TEST(Geodesy, FarPositionsAsGeographicLibGivesThem) {
  const GeoOrigin origin{{47.4502, -122.3088}, {0, 0}};
  const struct {
    GeoPosition geo;
    FitPosition fs;
  } cases[] = {
      {{-5.3949515620998865, -83.12911571251107}, {19334.95104806966, -19334.951048069655}},
      {{-13.592340764707153, -140.53803245095173}, {-9352.113294061252, -25694.720099614682}},
  };
  for (const auto& c : cases) {
    FitPosition at = geo_to_fs(origin, c.geo);
    EXPECT_NEAR(at.east, c.fs.east, 1e-7) << c.geo.lat;
    EXPECT_NEAR(at.north, c.fs.north, 1e-7) << c.geo.lat;
    GeoPosition back = fs_to_geo(origin, c.fs);
    EXPECT_NEAR(back.lat, c.geo.lat, 4e-10) << c.geo.lat;  // 4e-10 degrees: 0.05 mm
    EXPECT_NEAR(back.lon, c.geo.lon, 4e-10) << c.geo.lat;
  }
}

// The meridian convergence and a true bearing's grid bearing, as
// GeographicLib 2.0's geodesic gives them (the place by Geodesic.WGS84.Direct
// from the origin; the grid bearing azi1 + atan2(s12 / m12 * sin(t - azi2),
// cos(t - azi2)) of its Inverse with the reduced length): 10 km East of an
// origin at 33 N and 50 km East of one at 60 N, where the runways' headings
// were found off; West of one at 45 S; 200 km out at 78 N and 84 S; and
// 2,000 km out, where the projection's shear turns a bearing by half a
// degree more than the convergence. tests/tools/direction_check.py checks
// thousands more within 1e-6 degrees.
TEST(Geodesy, DirectionsInTheGridAsGeographicLibGivesThem) {
  const struct {
    GeoPosition origin, at;
    double bearing, convergence, grid;  // degrees
  } cases[] = {
      {{33, -97}, {32.99995414225543, -96.89299462219242}, 156.562, 0.05827925782591592, 156.5037293245839},
      {{60, 10}, {59.99696101414037, 10.896002539016191}, 156.562, 0.7759451199049181, 155.78626574145255},
      {{-45, 170}, {-44.99823947964683, 169.36587208376412}, 20, 0.4483869646517178, 19.551423373762603},
      {{78.2461, 15.4656},
       {79.43760357036416, 22.389392285109125},
       300,
       6.7981213217623235,
       293.20963055222626},
      {{-84, -60}, {-85.63969120714475, -68.08081342878981}, 100, 8.052610390063933, 91.95400851300849},
      {{47.4502, -122.3088},
       {33.559456820366144, -107.15114414226875},
       60,
       9.506766941899059,
       49.96666903197125},
  };
  for (const auto& c : cases) {
    const GeoOrigin origin{c.origin, {5000, 7000}};
    EXPECT_NEAR(meridian_convergence(origin, c.at), c.convergence, 1e-7) << c.origin.lat;
    EXPECT_NEAR(grid_bearing(origin, c.at, c.bearing), c.grid, 1e-7) << c.origin.lat;
    // Through every turn: the grid bearing lies from 0 to 360.
    double back = grid_bearing(origin, c.at, c.bearing + 180);
    EXPECT_NEAR(back, c.grid + 180 - (c.grid >= 180 ? 360 : 0), 1e-7) << c.origin.lat;
  }
  // At the origin the grid's North is true North.
  const GeoOrigin origin{{60, 10}, {0, 0}};
  EXPECT_NEAR(meridian_convergence(origin, origin.geo), 0, 1e-9);
  EXPECT_NEAR(grid_bearing(origin, origin.geo, 359.5), 359.5, 1e-9);
  // A runway's ends 1.5 km either way of the place 50 km East of the origin
  // at 60 N along 156.562 true: their FS positions' bearing.
  EXPECT_NEAR(grid_bearing_between(origin, {60.0093132213, 10.8853071546}, {59.9846079183, 10.9066899531}),
              155.78626574148097, 1e-7);
  EXPECT_NEAR(grid_bearing_between(origin, {59.9846079183, 10.9066899531}, {60.0093132213, 10.8853071546}),
              335.78626574148097, 1e-7);
}

}  // namespace
}  // namespace scnturn
