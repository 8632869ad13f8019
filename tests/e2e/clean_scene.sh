#!/usr/bin/env bash
# The Linux saver, full screen on a 1920 x 1080 Xvfb, runs a seeded show and is
# held at a chosen event; the screen then shows exactly its frame buffer, pixel
# for pixel, and an end signal still ends it through its end sequence, then by that signal.
#   clean_scene.sh <x11_probe> clean
#     about a minute of the show's time (walks, completions at both servers with
#     a queue standing), its clock at 16 times real speed, held after an event
#     that leaves a queue; its own check, against the scene drawn afresh from the
#     show's state with the same glyphs, finds no stray ink anywhere (below or
#     beside the walk lane, in the queue slots, the server cells, the exit lanes,
#     between the fields) and nothing missing but the asterisk's row under server
#     1's cell. What the show draws does not depend on its pace.
#   clean_scene.sh <x11_probe> pace
#     the first seconds of the same show in real time: the hold comes no sooner
#     than the show's schedule puts its event (the show never runs ahead of its
#     80 Hz pace), and the scene is as clean.
# Every run checks the hold against the schedule at its speed.
probe=$1
mode=$2
. "$(dirname "$0")/lib.sh"

seed=20240611
case $mode in
  clean)
    speed=16
    event=208     # a completion at server 1 that leaves a queue of 14 (16 in the system)
    scheduled=49  # seconds into the show, by its schedule
    ;;
  pace)
    speed=1
    event=40      # twenty completions in, in the first episode
    scheduled=11  # seconds into the show, by its schedule
    ;;
  *) echo "usage: clean_scene.sh <x11_probe> clean|pace" >&2; exit 2 ;;
esac
start_xvfb 1920x1080
"$probe" --seed "$seed" --hold-after "$event" --frame "$E2E_TMP/frame.ppm" --speed "$speed" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
pid=$!
wait_held "$E2E_TMP/out" 180 "$pid" "$E2E_TMP/err"
cat "$E2E_TMP/out"

# The run was one that leaves traces when the drawing is wrong, and the screen
# is the frame buffer (the buffer covers the only monitor).
if [ "$mode" = clean ]; then
  check_held_scene "$E2E_TMP/out" "$event"
else
  check_clean_hold "$E2E_TMP/out" "$event"
fi
check_kept_schedule "$scheduled" "$speed"
[ -s "$E2E_TMP/frame.ppm" ] || fail "no frame written: $(cat "$E2E_TMP/err")"
check_screen_is_frame "$E2E_TMP"

request_end "$pid" TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "after SIGTERM during the hold the status is $EXIT_STATUS"
echo "ok: after $(value seconds) s at $speed times real speed, held at event $event: no stray ink, nothing missing, the screen is the buffer"
