#!/usr/bin/env bash
# The .deb as Debian's own checker sees it: cpack builds the package and lintian,
# with its pedantic, informational and experimental tags on, reports nothing at all
# (no error, no warning, no pedantic or informational tag). The package's one
# override is for the single tag that does not apply to a package the project
# builds itself, and it must still be the only tag overridden.
#   lintian.sh path/to/build-dir
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1

needs lintian
cpack --config "$BUILD/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
debs=("$E2E_TMP"/pkg/*.deb)
[ "${#debs[@]}" = 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single .deb: ${debs[*]}"
echo "lintian $(lintian --version | awk '{ print $2 }') on $(basename "${debs[0]}")"

status=0
lintian --pedantic --display-info --display-experimental --show-overrides --tag-display-limit 0 \
  "${debs[0]}" >"$E2E_TMP/lintian.txt" 2>"$E2E_TMP/lintian.err" || status=$?
cat "$E2E_TMP/lintian.txt"
tags=$(grep -E '^[EWIPXC]: ' "$E2E_TMP/lintian.txt" || true)
[ -z "$tags" ] || fail "lintian reports: $tags"
[ "$status" = 0 ] || fail "lintian exited with status $status: $(cat "$E2E_TMP/lintian.err")"
overridden=$(sed -n 's/^O: queuesaver: \([^ ]*\).*/\1/p' "$E2E_TMP/lintian.txt" | sort -u)
[ "$overridden" = initial-upload-closes-no-bugs ] || fail "tags overridden: ${overridden:-none}"
echo "ok lintian reports no tag; the one override still matches"
