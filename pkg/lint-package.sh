#!/bin/sh
# Builds the Debian package from a configured and built tree and checks it with
# lintian: no error, no warning and no pedantic tag, and overrides only for
# the tags that pkg/lintian-overrides may hold, each with its reason beside it
# (it holds one: scnturn's static link).
#   pkg/lint-package.sh build/release
set -eu
build=$1
here=$(dirname "$0")
if grep -vE '^(#|$|scnturn: (bogus-mail-host|statically-linked-binary) )' "$here/lintian-overrides"; then
  echo "lintian override for a tag that may not be overridden (above)"
  exit 1
fi
(cd "$build" && rm -f scnturn_*.deb && cpack -G DEB >/dev/null)
status=0
lintian --pedantic --fail-on error,warning,pedantic "$build"/scnturn_*.deb >"$build/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$build/lintian.log" || true
if [ "$status" -ne 0 ]; then
  echo "lintian found errors or warnings (exit $status)"
  exit 1
fi
echo "lintian: $(ls "$build"/scnturn_*.deb) has no errors, warnings or pedantic tags"
