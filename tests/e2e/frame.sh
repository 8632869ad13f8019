#!/usr/bin/env bash
# The show on screen: after a few seconds of /s at 1920x1080 a screenshot shows the
# static frame at its geometry in one warm colour, letters, and cyan graph pixels.
#   frame.sh path/to/queuesaver path/to/frame_check
# With QS_E2E_SCREENSHOT=file.png the screenshot that passed is kept there. With
# QS_E2E_DEPTH the display has that depth (24 unless given: 16 and 15 are true
# colour of 5 and 6 bits a channel, 30 of 10 bits, 8 an indexed PseudoColor).
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
depth=${QS_E2E_DEPTH:-24}
start_xvfb 1920x1080 "$depth"
coarse=()
[ "$depth" -ge 24 ] || coarse=(--coarse)
echo "display depth $depth: $(xdpyinfo | awk '/depth of root window/ {print $5, $6}')"

# A screenshot can fall in a walk-off, which erases a cell edge for a moment, or in
# an episode whose first event is still seconds away; take another then. An episode
# with a very low arrival rate may show no event for minutes: then start the saver
# once more, with new rates.
passed=0
for run in 1 2; do
  "$QS" /s &
  pid=$!
  wait_saver "$pid" >/dev/null
  SHOT=0
  POLL_EVERY=0.5 poll 32 shows_frame root "$CHECK" --cyan "${coarse[@]}" && passed=1
  [ "$passed" = 1 ] && break
  [ "$run" = 1 ] || break
  echo "no event on screen yet: starting the saver again"
  xdotool key x
  expect_exit0 $pid 1 "the saver did not end on a key"
done
cat "$E2E_TMP/check.txt"
[ "$passed" = 1 ] || fail "no screenshot showed the whole frame (last check above)"
echo "ok frame found on screenshot $SHOT"
if [ -n "${QS_E2E_SCREENSHOT:-}" ]; then convert "$E2E_TMP/shot.ppm" "$QS_E2E_SCREENSHOT"; fi

kill -0 $pid 2>/dev/null || fail "the saver ended by itself"
xdotool key x
expect_exit0 $pid 1 "the saver did not end on a key"
