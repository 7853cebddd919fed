#!/usr/bin/env bash
# Runs node with Debian 12's Node 18, unpacked once from Debian's packages into
# <folder> (no install: dpkg -x of nodejs and libnode108), so that the web
# interface is held to the oldest Node it supports beside the machine's own.
#   tools/node18.sh <folder> <node arguments...>
set -euo pipefail
folder=$(realpath -m "$1")
shift
if [ ! -x "$folder/usr/bin/node" ]; then
  version=$(apt-cache madison nodejs | awk '$3 ~ /^18\./ { print $3; exit }')
  [ -n "$version" ] || { echo "node18.sh: no Node 18 among Debian's packages"; exit 1; }
  debs=$(mktemp -d)
  trap 'rm -rf "$debs"' EXIT
  chmod 777 "$debs"  # apt downloads as its own user
  (cd "$debs" && apt-get download -qq "nodejs=$version" "libnode108=$version")
  for deb in "$debs"/*.deb; do dpkg -x "$deb" "$folder"; done
fi
LD_LIBRARY_PATH=$folder/usr/lib/x86_64-linux-gnu exec "$folder/usr/bin/node" "$@"
