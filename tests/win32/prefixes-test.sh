#!/usr/bin/env bash
# Run after the tests of the Windows program: nothing in the build's display
# prefixes was written since the build made them. Tests copy them while others
# run, so each test runs Wine only in a copy of its own (or the display fixture's);
# Wine writes into any prefix it runs in, and through the hard-linked system
# folder a write in place would reach the build's prefix too.
#   prefixes-test.sh <build dir>
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
changed="$(find "$QS_BUILD"/wineprefix-{display,144,dual} -newer "$QS_BUILD/wineprefixes.ready" | head -n 20)"
[ -z "$changed" ] || fail "written while the tests ran:"$'\n'"$changed"
echo "ok: the build's display prefixes are as the build made them"
