#!/usr/bin/env bash
# The benchmark: scnturn side by side with cp (rotation) and xxd (listing) on
# the largest scenery files the format holds (one of them dense in delta
# points, and ../shared/bench/DENSE.SC1, full to the format's limit with every
# kind of object), instructions per record at three sizes, scnplot beside scnturn on a
# file whose table entries share one path, the build with the software
# extended type against the native one, scnfit with ten wanted positions
# against one scnturn run, the WebAssembly build in Node against
# the native one, the time to read one switch argument of 131,070
# characters, scnfit on a constraints file of 4 MiB, and a fit over a
# library of 20,000 files (of a runway, of two points) against the given
# angle's run.
# Prints a table and writes build/bench/results-<time>.csv.
#
#   bench/run.sh [runs]     wall times: batches of `runs` runs (default 20), 9 of each
#                           command taken turn about; the ratio is the median of
#                           the 9 pairs' ratios
#
# Instructions are counted by valgrind's callgrind (deterministic); peak memory
# is the maximum resident set from /usr/bin/time, median of 5 runs.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-20}

for tool in valgrind /usr/bin/time xxd; do
  command -v "$tool" >/dev/null || { echo "bench: needs $tool (Debian: valgrind, time, xxd)"; exit 1; }
done
cmake --preset release >/dev/null
cmake --build --preset release --target scnturn scnplot scnfit make_bench_files >/dev/null
cmake --preset soft >/dev/null
cmake --build --preset soft --target scnturn >/dev/null
work=build/bench
mkdir -p "$work"
(cd "$work" && ../release/make_bench_files .)
# The shared file full to the format's limit (3,460 delta points, 728 mountain
# points, 546 triangles), where it is: ../shared/bench/ beside the clone, or
# SCNTURN_BENCH_FILES.
files=(FULL.SC1 DELTAS.SC1 FULL.DY1)
dense=${SCNTURN_BENCH_FILES:-../shared/bench}/DENSE.SC1
if [ -f "$dense" ]; then
  cp "$dense" "$work/DENSE.SC1"
  files+=(DENSE.SC1)
else
  echo "bench: no $dense; its rows are left out"
fi
cd "$work"
scnturn=../release/scnturn
scnplot=../release/scnplot
soft=../soft/scnturn
center=(/N1073741824 /E1073741824)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

batch_us() {  # wall time of one run, microseconds, over a batch of `runs` runs
  local start end
  start=$(date +%s%N)
  for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
  end=$(date +%s%N)
  echo $(((end - start) / 1000 / runs))
}

# Wall times of two commands, in 9 pairs of batches taken turn about, so that
# a change in the machine's load falls on both: prints the median batch of
# each and the median of the pairs' ratios.
wall_pair() {  # ours... -- theirs...
  local ours=() theirs=() a b
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  for _ in 1 2 3 4 5 6 7 8 9; do
    a=$(batch_us "${ours[@]}")
    b=$(batch_us "${theirs[@]}")
    echo "$a $b"
  done >pairs.txt
  echo "$(cut -d' ' -f1 pairs.txt | median) $(cut -d' ' -f2 pairs.txt | median)" \
    "$(awk '{ printf "%.4f\n", $1 / $2 }' pairs.txt | median)"
}

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p'
}

peak_kb() {
  for _ in 1 2 3 4 5; do /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; done | median
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

records() { awk -F, -v f="$1" '$1 == f { print $3 }' records.csv; }

csv="results-$(date -u +%Y%m%dT%H%M%SZ).csv"
echo "measure,file,scnturn,other,ratio,target" >"$csv"
row() {  # measure file ours theirs target [ratio]
  local r=${6:-$(ratio "$3" "$4")}
  r=$(awk -v r="$r" 'BEGIN { printf "%.2f", r }')
  printf '%-28s %-10s %12s %12s %7s   (target %s)\n' "$1" "$2" "$3" "$4" "$r" "$5"
  echo "$1,$2,$3,$4,$r,$5" >>"$csv"
}
wall_row() {  # measure file target ours... -- theirs...
  local measure=$1 file=$2 target=$3 ours theirs r
  shift 3
  read -r ours theirs r < <(wall_pair "$@")
  row "$measure" "$file" "$ours" "$theirs" "$target" "$r"
}

printf '%-28s %-10s %12s %12s %7s\n' measure file scnturn other ratio
for f in "${files[@]}"; do
  args=("$f" 33.3)
  [ "$f" = FULL.DY1 ] && args+=("${center[@]}")
  wall_row "wall us vs cp" "$f" "<= 1.2" "$scnturn" "${args[@]}" -- cp "$f" copy
  row "instructions vs cp" "$f" "$(instructions "$scnturn" "${args[@]}")" "$(instructions cp "$f" copy)" "<= 1.5"
  row "peak KB vs cp" "$f" "$(peak_kb "$scnturn" "${args[@]}")" "$(peak_kb cp "$f" copy)" "<= 1.5"
  wall_row "/T wall us vs xxd" "$f" "<= 1.0" "$scnturn" "${args[@]}" /T -- xxd "$f"
  row "/T instructions vs xxd" "$f" "$(instructions "$scnturn" "${args[@]}" /T)" "$(instructions xxd "$f")" "<= 1.0"
done

# One switch argument as long as the system takes (131,070 characters of
# "/X"): the command line is read in time linear in its length.
long=$(printf '/X%.0s' $(seq 65535))
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$scnturn" FULL.SC1 33.3 "$long" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
done >long.txt
long_ms=$(median <long.txt | awk '{ printf "%.2f", $1 / 1000 }')
printf '%-28s %-10s %12s %12s %7s   (target %s)\n' "131,070-char switch, ms" FULL.SC1 "$long_ms" - - "linear"
echo "131070-char switch ms,FULL.SC1,$long_ms,,,linear" >>"$csv"

# scnplot on the largest file whose 682 table entries share one path: its
# map is drawn once, in bounded memory and size, within 5 times scnturn's time.
shared=(SHARED.DY1 30 "${center[@]}")
"$scnplot" "${shared[@]}" >shared.svg || { echo "bench: scnplot failed on SHARED.DY1"; exit 1; }
wall_row "scnplot wall us vs scnturn" SHARED.DY1 "<= 5.0" "$scnplot" "${shared[@]}" -- "$scnturn" "${shared[@]}"
row "scnplot peak KB" SHARED.DY1 "$(peak_kb "$scnplot" "${shared[@]}")" 51200 "< 50 MB"
row "scnplot SVG bytes" SHARED.DY1 "$(stat -c %s shared.svg)" 20971520 "< 20 MB"

# And on the largest file whose table entries walk ever shorter tails of one
# path: a million locations, no two walks alike, past what the map keeps.
overlap=(OVERLAP.DY1 30 "${center[@]}")
"$scnplot" "${overlap[@]}" >overlap.svg || { echo "bench: scnplot failed on OVERLAP.DY1"; exit 1; }
wall_row "scnplot wall us vs scnturn" OVERLAP.DY1 "<= 5.0" "$scnplot" "${overlap[@]}" -- "$scnturn" "${overlap[@]}"
row "scnplot peak KB" OVERLAP.DY1 "$(peak_kb "$scnplot" "${overlap[@]}")" 51200 "< 50 MB"
row "scnplot SVG bytes" OVERLAP.DY1 "$(stat -c %s overlap.svg)" 20971520 "< 20 MB"

# scnfit with ten wanted positions, taken from scnturn's listing of a turn by
# 33.3 degrees, against one scnturn run on the same file: the fit, its angle
# text's search and the read-back cost at most 20 times the run.
fit_file=${files[${#files[@]}-1]}  # DENSE.SC1 where it is
mapfile -t fit_points < <("$scnturn" "$fit_file" 33.3 /T | awk '
  /Original:/ { split($0, a, /[(),]/); e = a[2]; n = a[3] }
  /Rotated:/ && e != "" { split($0, b, /[(),]/); pts[++count] = "--point=" e "," n ":" b[5] "," b[6]; e = "" }
  END { step = int(count / 10); if (step < 1) step = 1; for (i = 1; i <= count && shown < 10; i += step) { print pts[i]; ++shown } }')
row "scnfit instructions vs scnturn" "$fit_file" "$(instructions ../release/scnfit "${fit_points[@]}" "$fit_file")" \
  "$(instructions "$scnturn" "$fit_file" 33.3)" "<= 20"

# scnfit on a library. A folder of 2,000 copies of DENSE.SC1 turned into a
# new folder against cp -r copying it, each run into a folder of its own
# (removed after, untimed), in 9 pairs taken turn about; the machine's cores
# beside it, since the turn is work for the processor where cp waits on the
# system: at most 1.5 times cp on 8 cores or more, 1.5 x 8 / cores below.
if [ -f DENSE.SC1 ]; then
  rm -rf library && mkdir library
  ../release/make_bench_files --copies 2000 DENSE.SC1 library
  cores=$(nproc)
  one_wall_us() {  # command... : the wall time of one run, microseconds
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  }
  for i in 1 2 3 4 5 6 7 8 9; do
    a=$(one_wall_us ../release/scnfit --angle=30 --apply --out="turned$i" library)
    b=$(one_wall_us cp -r library "copied$i")
    rm -rf "turned$i" "copied$i"
    echo "$a $b"
  done >library.txt
  lib_target=$(awk -v c="$cores" 'BEGIN { t = c >= 8 ? 1.5 : 1.5 * 8 / c; printf "<= %.2f (%d cores)", t, c }')
  row "library wall us vs cp -r" "2000xDENSE" "$(cut -d' ' -f1 library.txt | median)" \
    "$(cut -d' ' -f2 library.txt | median)" "$lib_target" "$(awk '{ printf "%.4f\n", $1 / $2 }' library.txt | median)"
  # Instructions of one more library file, on one thread, against a whole
  # scnturn run of it: 21 files less 1, over 20.
  rm -rf few one && mkdir few one
  ../release/make_bench_files --copies 21 DENSE.SC1 few
  cp few/L00001.SC1 one/
  i21=$(instructions ../release/scnfit --jobs=1 --angle=30 --apply --out=few_out few)
  i1=$(instructions ../release/scnfit --jobs=1 --angle=30 --apply --out=one_out one)
  rm -rf few_out one_out
  row "library file instr vs scnturn" DENSE.SC1 "$(((i21 - i1) / 20))" "$(instructions "$scnturn" DENSE.SC1 30)" "<= 1.1"
  # A hundred wanted positions, as the ten above are taken.
  mapfile -t hundred < <("$scnturn" DENSE.SC1 33.3 /T | awk '
    /Original:/ { split($0, a, /[(),]/); e = a[2]; n = a[3] }
    /Rotated:/ && e != "" { split($0, b, /[(),]/); pts[++count] = "--point=" e "," n ":" b[5] "," b[6]; e = "" }
    END { step = int(count / 100); if (step < 1) step = 1; for (i = 1; i <= count && shown < 100; i += step) { print pts[i]; ++shown } }')
  row "scnfit 100 points vs scnturn" DENSE.SC1 "$(instructions ../release/scnfit "${hundred[@]}" DENSE.SC1)" \
    "$(instructions "$scnturn" DENSE.SC1 33.3)" "<= 15"
  wall_row "scnfit 100 points wall us" DENSE.SC1 "<= 15" ../release/scnfit "${hundred[@]}" DENSE.SC1 -- \
    "$scnturn" DENSE.SC1 33.3
  rm -rf library few one
fi
# Peak memory of a library of 20,000 files of 777 bytes (the sample
# airport), turned and written: bounded, whatever the number of files.
rm -rf small && mkdir small
../release/make_bench_files --copies 20000 ../../examples/AIRPORT.SC1 small
for _ in 1 2 3 4 5; do
  rm -rf small_out
  /usr/bin/time -f %M ../release/scnfit --angle=30 --apply --out=small_out small 2>&1 >/dev/null | tail -n 1
done | median >small.txt
row "scnfit peak KB, 20000 files" AIRPORT.SC1 "$(cat small.txt)" 65536 "<= 64 MB"
# A fit over the same 20,000 files, the report alone, against the given
# angle's run: the runway of every file, and two points of the first, each
# within 1.5 times the angle's wall time and 64 MB.
angle_run=(../release/scnfit --angle=30 small)
runway_fit=(../release/scnfit --runway=13:140 small)
point_fit=(../release/scnfit --point=20996.75,15000.5:20997,15001 --point=21001,15001.25:21001.2,15001 small)
wall_row "runway fit wall us vs angle" "20000 files" "<= 1.5" "${runway_fit[@]}" -- "${angle_run[@]}"
row "runway fit peak KB" "20000 files" "$(peak_kb "${runway_fit[@]}")" 65536 "<= 64 MB"
wall_row "2-point fit wall us vs angle" "20000 files" "<= 1.5" "${point_fit[@]}" -- "${angle_run[@]}"
row "2-point fit peak KB" "20000 files" "$(peak_kb "${point_fit[@]}")" 65536 "<= 64 MB"
rm -rf small small_out

# A constraints file of the most scnfit reads (4 MiB), of runway rows or of
# point rows, on the sample airport: read, fitted and each row left out in
# time linear in the rows.
cp ../../examples/AIRPORT.SC1 .
for kind in runways points; do
  ../release/make_bench_files --constraints "$kind" "$kind.csv"
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    ../release/scnfit --constraints="$kind.csv" AIRPORT.SC1 >/dev/null 2>&1
    end=$(date +%s%N)
    echo $(((end - start) / 1000))
  done | median >constraints.txt
  ms=$(awk '{ printf "%.0f", $1 / 1000 }' constraints.txt)
  printf '%-28s %-10s %12s %12s %7s   (target %s)\n' "4 MiB constraints file, ms" "$kind" "$ms" - - "< 2000"
  echo "4 MiB constraints file ms,$kind,$ms,,,< 2000" >>"$csv"
done
rm -f runways.csv points.csv

# The software extended type, which every platform without the x87 format
# runs, against the native one.
for f in "${files[@]}"; do
  args=("$f" 33.3)
  [ "$f" = FULL.DY1 ] && args+=("${center[@]}")
  row "soft instructions vs native" "$f" "$(instructions "$soft" "${args[@]}")" \
    "$(instructions "$scnturn" "${args[@]}")" "<= 2.0"
done

# The WebAssembly build through its interface in Node, the programs loaded,
# against the native program's whole run (when build/wasm is built: cmake
# --preset wasm && cmake --build --preset wasm).
if [ -f ../wasm/web/scnturn-api.mjs ] && command -v node >/dev/null; then
  node ../../bench/web_bench.mjs ../wasm/web "$runs" FULL.SC1 DELTAS.SC1 FULL.DY1 >web.txt
  while read -r f us; do
    args=("$f" 33.3)
    [ "$f" = FULL.DY1 ] && args+=("${center[@]}")
    native=$(for _ in 1 2 3 4 5 6 7 8 9; do batch_us "$scnturn" "${args[@]}"; done | median)
    row "wasm (Node) us vs native" "$f" "$us" "$native" "<= 3.0"
  done <web.txt
fi

echo
echo "instructions per record, less the run's fixed cost (EMPTY.SC1):"
base=$(instructions "$scnturn" EMPTY.SC1 33.3)
base_t=$(instructions "$scnturn" EMPTY.SC1 33.3 /T)
printf '%-10s %8s %14s %14s\n' file records "per record" "per record /T"
for f in SMALL.SC1 MEDIUM.SC1 FULL.SC1; do
  n=$(records "$f")
  plain=$(awk -v a="$(instructions "$scnturn" "$f" 33.3)" -v b="$base" -v n="$n" 'BEGIN { printf "%.1f", (a - b) / n }')
  listed=$(awk -v a="$(instructions "$scnturn" "$f" 33.3 /T)" -v b="$base_t" -v n="$n" 'BEGIN { printf "%.1f", (a - b) / n }')
  printf '%-10s %8s %14s %14s\n' "$f" "$n" "$plain" "$listed"
  echo "instructions per record,$f,$plain,$listed,," >>"$csv"
done
echo
echo "written: $work/$csv"
