#!/usr/bin/env bash
# /s on layouts where the primary monitor is not the leftmost or the topmost
# (Xephyr's screens joined by Xinerama and placed with -origin, inside Xvfb; the
# first screen is the primary, which Windows puts at the virtual screen's origin,
# so the other lies at negative coordinates). In each, the saver (saverprobe,
# the same backend) runs a seeded show and is held after an event; then
# - Wine reports the monitors where the layout has them;
# - the saver's windows cover them;
# - the primary monitor on the screen shows exactly the frame buffer, of the
#   primary's size, and the scene's frame lies whole within it;
# - everything else is black;
# - a key ends the saver with status 0.
#   layouts-test.sh <build dir>
QS_BUILD="$(cd "$1" && pwd)"
. "$(dirname "$0")/lib.sh"
make_work layouts
export WINEPREFIX="$work/prefix"
copy_prefix "$QS_BUILD/wineprefix-dual"
start_xvfb 2400x1400

# name | Xephyr's screens | the primary on the X screen, WxH+X+Y | Wine's monitors, sorted
cases=(
  "right|-origin 800,0 -screen 1024x768 -origin 0,0 -screen 800x600|1024x768+800+0|monitor|-800,0,0,600|other monitor|0,0,1024,768|primary"
  "below|-origin 0,500 -screen 800x400 -origin 0,0 -screen 1024x500|800x400+0+500|monitor|0,-500,1024,0|other monitor|0,0,800,400|primary"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name screens geometry expected <<<"$c"
  expected=${expected// monitor|/$'\n'monitor|}
  IFS='x+' read -r pw ph px py <<<"$geometry"
  # shellcheck disable=SC2086  # the server's arguments, word by word
  start_xephyr $screens +xinerama
  wineserver -k 2>/dev/null || true
  start_session

  helper monitors | grep '^monitor' | sort >"$work/monitors"
  diff -u - "$work/monitors" >&2 <<<"$expected" || fail "$name: Wine does not report the monitors of the layout"

  # The last case's report and frame go first: the wait may read the report
  # before the new probe's output has emptied it.
  rm -f "$work/raw" "$work/frame.ppm"
  wine "$QS_BUILD/saverprobe.exe" --seed 20240611 --hold-after 20 --frame "$work/frame.ppm" \
    </dev/null >"$work/raw" 2>"$work/err" &
  probe=$!
  wait_held "$work/raw" 60 "$probe" "$work/err" "$name"
  helper monitors QueueSaverForm1 | grep '^window' | sed 's/^window/monitor/; s/|Form1$//' | sort >"$work/windows"
  cut -d'|' -f1,2 "$work/monitors" | diff -u - "$work/windows" >&2 || fail "$name: the saver's windows do not cover the monitors"
  [ "$(head -c 32 "$work/frame.ppm" | head -n 2 | tail -n 1)" = "$pw $ph" ] ||
    fail "$name: the frame buffer is not the primary's $pw x $ph"

  check_primary_is_frame "$work" "$geometry" "$name"
  helper scenecheck "$work/primary.ppm" >"$work/scene" || fail "$name: no whole scene on the primary: $(cat "$work/scene")"
  read -r _ ox oy _ <"$work/scene"
  (( ox >= 0 && ox + 700 <= pw && oy >= 0 && oy + 320 <= ph )) ||
    fail "$name: the scene at ($ox, $oy) is not within the primary monitor $geometry"

  xdotool key x
  expect_exit0 "$probe" 5 "$name: after a key the saver's status is not 0"
  echo "ok $name: the windows cover the monitors, the primary $geometry shows the buffer (scene at $ox, $oy), the rest is black; a key ended the saver"
  wineserver -k 2>/dev/null || true
  stop_xephyr
done
