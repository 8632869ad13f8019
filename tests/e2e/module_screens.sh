#!/usr/bin/env bash
# Module mode in a window on another screen of the display than the default one,
# whose visual is that screen's (here 16-bit true colour beside a 24-bit default
# screen): the scene's frame is drawn there, and the module ends on SIGTERM.
# (The window lies at screen 1's top left; the screenshot is of that screen.)
#   module_screens.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3
start_xvfb 1280x720 24 -screen 1 1024x640x16
second="${DISPLAY%.*}.1"

DISPLAY=$second plain_window "$XW" 900x500

# The display's default screen is 0: the window is looked up where it is.
"$QS" -window-id "$WIN" 2>"$E2E_TMP/err" &
pid=$!
scene_on_screen1() {
  ended $pid && fail "the module ended at once: $(cat "$E2E_TMP/err")"
  DISPLAY=$second shows_frame root "$CHECK" --coarse
}
passed=0
SHOT=0
POLL_EVERY=0.2 poll 15 scene_on_screen1 && passed=1
cat "$E2E_TMP/check.txt"
[ "$passed" = 1 ] || fail "no screenshot of screen 1 showed the scene's frame (last check above)"
echo "ok the module draws the frame in a 16-bit window on screen 1 (screenshot $SHOT)"
request_end $pid TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "the module ended with status $EXIT_STATUS on SIGTERM"
echo "ok it ends by SIGTERM (status $EXIT_STATUS)"
