#!/usr/bin/env bash
# Module mode, as screen-saver daemons run the saver: it draws into a window it is
# given at that window's size, the whole scene scaled down in a small one with
# every line of its frame kept, follows a resize, creates and takes nothing,
# ignores input, and keeps one instance per window (a second module on another
# window runs beside it).
#   module.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3
start_xvfb 1280x720

children() { xwininfo -root -children | grep -c '^ *0x' || true; }

# A window larger than the scene: the frame at its own scale, nothing created,
# input ignored, the focus and the pointer left alone.
plain_window "$XW" 1000x600
big=$WIN
big_helper=$HELPER
before=$(children)
focus=$("$XW" focus -)
"$QS" -window-id "$big" &
first=$!
wait_scene $first "$big"
[ "$(children)" = "$before" ] || fail "module mode created a window ($before -> $(children))"
[ "$("$XW" focus -)" = "$focus" ] || fail "module mode took the focus"
xdotool mousemove 10 10 mousemove 200 200 click 1 key x
# A check that nothing happens for a time: the module runs on.
expect_running $first 0.3 "input ended the module"
echo "ok -window-id $big: the frame at 1000x600, nothing created, input ignored"

# The same window again: that module ends at once; another window gets its own.
"$QS" --window-id "$big" >"$E2E_TMP/out" 2>&1 &
expect_exit0 $! 1 "a second module on the same window did not end at once"
[ ! -s "$E2E_TMP/out" ] || fail "the second module was not silent: $(cat "$E2E_TMP/out")"

# A small window, as a daemon's preview: the whole scene, scaled to fit.
plain_window "$XW" 300x200
small=$WIN
"$QS" --window-id="$small" &
second=$!
wait_scene $second "$small" --scaled
kill -0 $first 2>/dev/null || fail "the first module ended when the second started"
echo "ok a second module on $small runs beside it and shows the whole scene in 300x200"

# Grown, the window is covered whole at once (no part left in its own grey).
size_window "$small" 900x500
poll 0.5 shot_grey "$small" none || fail "part of the grown window is not covered by the scene's buffer within 0.5 s"
wait_scene $second "$small"
echo "ok grown to 900x500 the window is covered whole, and the next scene is at full scale"

for pid in $first $second; do
  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "module $pid ended with status $EXIT_STATUS"
done
kill "$big_helper" "$HELPER"

# Windows of preview sizes, each given to a module of its own as a daemon's
# preview is: from the scene's own 731 x 320 down to 320 x 200, with MATE's
# preview (480 x 300) and XScreenSaver's 16:9 ones (400 x 225, 320 x 180). Every
# line of the frame is found at its scaled place, length and width.
for size in 731x320 640x400 480x300 400x225 320x200 320x180; do
  plain_window "$XW" "$size"
  "$QS" -window-id "$WIN" &
  pid=$!
  wait_scene $pid "$WIN" --scaled
  grep '^window\|^origin' "$E2E_TMP/check.txt"
  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "the module in $size ended with status $EXIT_STATUS"
  kill "$HELPER"
done
echo "ok in windows from 731x320 down to 320x180 every line of the frame is at its scaled place"

# -root without XSCREENSAVER_WINDOW draws into the root window.
unset XSCREENSAVER_WINDOW
"$QS" -root &
pid=$!
wait_scene $pid root
request_end $pid TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "-root ended with status $EXIT_STATUS"
echo "ok -root draws the frame into the root window"
