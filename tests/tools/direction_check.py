#!/usr/bin/python3
"""scnfit's directions in the grid against GeographicLib's geodesic.

    /usr/bin/python3 tests/tools/direction_check.py <direction_points program>

With --origin a position lies in the azimuthal equidistant grid about the
origin, and so does a direction. At a place P the projection keeps the
distance from the origin and the bearing there (azi1): the geodesic from the
origin arrives at P with azi2 and runs on along the grid's bearing azi1, and
a step across it is stretched by s12 / m12 (its length over its reduced
length). So the true bearing t at P lies in the grid at

    azi1 + atan2(s12 / m12 * sin(t - azi2), cos(t - azi2)),

the meridian convergence is minus that for t = 0, and a runway's ends give
the bearing between their places as GeographicLib's geodesic projects them.

On a table of origins (the two places where the convergence was found, the
equator, high latitudes and a pole's edge in both hemispheres, both sides of
the antimeridian), of distances from 1 to 200 km, of bearings from the
origin by 30 degrees and of true bearings at the place by 45, each figure
must agree with GeographicLib's within 1e-6 degrees, a thousandth of what
the listing prints. The program's chord of 512 metres either side of the
place is parallel to the tangent far below that, and its ends, each within
micrometres (Vincenty's iterations end at 1e-13 radians), turn it by some
1e-8 degrees (3e-8 at worst when this was written); a runway's ends 3 km
apart, each within a micrometre, turn their bearing by less. A wrong sign
or a convergence taken at the origin is off by hundredths of a degree or
more. Needs Debian's python3-geographiclib:
without it the check says so and ends with 77, which CTest counts as
skipped.
"""
import math
import subprocess
import sys

try:
    from geographiclib.geodesic import Geodesic
except ImportError:
    print("skipped: GeographicLib for Python not found (Debian: python3-geographiclib)")
    sys.exit(77)

LIMIT = 1e-6  # degrees
ORIGINS = [(33.0, -97.0), (60.0, 10.0), (0, 0), (47.4502, -122.3088), (-33.9461, 151.1772), (64.13, -21.94),
           (78.2461, 15.4656), (-77.85, 166.67), (85.5, 40), (-84.0, -60.0), (0.5, 179.9), (-12.3, -179.95)]
DISTANCES = [1000, 10000, 50000, 200000]
RUNWAY = 3000  # metres between its ends
# The figures the convergence was first measured by: 10 km East of an origin
# at 33 N, and 50 km East of one at 60 N.
KNOWN = {(33.0, -97.0, 10000, 90): 0.06, (60.0, 10.0, 50000, 90): 0.78}


def reference(lat0, lon0, lat, lon, bearing):
    g = Geodesic.WGS84.Inverse(lat0, lon0, lat, lon, Geodesic.STANDARD | Geodesic.REDUCEDLENGTH)
    stretch = g["s12"] / g["m12"] if g["s12"] > 0 else 1.0

    def grid(t):
        d = math.radians(t - g["azi2"])
        return (g["azi1"] + math.degrees(math.atan2(stretch * math.sin(d), math.cos(d)))) % 360

    return -((grid(0) + 180) % 360 - 180), grid(bearing)


def projected(lat0, lon0, lat, lon):
    g = Geodesic.WGS84.Inverse(lat0, lon0, lat, lon)
    r = g["s12"] / 256
    return r * math.sin(math.radians(g["azi1"])), r * math.cos(math.radians(g["azi1"]))


def apart(a, b):
    return abs((a - b + 180) % 360 - 180)


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    cases, lines = [], []
    for lat0, lon0 in ORIGINS:
        for metres in DISTANCES:
            for out in range(0, 360, 30):
                p = Geodesic.WGS84.Direct(lat0, lon0, out, metres)
                for bearing in range(0, 360, 45):
                    end = Geodesic.WGS84.Direct(p["lat2"], p["lon2"], bearing, RUNWAY)
                    convergence, grid = reference(lat0, lon0, p["lat2"], p["lon2"], bearing)
                    (e1, n1), (e2, n2) = (projected(lat0, lon0, p["lat2"], p["lon2"]),
                                          projected(lat0, lon0, end["lat2"], end["lon2"]))
                    ends = math.degrees(math.atan2(e2 - e1, n2 - n1)) % 360
                    cases.append((lat0, lon0, metres, out, bearing, convergence, grid, ends))
                    lines.append(f"{lat0!r} {lon0!r} {p['lat2']!r} {p['lon2']!r} {bearing!r} "
                                 f"{end['lat2']!r} {end['lon2']!r}")
    run = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True, text=True, timeout=120)
    got = [list(map(float, line.split())) for line in run.stdout.split("\n") if line]
    if run.returncode != 0 or len(got) != len(cases):
        print(f"direction check: the program gave {len(got)} lines for {len(cases)} (exit {run.returncode})")
        return 1
    worst = [0.0, 0.0, 0.0]
    for (lat0, lon0, metres, out, bearing, *want), have in zip(cases, got):
        offs = [apart(h, w) for h, w in zip(have, want)]
        worst = [max(a, b) for a, b in zip(worst, offs)]
        if max(offs) > LIMIT:
            print(f"direction check: FAILED {metres} m from {lat0},{lon0} at {out} degrees, true bearing "
                  f"{bearing}: convergence, grid bearing and ends' bearing {have}, GeographicLib's {want}")
            return 1
        known = KNOWN.get((lat0, lon0, metres, out))
        if known is not None and bearing == 0 and abs(have[0] - known) > 0.005:
            print(f"direction check: FAILED {metres} m East of {lat0},{lon0}: convergence {have[0]}, not {known}")
            return 1
    print(f"direction check: at worst {worst[0]:.2g} degrees in the convergence, {worst[1]:.2g} in a grid "
          f"bearing, {worst[2]:.2g} in a runway's ends' bearing ({len(cases)} places and bearings)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
