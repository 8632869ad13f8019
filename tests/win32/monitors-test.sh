#!/usr/bin/env bash
# On a display of two monitors (Xephyr's screens of 1280 x 800 and 1024 x 768
# side by side, joined by Xinerama): the saver's windows cover both, the scene
# lies within the primary and the other is black; a click on the other monitor
# ends the saver, as another program's window brought to the front does, each
# with the screen-saving switch restored; a display change leaves the windows
# covering the monitors and the show running.
QS_BUILD="$(cd "$1" && pwd)"
# A prefix of its own (a copy whose system folder is hard-linked): the build's is
# only read while the tests run, since other tests copy it meanwhile.
. "$(dirname "$0")/lib.sh"
make_work monitors
export WINEPREFIX="$work/prefix"
copy_prefix "$QS_BUILD/wineprefix-dual"
start_xvfb 2400x900
start_xephyr -screen 1280x800 -screen 1024x768 +xinerama
wineserver -k 2>/dev/null || true
start_session

helper monitors >"$work/monitors"
grep '^monitor' "$work/monitors" | sort >"$work/expected"
diff -u - "$work/expected" >&2 <<'MONITORS' || fail "Wine does not report the two monitors (32-bit Wine reads them through libxinerama1:i386)"
monitor|0,0,1280,800|primary
monitor|1280,0,2304,768|other
MONITORS
sed 's/^monitor|\([^|]*\)|.*/window|\1|Form1/' "$work/expected" >"$work/covering"

# Waits for the saver's windows to cover the monitors, as many as there are.
covers_monitors() { POLL_EVERY=0.25 poll 10 covering; }
covering() {
  helper monitors QueueSaverForm1 | grep '^window' | sort >"$work/windows"
  cmp -s "$work/windows" "$work/covering"
}

# Starts the saver with the switch off before it, and waits for its windows.
start_saver() {
  [ "$(helper ssactive 0)" = 0 ] || fail "could not switch screen saving off"
  wine "$@" >/dev/null &
  saver=$!
  covers_monitors || fail "the saver's windows do not cover the monitors: $(cat "$work/windows")"
}

# Waits for the saver to end with status 0 and the switch read off again.
ended_as_it_should() {
  expect_exit0 "$saver" 3 "after $1 the saver's status is not 0"
  [ "$(helper ssactive)" = 0 ] || fail "after $1 the switch was not restored"
  echo "ok: $1 ended the saver with status 0, the switch restored"
}

start_saver "$SCR" /s
echo "ok: one window on each monitor: $(paste -sd' ' "$work/windows")"
scene_on_primary() {
  import -window root -depth 8 "$work/screen.ppm" &&
    convert "$work/screen.ppm" -crop 1280x800+0+0 +repage "$work/primary.ppm" &&
    helper scenecheck "$work/primary.ppm" >"$work/scene"
}
POLL_EVERY=0.2 poll 20 scene_on_primary || fail "no scene on the primary monitor: $(cat "$work/scene")"
read -r _ ox oy _ <"$work/scene"
(( ox >= 0 && ox <= 580 && oy >= 0 && oy <= 480 )) || fail "the scene's origin ($ox, $oy) lies off the primary's range"
lit="$(convert "$work/screen.ppm" -crop 1024x768+1280+0 +repage -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)"
[ "$lit" = 0 ] || fail "the second monitor is not black"
echo "ok: the scene at ($ox, $oy) on the primary monitor, the other black"
move_pointer 1700 400
xdotool click 1
ended_as_it_should "a click on the second monitor"

start_saver "$SCR" /s
# It ends on another program's window coming to the front once it has been in
# front itself: as a tool window, once it has taken the focus.
wait_for 5 "the saver's window to become a tool window" form1_tool "$saver"
helper monitors QueueSaverForm1 front >/dev/null &
front=$!
ended_as_it_should "another window brought to the front"
wait "$front" || true

start_saver "$QS_BUILD/saverprobe.exe" --seed 11
POLL_EVERY=0.2 poll 20 scene_on_primary || fail "no scene on the primary monitor: $(cat "$work/scene")"
# The helper moves the windows away before it posts the change.
helper monitors QueueSaverForm1 displaychange >/dev/null
covers_monitors || fail "after a display change the windows are at $(cat "$work/windows")"
kill -0 "$saver" 2>/dev/null || fail "the saver ended on a display change"
echo "ok: after a display change the windows cover the monitors again"
xdotool key x
ended_as_it_should "a key after the display change"
