#!/usr/bin/env bash
# Every monitor covered in /s: on two heads (Xephyr with +xinerama inside Xvfb)
# the saver covers both in black, the scene lies within the primary, and a click
# on the second head ends it; a screen resized while it runs is covered whole.
#   monitors.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
start_xvfb 2000x1300

start_xephyr -screen 800x600 -screen 640x480 +xinerama
xdotool mousemove 1100 200  # on the second head, before the saver starts
"$QS" /s &
pid=$!
id=$(wait_saver $pid)
[ "$(window_size "$id")" = 1440x600 ] || fail "the saver window is $(window_size "$id"), not both heads' 1440x600"
POLL_EVERY=0.2 poll 30 shows_frame root "$CHECK" || { cat "$E2E_TMP/check.txt"; fail "no frame on two heads"; }
read -r ox oy < <(sed -n 's/^origin \([0-9-]*\) \([0-9-]*\) .*/\1 \2/p' "$E2E_TMP/check.txt")
[ "$ox" -ge 0 ] && [ $((ox + 700)) -le 800 ] && [ "$oy" -ge 0 ] && [ $((oy + 320)) -le 600 ] ||
  fail "the scene at $ox,$oy is not within the primary head 800x600"
colours=$(convert "$E2E_TMP/shot.ppm" -crop 640x480+800+0 +repage -format %c histogram:info:- | wc -l)
[ "$colours" = 1 ] || fail "the second head is not one black ($colours colours)"
xdotool click 1
expect_exit0 $pid 1 "a click on the second head did not end the saver"
echo "ok two heads covered 1440x600 in black, the scene at $ox,$oy within the primary, a click on the second ends it"

# A screen grown and shrunk under the running saver.
stop_xephyr
start_xephyr -resizeable -screen 1024x600
xsetroot -solid '#303030'  # whatever the saver leaves uncovered shows grey
"$QS" /s &
pid=$!
id=$(wait_saver $pid)
sized() { [ "$(window_size "$id")" = "$1" ]; }
for size in 1600x1200 800x600; do
  xrandr -s "$size" 2>/dev/null
  poll 3 sized "$size" || fail "after xrandr -s $size the saver window is $(window_size "$id")"
  poll 3 shot_grey root none || fail "part of the $size screen is uncovered"
  kill -0 $pid 2>/dev/null || fail "the saver ended on a resize to $size"
  echo "ok resized to $size, the screen is covered whole"
done
xdotool key x
expect_exit0 $pid 1 "the saver did not end on a key after the resizes"
