#!/bin/sh
# Each folder of src/ includes only folders below it (and itself): the
# arithmetic, the image and the format's facts, and the run's state at the
# bottom, the programs on top. Tests beside their
# subject are left out; they may reach up to build a run.
#   tools/check_layers.sh <src folder>
set -eu
src=${1:-src}
rank() {
  case $1 in
    numeric) echo 0 ;; image) echo 1 ;; state) echo 2 ;; listing) echo 3 ;; geometry) echo 4 ;;
    walkers) echo 5 ;; plot | fit) echo 6 ;; run) echo 7 ;; *) echo 8 ;;
  esac
}
status=0
for file in "$src"/*/*.h "$src"/*/*.cpp; do
  case $file in *_test.cpp) continue ;; esac
  folder=$(basename "$(dirname "$file")")
  own=$(rank "$folder")
  for used in $(sed -n 's|^#include "\([a-z_]*\)/.*"|\1|p' "$file" | sort -u); do
    [ "$used" = "$folder" ] && continue
    if [ "$(rank "$used")" -ge "$own" ]; then
      echo "$file: includes $used/, which is not below $folder/"
      status=1
    fi
  done
done
exit $status
