#!/usr/bin/env bash
# Messages that any program on the desktop can post to the saver's windows, with
# parameters no system would send: a DPI change to 5000, to 0xFFFFFFFF (65535 in
# its low word) with an lParam that is no rectangle of the saver's, to 0, and to
# 96 on a display at 144 DPI; a display change to 0 x 0. Each comes after the
# windows were moved off their monitor, so the saver must lay them out again. On
# a display at 144 DPI the saver keeps running through all of them, its window
# over the whole screen again and the whole scene drawn at the monitor's own 1.5
# times (sharp, not at the DPI a message claims); a key then ends it with 0.
QS_BUILD="$1"
QS_WINEPREFIX="$QS_BUILD/wineprefix-144"
. "$(dirname "$0")/lib.sh"
use_fixture_display

work="$(mktemp -d)"
trap 'end_job "${saver:-0}"; wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT

# Polls the screen for up to 3 s until the saver's window covers the screen again
# and scenecheck finds the whole frame at 1.5 times with the graph drawn; $1 names
# the message.
expect_whole_scene() {
  local what=$1 client=""
  for _ in $(seq 15); do
    kill -0 "$saver" 2>/dev/null || { wait_status "$saver" 1; fail "$what ended the saver (status $status)"; }
    IFS='|' read -r _ _ client _ < <(helper wininfo QueueSaverForm1 1) || true
    import -window root -depth 8 "$work/screen.ppm"
    if [ "$client" = 1280x800 ] && helper scenecheck "$work/screen.ppm" 1.5 >"$work/scene"; then
      read -r _ _ _ _ _ _ _ _ cyan <"$work/scene"
      if ((cyan > 0)); then
        echo "ok $what: the window covers the screen, the whole scene at 1.5 times ($(cat "$work/scene"))"
        return 0
      fi
    fi
    sleep 0.2
  done
  fail "$what: no whole scene at 1.5 times over the screen within 3 s (window $client): $(cat "$work/scene" 2>/dev/null)"
}

# A seed whose first episode has its first events within a second.
wine "$QS_BUILD/saverprobe.exe" --seed 11 >/dev/null &
saver=$!
helper wininfo QueueSaverForm1 20 >/dev/null || fail "no saver window"
expect_whole_scene "the start"
# message: what the helper posts; each a line of its arguments.
while read -r -a message; do
  helper monitors QueueSaverForm1 "${message[@]}" >/dev/null || fail "could not post ${message[*]}"
  expect_whole_scene "${message[*]}"
done <<'MESSAGES'
dpichange 5000
dpichange 0xFFFFFFFF 0x12345678
dpichange 0
dpichange 96
displaychange 0x0
MESSAGES

xdotool key x
wait_status "$saver" 3
[ "$status" = 0 ] || fail "after a key the saver's status is $status"
echo "ok: the saver ran on through every forged message; a key ended it with status 0"
