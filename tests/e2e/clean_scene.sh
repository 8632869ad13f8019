#!/usr/bin/env bash
# A clean scene on the real display: the Linux saver, full screen on a 1920 x 1080
# Xvfb, runs a seeded show for about a minute of real time (walks, completions
# at both servers with a queue standing) and is held after an event that leaves
# a queue. Then
# - its own check, against the scene drawn afresh from the show's state with the
#   same glyphs, finds no stray ink anywhere (below or beside the walk lane, in
#   the queue slots, the server cells, the exit lanes, between the fields) and
#   nothing missing but the asterisk's row under server 1's cell;
# - the screen shows exactly its frame buffer, pixel for pixel;
# - an end signal still ends it through its end sequence, status 0.
#   clean_scene.sh <x11_probe>
probe=$1
. "$(dirname "$0")/lib.sh"

seed=20240611
event=208   # a completion at server 1 that leaves a queue of 14 (16 in the system), 49 s into the show
start_xvfb 1920x1080
"$probe" --seed "$seed" --hold-after "$event" --frame "$E2E_TMP/frame.ppm" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
pid=$!
for _ in $(seq 1800); do
  grep -qx held "$E2E_TMP/out" && break
  kill -0 "$pid" 2>/dev/null || fail "the probe ended before the hold: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"
  sleep 0.1
done
grep -qx held "$E2E_TMP/out" || fail "no hold within 180 s: $(cat "$E2E_TMP/out" "$E2E_TMP/err")"
cat "$E2E_TMP/out"

# The run was one that leaves traces when the drawing is wrong.
line=$(grep '^scene ' "$E2E_TMP/out")
value() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$line"; }
[ "$(value event)" = "$event" ] || fail "held at event $(value event), not $event"
(( $(value episode) >= 2 )) || fail "held in episode $(value episode): fewer episodes than the seed gives"
(( $(value busy) >= 20 )) || fail "only $(value busy) completions left a queue"
(( $(value level) >= 3 )) || fail "only $(value level) in the system at the hold"
[ "$(value stray)" = 0 ] || fail "$(value stray) device pixels of stray ink: $(grep '^stray at' "$E2E_TMP/out")"
[ "$(value lost_elsewhere)" = 0 ] || fail "$(value lost_elsewhere) device pixels missing: $(grep '^lost at' "$E2E_TMP/out")"

# The screen is the frame buffer (the buffer covers the only monitor). The last
# present may still be on its way to the server: look again for a moment.
[ -s "$E2E_TMP/frame.ppm" ] || fail "no frame written: $(cat "$E2E_TMP/err")"
[ "$(head -c 17 "$E2E_TMP/frame.ppm" | tr '\n' ' ')" = "P6 1920 1080 255 " ] || fail "the frame buffer is not 1920 x 1080"
for try in 1 2 3 4 5; do
  import -window root -depth 8 "$E2E_TMP/screen.ppm"
  differ=$(compare -metric AE "$E2E_TMP/screen.ppm" "$E2E_TMP/frame.ppm" null: 2>&1) && break
  sleep 0.5
done
[ "$differ" = 0 ] || fail "the screen differs from the frame buffer in $differ pixels"
echo "the screen shows the frame buffer exactly (try $try)"

request_end "$pid" TERM
[ "$EXIT_STATUS" = 0 ] || fail "after SIGTERM during the hold the status is $EXIT_STATUS"
echo "ok: after $(value seconds) s of the show, held at event $event: no stray ink, nothing missing, the screen is the buffer"
