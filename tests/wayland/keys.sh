#!/usr/bin/env bash
# A key ends the Wayland saver, however it was started: by hand, by swayidle
# (the README's line, one second of idle), and right after an earlier saver has
# just gone, 20 times each on a seat with a keyboard, as a desktop's is; every
# key ends it within 100 ms, with status 0 where the test is its parent. And a
# keyboard that comes while the saver runs with its key already going down (a
# virtual keyboard such as wtype's, a keyboard plugged in) ends it too, though
# the saver hears of the key only as one held at the keyboard's enter.
#   keys.sh <queuesaver> <wayland_probe> <frame_check> <input_device> <cover_watch>
source "$(dirname "$0")/lib.sh"
needs swayidle
install_bin "$1"
start_sway <<'CFG'
output HEADLESS-1 resolution 1280x720 position 0 0
CFG
start_input "$4"
ROUNDS=20

# Milliseconds from a key typed now until process $1 is gone (ended, reaped or
# not), at most 2000; its answer comes before the key's in $E2E_TMP/input.out.
key_to_gone() {
  local pid=$1 start
  start=$(now_ms)
  echo "key a" >&5
  POLL_EVERY=0.005 poll 2 gone "$pid" || true
  echo $(($(now_ms) - start))
}

# The saver's process started by swayidle (none yet: empty).
idle_saver() { pgrep -f "^$BIN/queuesaver /s" | head -n1 || true; }

worst=0
check_end() {
  local how=$1 round=$2 ms=$3
  [ "$ms" -le 100 ] || fail "$how, round $round: the key took $ms ms to end the saver (more than 100)"
  [ "$ms" -gt "$worst" ] && worst=$ms
  return 0
}

# A keyboard that comes with its key going down, on a seat that had none.
spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/queuesaver" /s
pid=$SPAWNED
wait_views 1
input_do new-key a
poll 1 gone "$pid" || fail "a key already down on a keyboard that came while it ran did not end it within 1 s"
wait_exit "$pid" 1
[ "$EXIT_STATUS" = 0 ] || fail "a new keyboard's key: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
input_do unplug
echo "ok: a key already down on a keyboard that came while it ran ends it"

input_do keyboard

# By hand, and at once again after each one has gone.
for how in "by hand" "just after the last one went"; do
  worst=0
  for round in $(seq 1 $ROUNDS); do
    [ "$how" = "by hand" ] && wait_no_views 5
    spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/queuesaver" /s
    pid=$SPAWNED
    wait_views 1
    ms=$(key_to_gone "$pid")
    check_end "$how" "$round" "$ms"
    wait_exit "$pid" 1
    [ "$EXIT_STATUS" = 0 ] || fail "$how, round $round: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
  done
  echo "ok: $how, $ROUNDS keys each ended it within $worst ms"
done

# By swayidle: the key also wakes the seat, and a second of idle later it
# starts the saver again.
worst=0
spawn "$E2E_TMP/idle.out" "$E2E_TMP/idle.err" swayidle -w timeout 1 "$BIN/queuesaver /s"
idle=$SPAWNED
for round in $(seq 1 $ROUNDS); do
  pid=""
  idle_started() { pid=$(idle_saver) && [ -n "$pid" ]; }
  POLL_EVERY=0.01 poll 3 idle_started || fail "by swayidle, round $round: no saver started: $(cat "$E2E_TMP/idle.err")"
  wait_views 1
  ms=$(key_to_gone "$pid")
  check_end "by swayidle" "$round" "$ms"
done
kill "$idle"
wait "$idle" 2>/dev/null || true
echo "ok: by swayidle, $ROUNDS keys each ended it within $worst ms"

