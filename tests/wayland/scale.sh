#!/usr/bin/env bash
# Sharp at the output's scale: on an output of 1920 x 1080 pixels at scale 2 (960
# x 540 logical pixels) the frame buffer has the output's 1920 x 1080 device
# pixels at 192 dpi, and the output shows it pixel for pixel: nothing is scaled
# up by the compositor. The scene's static frame is there at twice its size; put
# back to scale 1 while it runs, the output shows the whole scene again at 1:1.
#   scale.sh <queuesaver> <wayland_probe> <frame_check>
source "$(dirname "$0")/lib.sh"
install_bin "$2"
start_sway <<'CFG'
output HEADLESS-1 resolution 1920x1080 position 0 0 scale 2
CFG

spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/wayland_probe" --seed 20240611 --hold-after 12 --frame "$WL_HOME/frame.ppm"
pid=$SPAWNED
wait_held "$E2E_TMP/out" 60 "$pid" "$E2E_TMP/err"
cat "$E2E_TMP/out"
grep -q '^scene .* stray=0 .* lost_elsewhere=0' "$E2E_TMP/out" || fail "the held frame is not the scene: $(cat "$E2E_TMP/out")"
[ "$(shot_size "$WL_HOME/frame.ppm")" = 1920x1080 ] || fail "the frame buffer is $(shot_size "$WL_HOME/frame.ppm"), not the output's 1920x1080 device pixels"
screen_is_frame "$WL_HOME/frame.ppm" HEADLESS-1

# Every logical pixel of the frame's lines is a 2 x 2 block: one device pixel of
# each, taken, is the static frame at 1:1, as frame_check knows it.
convert "$E2E_TMP/screen-HEADLESS-1.ppm" -sample 50% -depth 8 "$E2E_TMP/sampled.ppm"
"$3" "$E2E_TMP/sampled.ppm" >"$E2E_TMP/check" || fail "no 1:1 frame in every other pixel: $(cat "$E2E_TMP/check")"
# The output back at scale 1 while the show is held: the scene is repainted at
# once at 96 dpi, its static frame whole on the screen.
sway_msg output HEADLESS-1 scale 1
frame_on "$3" HEADLESS-1 "" "no whole frame after the change to scale 1"
echo "ok: back at scale 1 the whole scene is repainted at once (look $LOOKS)"
request_end "$pid" INT
[ "$EXIT_STATUS" = "$(signal_status INT)" ] || fail "SIGINT: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
echo "ok: at scale 2 the output shows the 1920 x 1080 frame buffer itself, the scene at twice its size"
