#!/usr/bin/env bash
# queuesaver /s end to end: a window the size of the screen, and a key, a click or
# two mouse moves (the first only latches) each end it with status 0 within a second.
#   saver_stops.sh path/to/queuesaver
source "$(dirname "$0")/lib.sh"
QS=$1
start_xvfb 1920x1080

for way in key click moves; do
  xdotool mousemove 960 540
  "$QS" /s &
  pid=$!
  id=$(wait_saver $pid)
  [ "$(window_size "$id")" = 1920x1080 ] || fail "saver window is $(window_size "$id")"
  [ "$(xdotool getwindowfocus)" = "$id" ] || fail "the saver window does not have the keyboard focus"
  touch_saver "$way" $pid
  expect_exit0 $pid 1 "$way did not end the saver with status 0"
  [ -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)" ] || fail "window left after $way"
  echo "ok /s maps 1920x1080 with the focus; $way ends it"
done
