# shellcheck shell=bash
# Shared helpers of the Wayland tests: the tests' library with a private sway
# per test (see ../lib/sway.sh), the screens the saver shows there, and input.
#   source lib.sh; start_sway <<<'output HEADLESS-1 resolution 1920x1080 position 0 0'
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../lib/sway.sh"

# The screenshot of output $2 equals the probe's frame buffer $1 pixel for pixel.
# The last present may still be on its way: look again for up to 3 s.
screen_is_frame() {
  local frame=$1 output=$2
  POLL_EVERY=0.1 poll 3 output_is_frame "$frame" "$output" && return 0
  fail "output $output differs from the frame buffer in $SCREEN_DIFFER pixels:" \
    "$(convert "$E2E_TMP/screen-$output.ppm" "$frame" -compose difference -composite -depth 8 txt:- |
      grep -v '#000000' | sed -n '2,6p' | cut -d' ' -f1 | tr '\n' ' ')(screen: $(convert \
      "$E2E_TMP/screen-$output.ppm" -depth 8 txt:- | grep -v '#000000' | sed -n '2,3p' | tr -s ' ' | tr '\n' ' '))"
}
output_is_frame() {
  shot "$E2E_TMP/screen-$2.ppm" "$2"
  SCREEN_DIFFER=$(compare -metric AE "$E2E_TMP/screen-$2.ppm" "$1" null: 2>&1) || SCREEN_DIFFER=${SCREEN_DIFFER:-error}
  [ "$SCREEN_DIFFER" = 0 ]
}

# Output $2 shows the scene's whole static frame (frame_check $1 passes on its
# screenshot), at size $3 (W x H) when given: looked at for up to 3 s, as a
# change may still be on its way; fails saying $4 otherwise. Sets LOOKS to the
# number of looks it took.
LOOKS=0
frame_on() {
  local check=$1 output=$2 size=${3:-} why=$4
  LOOKS=0
  POLL_EVERY=0.1 poll 3 output_shows_frame "$check" "$output" "$size" && return 0
  fail "$why: $output shows $(shot_size "$E2E_TMP/frame-$output.ppm"), $(cat "$E2E_TMP/check")"
}
output_shows_frame() {
  local shot="$E2E_TMP/frame-$2.ppm"
  LOOKS=$((LOOKS + 1))
  shot "$shot" "$2"
  { [ -z "$3" ] || [ "$(shot_size "$shot")" = "$3" ]; } && "$1" "$shot" >"$E2E_TMP/check"
}

# Output $1 is black all over: one colour, (0, 0, 0). Given $2 seconds (none
# unless given), an output that has just come may turn black meanwhile.
output_black() {
  POLL_EVERY=0.1 poll "${2:-0}" all_black "$1" || fail "output $1 is not all black: $BLACK_COLOURS"
}
all_black() {
  shot "$E2E_TMP/black-$1.ppm" "$1"
  BLACK_COLOURS=$(convert "$E2E_TMP/black-$1.ppm" -format %c histogram:info:- | awk '{print $3}' | sort -u | tr '\n' ' ')
  [ "$BLACK_COLOURS" = "#000000 " ]
}

# A headless sway has no pointer and no keyboard, so its seat offers none:
# input_device ($1) makes a pointer at once, and a keyboard on "keyboard",
# which live until the test ends or start_input makes another (for the next
# sway, after stop_sway): the end of its input ends the earlier device first.
# Commands to it (see input_device.cpp) go through input_do, which waits for
# its answer.
start_input() {
  install_bin "$1"
  if [ -p "$E2E_TMP/input.in" ]; then
    exec 5>&-
    rm -f "$E2E_TMP/input.in"
  fi
  mkfifo -m 666 "$E2E_TMP/input.in"
  rm -f "$E2E_TMP/input.out" # an earlier device's, which the wait could read first
  "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$BIN/input_device" <"$E2E_TMP/input.in" \
    >"$E2E_TMP/input.out" 2>"$E2E_TMP/input.err" &
  exec 5>"$E2E_TMP/input.in"
  wait_for --log "$E2E_TMP/input.err" 5 "the input device" has_line "$E2E_TMP/input.out" ready
}
input_do() {
  local before
  before=$(grep -c ok "$E2E_TMP/input.out" || true)
  echo "$*" >&5
  wait_for --log "$E2E_TMP/input.err" 2 "the input device to do '$*'" input_answered "$before"
}
input_answered() { [ "$(grep -c ok "$E2E_TMP/input.out" || true)" -gt "$1" ]; }
