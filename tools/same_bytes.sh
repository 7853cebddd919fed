#!/usr/bin/env bash
# Runs every case of a make_same_bytes_cases folder through each build's
# scnturn and checks that all of them write the same files and the same
# listing (the buffer address line masked: it is where the image happens to
# be). A build is given as its scnturn, and an emulator with its arguments
# before it where the build is for another machine:
#
#   tools/same_bytes.sh <cases folder> <name>=<scnturn> [<name>=<emulator...;scnturn>] ...
#   e.g. tools/same_bytes.sh cases native=build/release/scnturn \
#          "aarch64=qemu-aarch64 -L /usr/aarch64-linux-gnu;build/aarch64/scnturn"
set -euo pipefail
cases=$1
shift
if [ -n "${SAME_BYTES_WORK:-}" ]; then  # kept, to look into
  work=$SAME_BYTES_WORK
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi

names=()
for build in "$@"; do
  name=${build%%=*}
  command=${build#*=}
  program=${command##*;}
  emulator=""
  [ "$program" != "$command" ] && emulator=${command%;*}
  RUNNER="$emulator $(readlink -f "$program")"
  CASES=$(readlink -f "$cases")
  OUT="$work/$name"
  export RUNNER CASES OUT
  mkdir -p "$OUT"
  start=$(date +%s)
  # Each case in a folder of its own, holding its file (and the dynamic file
  # of the same stem), then only what the run wrote.
  nl -b a -w 1 -s ' ' "$cases/cases.txt" | xargs -P "${SAME_BYTES_JOBS:-$(nproc)}" -L 1 sh -c '
    n=$1
    shift
    dir="$OUT/$n"
    mkdir "$dir"
    cp "$CASES/$1" "$dir/"
    stem=${1%.*}
    [ -f "$CASES/$stem.DY1" ] && cp "$CASES/$stem.DY1" "$dir/"
    run() { (cd "$dir" && $RUNNER "$@" >listing.txt 2>stderr.txt; echo "exit $?" >>stderr.txt); }
    # Every failure of the program says why on standard output, and it never
    # ends with 127; a failure that says nothing, or an end with 127, is the
    # emulator failing to start it or to end (wine, now and then, when many
    # start at once; once its loader asserted at exit): such a case is run
    # again, up to three times in all.
    emulator_failed() {
      grep -qx "exit 127" "$dir/stderr.txt" ||
        { [ ! -s "$dir/listing.txt" ] && ! grep -qx "exit 0" "$dir/stderr.txt"; }
    }
    run "$@"
    for _ in 1 2; do emulator_failed && run "$@"; done
    sed -i "s/^Scenery buffer allocated at .*/Scenery buffer allocated at ADDRESS/" "$dir/listing.txt"
    find "$dir" -maxdepth 1 -type f ! -name "*@*" ! -name listing.txt ! -name stderr.txt -delete
  ' sh
  echo "same bytes: $name ran $(wc -l <"$cases/cases.txt") cases in $(($(date +%s) - start)) s"
  names+=("$name")
done

status=0
files=$(find "$work/${names[0]}" -type f | wc -l)
for name in "${names[@]:1}"; do
  if ! diff -r "$work/${names[0]}" "$work/$name" >"$work/diff.txt"; then
    echo "same bytes: ${names[0]} and $name differ:"
    head -n 40 "$work/diff.txt"
    status=1
  fi
done
[ $status -eq 0 ] && echo "same bytes: ${names[*]} agree on all $files files ($(wc -l <"$cases/cases.txt") cases: outputs, listings, messages and exit codes)"
exit $status
