#!/bin/sh
# Runs a Windows program of the cross build under Wine, for test discovery and
# CTest: quiet, in the build tree's headless prefix, with no display.
#
#   wine-run.sh <prefix> <program> [arguments...]
#
# Each test is a run of its own. A Wine session starts its service processes with
# the first program, and they would hold the test's output open until the session
# ends; so the session is started here first, detached and with no output, and
# kept for a while after its last program, then it goes away by itself.
export WINEPREFIX="$1"
shift
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
(
  flock 9
  if setsid -w wineserver -p20 </dev/null >/dev/null 2>&1 9>&-; then
    setsid -w wine cmd.exe /c exit </dev/null >/dev/null 2>&1 9>&- || true
  fi
) 9>"$WINEPREFIX/.session.lock"
exec wine "$@"
