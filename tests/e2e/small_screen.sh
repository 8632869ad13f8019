#!/usr/bin/env bash
# /s on a screen smaller than the scene's place (700 x 320 logical pixels): 640 x
# 300 at 96 dpi, and 1280 x 600 at Xft.dpi 192 (the same 640 x 300 logical pixels).
# The scene is drawn at the screen's own scale, not made smaller to fit, and its
# origin is negative: its left and top part fall off the screen and the time axis
# runs to the right edge.
#   small_screen.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
start_xvfb 1400x700

for c in "640x300 96" "1280x600 192"; do
  read -r size dpi <<<"$c"
  # The server does not reset: the resources merged here outlive xrdb, the only
  # client so far.
  start_xephyr -screen "$size"
  echo "Xft.dpi: $dpi" | xrdb -merge
  "$QS" /s &
  pid=$!
  wait_saver "$pid" >/dev/null
  passed=0
  POLL_EVERY=0.1 poll 3 shows_frame root "$CHECK" --cut "$dpi" && passed=1
  cat "$E2E_TMP/check.txt"
  [ "$passed" = 1 ] || fail "$size at $dpi dpi: the scene is not at the screen's scale with a negative origin"
  echo "ok $size at $dpi dpi: the scene at the screen's own scale, cut off at the screen's edges"
  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "$size: SIGTERM ended the saver with status $EXIT_STATUS"
  stop_xephyr
done
