#!/usr/bin/env bash
# A clean scene on the real display: the Linux saver, full screen on a 1920 x 1080
# Xvfb, runs a seeded show for about a minute of the show's time (walks,
# completions at both servers with a queue standing) and is held after an event
# that leaves a queue. At speed 1 that minute is real time, and the hold must not
# come before the show's schedule puts the event; at a higher speed the show's
# clock runs that many times as fast and the same scene is reached sooner. Then
# - its own check, against the scene drawn afresh from the show's state with the
#   same glyphs, finds no stray ink anywhere (below or beside the walk lane, in
#   the queue slots, the server cells, the exit lanes, between the fields) and
#   nothing missing but the asterisk's row under server 1's cell;
# - the screen shows exactly its frame buffer, pixel for pixel;
# - an end signal still ends it through its end sequence, status 0.
#   clean_scene.sh <x11_probe> [speed]
probe=$1
speed=${2:-1}
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/held_scene.sh"

seed=20240611
event=208     # a completion at server 1 that leaves a queue of 14 (16 in the system)
scheduled=49  # seconds into the show, by its schedule
start_xvfb 1920x1080
"$probe" --seed "$seed" --hold-after "$event" --frame "$E2E_TMP/frame.ppm" --speed "$speed" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
pid=$!
for _ in $(seq 1800); do
  grep -qx held "$E2E_TMP/out" && break
  kill -0 "$pid" 2>/dev/null || fail "the probe ended before the hold: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"
  sleep 0.1
done
grep -qx held "$E2E_TMP/out" || fail "no hold within 180 s: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"
cat "$E2E_TMP/out"

# The run was one that leaves traces when the drawing is wrong, and the screen
# is the frame buffer (the buffer covers the only monitor).
check_held_scene "$E2E_TMP/out" "$event"
check_kept_schedule "$scheduled" "$speed"
[ -s "$E2E_TMP/frame.ppm" ] || fail "no frame written: $(cat "$E2E_TMP/err")"
check_screen_is_frame "$E2E_TMP"

request_end "$pid" TERM
[ "$EXIT_STATUS" = 0 ] || fail "after SIGTERM during the hold the status is $EXIT_STATUS"
echo "ok: after $(value seconds) s at $speed times real speed, held at event $event: no stray ink, nothing missing, the screen is the buffer"
