#!/usr/bin/env bash
# The benchmark: scnturn side by side with cp (rotation) and xxd (listing) on
# the largest scenery files the format holds, and instructions per record at
# three sizes. Prints a table and writes build/bench/results-<time>.csv.
#
#   bench/run.sh [runs]     wall times: medians of 7 batches of `runs` runs (default 20)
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
cmake --build --preset release --target scnturn make_bench_files >/dev/null
work=build/bench
mkdir -p "$work"
(cd "$work" && ../release/make_bench_files .)
cd "$work"
scnturn=../release/scnturn
center=(/N1073741824 /E1073741824)

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

wall_us() {  # wall time of one run, microseconds: the median over 7 batches of `runs` runs
  for _ in 1 2 3 4 5 6 7; do
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    echo $(((end - start) / 1000 / runs))
  done | median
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
row() {  # measure file ours theirs target
  local r
  r=$(ratio "$3" "$4")
  printf '%-28s %-10s %12s %12s %7s   (target %s)\n' "$1" "$2" "$3" "$4" "$r" "$5"
  echo "$1,$2,$3,$4,$r,$5" >>"$csv"
}

printf '%-28s %-10s %12s %12s %7s\n' measure file scnturn other ratio
for f in FULL.SC1 FULL.DY1; do
  args=("$f" 33.3)
  [ "$f" = FULL.DY1 ] && args+=("${center[@]}")
  row "wall us vs cp" "$f" "$(wall_us "$scnturn" "${args[@]}")" "$(wall_us cp "$f" copy)" "<= 1.2"
  row "instructions vs cp" "$f" "$(instructions "$scnturn" "${args[@]}")" "$(instructions cp "$f" copy)" "<= 1.5"
  row "peak KB vs cp" "$f" "$(peak_kb "$scnturn" "${args[@]}")" "$(peak_kb cp "$f" copy)" "<= 1.5"
  row "/T wall us vs xxd" "$f" "$(wall_us "$scnturn" "${args[@]}" /T)" "$(wall_us xxd "$f")" "<= 1.0"
  row "/T instructions vs xxd" "$f" "$(instructions "$scnturn" "${args[@]}" /T)" "$(instructions xxd "$f")" "<= 1.0"
done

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
