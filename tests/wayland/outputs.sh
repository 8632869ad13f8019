#!/usr/bin/env bash
# Every output covered: on a sway with two outputs of different sizes the saver
# (the probe, seeded and held at an event) shows its frame buffer on the first
# output, pixel for pixel, with the scene's static frame found there, and the
# second output black. An output added while it runs is covered in black at
# once, and the scene, in its place, is repainted whole from the show's state
# (the probe writes that screen too: it differs from the incremental drawing in
# the one pixel the show's clear of a cell takes from the asterisk under it); a
# new mode of the scene's output is followed, the scene whole there; an end
# signal still ends the show, by that signal.
#   outputs.sh <queuesaver> <wayland_probe> <frame_check>
source "$(dirname "$0")/lib.sh"
install_bin "$2"
CHECK=$3
start_sway <<'CFG'
output HEADLESS-1 resolution 1920x1080 position 0 0
output HEADLESS-2 resolution 1280x1024 position 1920 0
output HEADLESS-3 resolution 1024x768 position 3200 0
CFG
sway_msg create_output

seed=20240611
event=40
spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/wayland_probe" --seed "$seed" --hold-after "$event" --frame "$WL_HOME/frame.ppm" \
  --repaint "$WL_HOME/repaint.ppm"
pid=$SPAWNED
wait_views 2
wait_held "$E2E_TMP/out" 60 "$pid" "$E2E_TMP/err"
cat "$E2E_TMP/out"
grep -q '^scene .* stray=0 .* lost_elsewhere=0' "$E2E_TMP/out" || fail "the held frame is not the scene: $(cat "$E2E_TMP/out")"
[ "$(shot_size "$WL_HOME/frame.ppm")" = 1920x1080 ] || fail "the frame buffer is $(shot_size "$WL_HOME/frame.ppm"), not the first output's 1920x1080"

screen_is_frame "$WL_HOME/frame.ppm" HEADLESS-1
"$CHECK" "$E2E_TMP/screen-HEADLESS-1.ppm" >"$E2E_TMP/check" || fail "no scene on the first output: $(cat "$E2E_TMP/check")"
output_black HEADLESS-2
echo "ok: the first output shows the frame buffer, the second is black"

sway_msg create_output
wait_views 3
output_black HEADLESS-3 1
[ -s "$WL_HOME/repaint.ppm" ] || fail "the probe wrote no repainted screen: $(cat "$E2E_TMP/err")"
screen_is_frame "$WL_HOME/repaint.ppm" HEADLESS-1
echo "ok: an output added while it runs is black at once, the scene repainted whole in its place"

# The scene's output gets a new mode while the compositor holds the scene's
# buffer: the scene is repainted whole there. (Outputs that go are removal.sh's:
# sway 1.7 cannot disable a headless output.)
sway_msg output HEADLESS-1 resolution 1600x900
frame_on "$CHECK" HEADLESS-1 1600x900 "no whole scene after the scene's output went to 1600x900"
output_black HEADLESS-2
output_black HEADLESS-3
kill -0 "$pid" 2>/dev/null || fail "the saver ended when the scene's output changed mode: $(cat "$E2E_TMP/err")"
echo "ok: a new mode of the scene's output is followed, the scene whole there, the others black"

request_end "$pid" TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "SIGTERM: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/err" ] || fail "the probe wrote errors: $(cat "$E2E_TMP/err")"
echo "ok: SIGTERM ends it by that signal"
