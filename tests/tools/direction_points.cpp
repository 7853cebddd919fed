// Directions in the grid for the check against GeographicLib: each line of
// standard input "LAT0 LON0 LAT LON BEARING LAT2 LON2" (an origin at E 0,
// N 0, a place, a true bearing there, and a second place) gives "CONVERGENCE
// GRID GRID2": the meridian convergence at the place, the grid bearing of
// the true bearing there, and the grid bearing from the place to the second.
#include <cstdio>

#include "fit/geodesy.h"

int main() {
  using namespace scnturn;
  double lat0, lon0, lat, lon, bearing, lat2, lon2;
  while (std::scanf("%lf %lf %lf %lf %lf %lf %lf", &lat0, &lon0, &lat, &lon, &bearing, &lat2, &lon2) == 7) {
    GeoOrigin origin{{lat0, lon0}, {0, 0}};
    std::printf("%.12f %.12f %.12f\n", meridian_convergence(origin, {lat, lon}),
                grid_bearing(origin, {lat, lon}, bearing),
                grid_bearing_between(origin, {lat, lon}, {lat2, lon2}));
  }
  return 0;
}
