// Positions on the WGS 84 ellipsoid, as charts and airport data give them,
// carried to the scene's FS units and back: the azimuthal equidistant
// projection about an origin (the distance and the bearing from it kept,
// North up, 256 metres to the FS unit), by Vincenty's inverse and direct
// formulae; and degrees as charts write them.
#pragma once

#include <string>

#include "fit/turn_fit.h"

namespace scnturn {

struct GeoPosition {
  double lat = 0, lon = 0;  // degrees, North and East positive
};

// The geodesic between two positions: its length in metres and its
// azimuths (degrees clockwise from North) at the first and at the second.
struct Geodesic {
  double metres = 0, azimuth1 = 0, azimuth2 = 0;
};
Geodesic geodesic_inverse(GeoPosition from, GeoPosition to);

// Where the geodesic from `from` at `azimuth` degrees runs `metres` to, and
// its azimuth there.
struct GeoReached {
  GeoPosition at;
  double azimuth = 0;
};
GeoReached geodesic_direct(GeoPosition from, double azimuth, double metres);

// The scene's place of a position in degrees: the origin at `origin_at`.
struct GeoOrigin {
  GeoPosition geo;
  FitPosition at;  // FS units
};
FitPosition geo_to_fs(const GeoOrigin& origin, GeoPosition p);
GeoPosition fs_to_geo(const GeoOrigin& origin, FitPosition p);

// Directions in the scene's grid. The projection keeps North up at the
// origin alone: elsewhere a meridian leans on the grid's North by the
// meridian convergence, and far out the projection, which keeps distances
// from the origin but not angles, shears directions a little too (at most
// 6e-4 degrees 50 km out, 0.06 at 500 km). The grid bearing at `at` of the
// direction whose true bearing there is `true_bearing`: the bearing of the
// chord between the places 1 FS unit along it on either side, 0 to 360.
double grid_bearing(const GeoOrigin& origin, GeoPosition at, double true_bearing);

// The bearing of the grid's North clockwise from true North at `at`, in
// degrees (positive East of the origin in the northern hemisphere, where the
// meridians lean towards the pole): a true bearing less this is the grid's,
// but for the shear.
double meridian_convergence(const GeoOrigin& origin, GeoPosition at);

// The grid bearing from one position's place in FS units to another's, 0 to
// 360 degrees: a runway's by its two ends.
double grid_bearing_between(const GeoOrigin& origin, GeoPosition from, GeoPosition to);

// A latitude or a longitude as charts write it: decimal degrees with a sign
// or a hemisphere letter ("47.4502", "47.4502N", "122.3088W"), degrees,
// minutes and seconds ("47°27'00.72\"N", "47d27'00.72\"N", "47 27 00.72 N")
// and the sector files' "N047.27.00.720". False, with `error` saying why, for
// text that is none, a sign and a hemisphere letter together, a latitude
// beyond 90 or a longitude beyond 180.
bool parse_degrees(const std::string& text, bool latitude, double& degrees, std::string& error);

// "LAT,LON" into a position, each as parse_degrees reads it.
bool parse_geo(const std::string& text, GeoPosition& p, std::string& error);

// A position as the report writes it: "47.4502031N 122.3087923W".
std::string geo_text(GeoPosition p);

}  // namespace scnturn
