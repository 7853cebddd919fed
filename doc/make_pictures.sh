#!/usr/bin/env bash
# The README's pictures: the sample airfield and its traffic turned by 30 and
# by 180 degrees, drawn by scnplot into build/pictures, made PNG there by
# rsvg-convert (Debian: librsvg2-bin), and then copied into doc/.
#   doc/make_pictures.sh
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || { echo "make_pictures: needs rsvg-convert (Debian: librsvg2-bin)"; exit 1; }
cmake --preset release >/dev/null
cmake --build --preset release --target scnplot make_sample >/dev/null
out=build/pictures
mkdir -p "$out"
build/release/make_sample "$out"
for angle in 30 180; do
  (cd "$out" && ../release/scnplot AIRPORT.SC1 "$angle" /D >"airport-$angle.svg")
  rsvg-convert "$out/airport-$angle.svg" -o "$out/airport-$angle.png"
  cp "$out/airport-$angle.png" doc/
  echo "doc/airport-$angle.png"
done
