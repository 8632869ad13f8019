#!/usr/bin/env bash
# The whole scene on screen again right after a change that loses its pixels, in
# the middle of an episode: /s under xrandr -s (Xephyr -resizeable inside Xvfb),
# larger and then smaller; the desktop's scale (Xft.dpi) changed under it and
# back; and a module's window sized after the module started (a preview's way),
# grown and then shrunk. Each time the frame is back within a few screenshots,
# long before the episode (14 s of show at least) could have ended and drawn it
# anew; the time from the change to the frame seen is printed.
#   resize.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3
start_xvfb 2000x1300

# The width of the lit part of the last screenshot.
lit_width() { convert "$E2E_TMP/shot.ppm" -trim -format %w info:; }
# Whether the screen's lit part is at least $1 pixels wide.
lit_wider() { import -window root -depth 8 "$E2E_TMP/shot.ppm" && [ "$(lit_width)" -ge "$1" ]; }

start_xephyr -resizeable -screen 1280x800
xsetroot -solid '#303030'  # whatever the saver leaves uncovered shows grey
"$QS" /s &
pid=$!
id=$(wait_saver $pid)
T0=$(now_ms)
expect_scene_soon root "the start"
for size in 1600x1200 800x600; do
  T0=$(now_ms)
  xrandr -s "$size" 2>/dev/null
  expect_scene_soon root "xrandr -s $size"
  [ "$(window_size "$id")" = "$size" ] || fail "after xrandr -s $size the saver window is $(window_size "$id")"
  if shot_has_grey; then
    fail "part of the $size screen is uncovered"
  fi
  if [ "$size" = 1600x1200 ]; then
    # Twice the scale on the desktop: the scene twice as large, then back.
    T0=$(now_ms)
    echo 'Xft.dpi: 192' | xrdb -merge
    POLL_EVERY=0.1 poll 3 lit_wider 1300 || fail "at Xft.dpi 192 the scene is $(lit_width) pixels wide"
    echo "ok Xft.dpi 192: the scene is $(lit_width) pixels wide $(($(now_ms) - T0)) ms after the change"
    T0=$(now_ms)
    echo 'Xft.dpi: 96' | xrdb -merge
    expect_scene_soon root "Xft.dpi 96 again"
  fi
done
kill -0 $pid 2>/dev/null || fail "the saver ended on a change"
xdotool key x
expect_exit0 $pid 1 "the saver did not end on a key after the changes"
stop_xephyr

# A module's window, started small and then sized, grown and shrunk.
plain_window "$XW" 320x200
"$QS" -window-id "$WIN" &
module=$!
T0=$(now_ms)
expect_scene_soon "$WIN" "the module's start" --scaled
for size in "1000 600" "480 300"; do
  T0=$(now_ms)
  read -r w h <<<"$size"
  xdotool windowsize "$WIN" "$w" "$h"
  if [ "$w" -ge 731 ]; then
    expect_scene_soon "$WIN" "the module's window sized ${w}x$h"
  else
    expect_scene_soon "$WIN" "the module's window sized ${w}x$h" --scaled
  fi
  [ "$(window_size "$WIN")" = "${w}x$h" ] || fail "the window is $(window_size "$WIN"), not ${w}x$h"
  if shot_has_grey; then
    fail "part of the ${w}x$h window is not covered"
  fi
done
kill -0 $module 2>/dev/null || fail "the module ended on a resize"
request_end $module TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "the module ended with status $EXIT_STATUS"
