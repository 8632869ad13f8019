# Shared by the tests of QueueSaver.scr and its benchmark: Wine in the build
# tree's display prefix (or the one in QS_WINEPREFIX), an Xvfb display, and
# small helpers. Source it with the build directory in QS_BUILD.
set -euo pipefail

: "${QS_BUILD:?QS_BUILD must name the win32 build directory}"
export WINEPREFIX="${QS_WINEPREFIX:-$QS_BUILD/wineprefix-display}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8
SCR="$QS_BUILD/QueueSaver.scr"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

. "$(dirname "${BASH_SOURCE[0]}")/../xserver.sh"

# Starts Xvfb, detached, on a free display (1280 x 800 or the size $2, 24 bits),
# never resetting when its last client goes, and exports DISPLAY; its pid goes to $1/pid and its display to $1/display.
start_xvfb() { start_x_server "$1" setsid Xvfb -screen 0 "${2:-1280x800}x24" -nolisten tcp -noreset; }

# Starts Xephyr on the current display, on a free display of its own, with the
# X server arguments given after $1 (screens, extensions), and exports DISPLAY;
# its pid goes to $1/pid and its display to $1/display.
start_xephyr() {
  local dir="$1"
  shift
  start_x_server "$dir" setsid Xephyr "$@" -nolisten tcp -noreset
}

stop_xvfb() { stop_x_server "$1"; }

# Uses the display the test fixture started, and brings the prefix's Wine session
# up on it, detached: the session's service processes would otherwise keep the
# test's output open for as long as the session lasts. The session runs in the
# fixture's copy of the prefix (see xvfb.sh), never in the build's own, which
# other tests copy while this one runs.
use_fixture_display() {
  [ -s "$QS_BUILD/xvfb/display" ] || fail "no Xvfb display (the fixture did not run)"
  export WINEPREFIX="$QS_BUILD/xvfb/${WINEPREFIX##*/}"
  [ -d "$WINEPREFIX" ] || fail "the fixture made no $WINEPREFIX"
  export DISPLAY=":$(head -n1 "$QS_BUILD/xvfb/display")"
  start_wine_session
}

# The helper that reads the switch opens a window, so the session's desktop
# comes up on the display.
start_wine_session() {
  setsid -w wine "$QS_BUILD/ssactive.exe" </dev/null >/dev/null 2>&1 || true
}

# Makes WINEPREFIX a fresh copy of the prefix $1, its system folder (nine tenths
# of it, and only read by Wine) hard-linked, so that a copy costs little.
copy_prefix() {
  local system=drive_c/windows/system32
  [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
  mkdir "$WINEPREFIX"
  tar -C "$1" --exclude="./$system" -cf - . | tar -C "$WINEPREFIX" -xf -
  cp -al "$1/$system" "$WINEPREFIX/$system"
}

# Runs a helper program of the build under Wine.
helper() {
  local name="$1"
  shift
  wine "$QS_BUILD/$name.exe" "$@" </dev/null | tr -d "\r"
}

# Waits up to $2 seconds for the background job $1 to end and puts its exit
# status in $status, or "running" if it is still alive then.
wait_status() {
  local pid="$1" seconds="$2"
  status=running
  for _ in $(seq "$(awk -v s="$seconds" 'BEGIN { print int(s * 20) }')"); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      return
    fi
    sleep 0.05
  done
}

# Waits up to $4 seconds for saverprobe, the background job $1 with its output in
# the file $2 and its errors in $3, to report that it is held; fails, the message
# after the prefix $5, if it ends first or is not held by then.
wait_for_hold() {
  local pid="$1" output="$2" errors="$3" seconds="$4" prefix="${5:-}"
  for _ in $(seq $((seconds * 10))); do
    tr -d '\r' <"$output" | grep -qx held && return
    kill -0 "$pid" 2>/dev/null ||
      fail "${prefix}the probe ended before the hold: $(tr -d '\r' <"$output"; cat "$errors")"
    sleep 0.1
  done
  tr -d '\r' <"$output" | grep -qx held || fail "${prefix}no hold within $seconds s: $(tr -d '\r' <"$output"; cat "$errors")"
}

# Ends a background job that a failed test left running. Anything but a process
# id (nothing, 0, a negative number: a process group) is no job and is left
# alone, so the test's own group, and the test command with it, is never signalled.
end_job() {
  local pid="${1:-}"
  [[ "$pid" =~ ^[1-9][0-9]*$ ]] || return 0
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
}
