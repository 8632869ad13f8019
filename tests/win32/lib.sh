# shellcheck shell=bash
# Shared by the tests of QueueSaver.scr and its benchmark: the tests' library
# (waits, X servers, Wine), Wine in the build tree's display prefix (or the one
# in QS_WINEPREFIX), the shared Xvfb display, and the build's helper programs.
# Source it with the build directory in QS_BUILD.
: "${QS_BUILD:?QS_BUILD must name the win32 build directory}"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/x11.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/wine.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/held_scene.sh"
export WINEPREFIX="${QS_WINEPREFIX:-$QS_BUILD/wineprefix-display}"
SCR="$QS_BUILD/QueueSaver.scr"

# A folder of the test's own in the build tree, where a copy of a prefix can
# hard-link the build's, removed when the test ends: its path in $work.
make_work() {
  work=$(mktemp -d "$QS_BUILD/$1.XXXXXX")
  at_exit "rm -rf '$work'"
}

# Uses the display the test fixture started, and brings the prefix's Wine session
# up on it. The session runs in the fixture's copy of the prefix (see xvfb.sh),
# never in the build's own, which other tests copy while this one runs; the
# fixture ends it.
use_fixture_display() {
  [ -s "$QS_BUILD/xvfb/display" ] || fail "no Xvfb display (the fixture did not run)"
  export WINEPREFIX="$QS_BUILD/xvfb/${WINEPREFIX##*/}"
  [ -d "$WINEPREFIX" ] || fail "the fixture made no $WINEPREFIX"
  export DISPLAY=":$(head -n1 "$QS_BUILD/xvfb/display")"
  setsid -w wine "$QS_BUILD/ssactive.exe" </dev/null >/dev/null 2>&1 || true
}

# The session of a prefix of the test's own on the test's display, ended with the
# test: the helper that reads the switch opens a window, so the session's
# desktop comes up.
start_session() { start_wine_session "$QS_BUILD/ssactive.exe"; }

# Runs a helper program of the build under Wine.
helper() {
  local name="$1"
  shift
  wine "$QS_BUILD/$name.exe" "$@" </dev/null | tr -d "\r"
}

# Waits up to 20 s for the saver's window (process $1) and until it has become
# the tool window it turns into just after it shows (so that a window manager
# gives it the focus first): from then on it takes input. Leaves wininfo's
# report of it in $E2E_TMP/form1.
wait_form1() {
  helper wininfo QueueSaverForm1 20 >"$E2E_TMP/form1" || fail "no saver window: $(cat "$E2E_TMP/form1")"
  wait_for 5 "the saver's window to become a tool window" form1_tool "$1"
}
form1_tool() {
  ended "$1" && fail "the saver ended as its window showed"
  helper wininfo QueueSaverForm1 5 >"$E2E_TMP/form1" || fail "the saver window went: $(cat "$E2E_TMP/form1")"
  local exstyle
  IFS='|' read -r _ _ _ _ exstyle _ <"$E2E_TMP/form1"
  (( 0x$exstyle & 0x80 ))
}
