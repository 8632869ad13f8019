#!/usr/bin/env bash
# Outputs that go while the saver runs (the probe, seeded and held at an
# event). sway 1.7 takes no headless output away, so the saver runs on a second
# sway inside the first, whose outputs are windows of the first and go when
# their window closes. An output that is not the scene's comes and goes: the
# scene stays whole in its place, repainted from the show's state; then the
# scene's own output goes, and the next output takes the scene, whole, at once,
# on the workspace the compositor shows there, and the saver keeps the keyboard:
# a key ends it with status 0.
#   removal.sh <queuesaver> <wayland_probe> <frame_check> <input_device> <cover_watch>
source "$(dirname "$0")/lib.sh"
install_bin "$2"
CHECK=$3
start_sway <<'CFG'
output HEADLESS-1 resolution 2400x1200 position 0 0
for_window [app_id="wlroots"] floating enable
CFG
start_nested_sway <<'CFG'
output WL-1 resolution 1024x768
CFG
sway_msg create_output
sway_msg output WL-2 resolution 800x600
start_input "$4"
input_do keyboard

spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/wayland_probe" --seed 20240611 --hold-after 30 --frame "$WL_HOME/frame.ppm" \
  --repaint "$WL_HOME/repaint.ppm"
pid=$SPAWNED
wait_views 2
wait_held "$E2E_TMP/out" 60 "$pid" "$E2E_TMP/err"
screen_is_frame "$WL_HOME/frame.ppm" WL-1
output_black WL-2
echo "ok: the first output shows the frame buffer, the second is black"

# Waits up to 5 s until the nested sway has no output $1.
output_gone() { wait_for 5 "output $1 to go after its window closed" no_output "$1"; }
no_output() { ! as_user swaymsg -t get_outputs | grep -F "\"name\": \"$1\"" >/dev/null; }
views_exactly() { [ "$(views)" = "$1" ]; }

sway_msg create_output
wait_views 3
output_black WL-3 1
close_output WL-3
output_gone WL-3
# The saver has taken its surface on the output away.
wait_for 5 "the saver's surfaces down to two" views_exactly 2
kill -0 "$pid" 2>/dev/null || fail "the saver ended when an output went: $(cat "$E2E_TMP/err")"
screen_is_frame "$WL_HOME/repaint.ppm" WL-1
output_black WL-2
echo "ok: an output that came and went: the scene stays whole in its place, the other output black"

close_output WL-1
output_gone WL-1
frame_on "$CHECK" WL-2 "" "the scene's output went, and the next shows no whole scene"
echo "ok: the scene's output went: the next output shows the whole scene (look $LOOKS)"

# The saver has the keyboard still: a key ends it.
asked=$(now_ms)
input_do key a
poll 1 gone "$pid" || fail "after the scene's output went, a key did not end the saver within 1 s"
took=$(($(now_ms) - asked))
wait_exit "$pid" 1
[ "$EXIT_STATUS" = 0 ] || fail "a key: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/err" ] || fail "the probe wrote errors: $(cat "$E2E_TMP/err")"
echo "ok: a key ends it with status 0 after $took ms"
