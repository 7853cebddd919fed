#!/usr/bin/python3
"""scnfit's azimuthal equidistant projection against GeographicLib's geodesic.

    /usr/bin/python3 tests/tools/geodesy_check.py <geodesy_points program>

On a table of origins (the equator, mid and high latitudes, near a pole, both
sides of the antimeridian), of distances (1, 10 and 50 km) and of every
bearing by 15 degrees: GeographicLib's direct geodesic gives a position, whose
FS units must be the distance and the bearing kept (256 metres to the FS
unit, North up) within 0.0001 FS units at 1 km, 0.001 at 10 km and 0.01 at
50 km; and the place in FS units carried back to degrees must be that position
within the same distance. Needs Debian's python3-geographiclib: without it
the check says so and ends with 77, which CTest counts as skipped.
"""
import math
import subprocess
import sys

try:
    from geographiclib.geodesic import Geodesic
except ImportError:
    print("skipped: GeographicLib for Python not found (Debian: python3-geographiclib)")
    sys.exit(77)

LIMITS = {1000: 0.0001, 10000: 0.001, 50000: 0.01}
ORIGINS = [(0, 0), (47.4502, -122.3088), (-33.9461, 151.1772), (64.13, -21.94), (78.2461, 15.4656),
           (-77.85, 166.67), (85.5, 40), (0.5, 179.9), (-12.3, -179.95)]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    cases, lines = [], []
    for lat0, lon0 in ORIGINS:
        for metres, limit in LIMITS.items():
            for bearing in range(0, 360, 15):
                g = Geodesic.WGS84.Direct(lat0, lon0, bearing, metres)
                e = metres / 256 * math.sin(math.radians(bearing))
                n = metres / 256 * math.cos(math.radians(bearing))
                cases.append((lat0, lon0, metres, bearing, limit, e, n, g["lat2"], g["lon2"]))
                lines.append(f"{lat0!r} {lon0!r} {g['lat2']!r} {g['lon2']!r} {e!r} {n!r}")
    run = subprocess.run([sys.argv[1]], input="\n".join(lines) + "\n", capture_output=True, text=True, timeout=60)
    got = [list(map(float, line.split())) for line in run.stdout.split("\n") if line]
    if run.returncode != 0 or len(got) != len(cases):
        print(f"geodesy check: the program gave {len(got)} lines for {len(cases)} (exit {run.returncode})")
        return 1
    worst = {m: 0.0 for m in LIMITS}
    for (lat0, lon0, metres, bearing, limit, e, n, lat2, lon2), (ge, gn, blat, blon) in zip(cases, got):
        off = math.hypot(ge - e, gn - n)
        back = Geodesic.WGS84.Inverse(lat2, lon2, blat, blon)["s12"] / 256
        worst[metres] = max(worst[metres], off, back)
        if off > limit or back > limit:
            print(f"geodesy check: FAILED at {lat0},{lon0}, {metres} m at {bearing} degrees: off by {off:.6g} FS "
                  f"units, and back by {back:.6g} (limit {limit})")
            return 1
    print("geodesy check: " + ", ".join(f"{m // 1000} km: {w:.2g} FS units at worst" for m, w in worst.items()) +
          f" ({len(cases)} positions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
