#!/usr/bin/env bash
# In the middle of an episode, display changes and DPI changes told to the
# saver's windows after they were moved and sized by someone else: each time the
# windows cover the screen again and the next screenshot shows the whole scene,
# the frame and the graph so far, long before the episode could have ended and
# drawn it anew. Any program can post these messages, with parameters no system
# would send (a DPI of 5000, 0xFFFFFFFF with an lParam that is no rectangle of
# the saver's, 0, or 144 where the monitor has 96; a screen of 0 x 0): the saver
# reads none of them, asks the system for the monitors and their DPIs, runs on at
# the monitor's 96 DPI, and a key then ends it with status 0.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display
# A crash ends the program at once, with no debugger to keep its windows hung.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"

work=$E2E_TMP

# Polls the screen for up to 3 s until the saver's window covers the screen and
# scenecheck finds the frame at 96 DPI with the graph drawn; $1 names the change.
expect_scene() {
  local what=$1 t0
  client=""
  t0=$(now_ms)
  POLL_EVERY=0.2 poll 3 scene_over_screen "$what" ||
    fail "$what: no whole scene over the screen within 3 s (window $client): $(cat "$work/scene" 2>/dev/null)"
  echo "ok $what: the whole scene over the screen ($(cat "$work/scene")), seen after $(($(now_ms) - t0)) ms"
}
scene_over_screen() {
  local what=$1 cyan widths
  running "$saver" || { wait_exit "$saver" 1; fail "$what ended the saver (status $EXIT_STATUS)"; }
  IFS='|' read -r _ _ client _ < <(helper wininfo QueueSaverForm1 1) || true
  import -window root -depth 8 "$work/screen.ppm"
  [ "$client" = 1280x800 ] && helper scenecheck "$work/screen.ppm" 1 >"$work/scene" || return 1
  read -r _ _ _ _ _ _ _ _ cyan <"$work/scene"
  read -r _ widths <<<"$(sed -n 2p "$work/scene")"
  # Every line max(1, floor(scale)) device pixels wide: 1 at 96 DPI.
  [ "$widths" = "1 1 1 1" ] || fail "$what: the lines are $widths device pixels wide, not 1"
  ((cyan > 0))
}

# A seed whose first episode has its first events within a second.
wine "$QS_BUILD/saverprobe.exe" --seed 11 >/dev/null &
saver=$!
helper wininfo QueueSaverForm1 20 >/dev/null || fail "no saver window"
expect_scene "the start"
# Each line: what the helper posts after moving the windows.
while read -r -a change; do
  helper monitors QueueSaverForm1 "${change[@]}" >/dev/null || fail "could not post ${change[*]}"
  expect_scene "${change[*]}"
done <<'CHANGES'
displaychange
dpichange 96
dpichange 144
dpichange 5000
dpichange 0xFFFFFFFF 0x12345678
dpichange 0
displaychange 0x0
CHANGES
xdotool key x
expect_exit0 "$saver" 3 "after a key the saver's status is not 0"
echo "ok: the saver ran on through every change; a key ended it with status 0"
