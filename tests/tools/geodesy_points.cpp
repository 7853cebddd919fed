// The projection for the check against GeographicLib: each line of standard
// input "LAT0 LON0 LAT LON E N" (an origin at E 0, N 0, a position in degrees,
// and a place in FS units) gives "E N LAT LON": the position in FS units and
// the place in degrees, to the digits the check compares.
#include <cstdio>

#include "fit/geodesy.h"

int main() {
  using namespace scnturn;
  double lat0, lon0, lat, lon, e, n;
  while (std::scanf("%lf %lf %lf %lf %lf %lf", &lat0, &lon0, &lat, &lon, &e, &n) == 6) {
    GeoOrigin origin{{lat0, lon0}, {0, 0}};
    FitPosition at = geo_to_fs(origin, {lat, lon});
    GeoPosition back = fs_to_geo(origin, {e, n});
    std::printf("%.9f %.9f %.12f %.12f\n", at.east, at.north, back.lat, back.lon);
  }
  return 0;
}
