#!/usr/bin/env bash
# Source coverage of the fuzz target over a corpus, by llvm-cov: builds an
# instrumented fuzz target in build/coverage, replays the corpus once and prints the
# report for the walkers, then the lines of the two record dispatches that
# were never executed (none, when the corpus reaches every case).
#
#   fuzz/coverage.sh [corpus-folder]      (default: fuzz/corpus)
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=$(realpath "${1:-fuzz/corpus}")
CXX=clang++ cmake -S . -B build/coverage -DSCNTURN_FUZZ=ON -DSCNTURN_COVERAGE=ON -DSCNTURN_TESTS=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/coverage -j --target scnturn_fuzz >/dev/null
rm -f build/coverage/*.profraw
LLVM_PROFILE_FILE="$PWD/build/coverage/fuzz-%p.profraw" ./build/coverage/scnturn_fuzz -runs=0 "$corpus" >/dev/null 2>&1
llvm-profdata merge -sparse build/coverage/*.profraw -o build/coverage/fuzz.profdata
llvm-cov report ./build/coverage/scnturn_fuzz -instr-profile=build/coverage/fuzz.profdata src/
echo
echo "Record dispatch lines never executed (static walker, dynamic walker):"
for f in src/walkers/static_walker.cpp src/walkers/dynamic_walker.cpp; do
  llvm-cov show ./build/coverage/scnturn_fuzz -instr-profile=build/coverage/fuzz.profdata "$f" \
    | grep -E '^ +[0-9]+\| +0\|.*(case |default:|return )' || echo "  $f: none"
done
