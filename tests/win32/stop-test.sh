#!/usr/bin/env bash
# Every way of touching the saver ends it with status 0 within a second (checked
# with slack): a left or right click, two mouse moves (the first report only
# latches the position), a system key. A saver killed outright leaves nothing
# that keeps the next one from starting.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

trap 'end_job "${saver:-0}"' EXIT

start_saver() {
  wine "$SCR" /s &
  saver=$!
  helper wininfo QueueSaverForm1 20 >/dev/null || fail "no saver window"
  sleep 1
}

touch_saver() {
  case "$1" in
    left-click) xdotool click 1 ;;
    right-click) xdotool click 3 ;;
    mouse-moves) xdotool mousemove 300 300; sleep 0.3; xdotool mousemove 340 310 ;;
    system-key) xdotool key alt ;;
  esac
}

for how in left-click right-click mouse-moves system-key; do
  start_saver
  start=$(date +%s%N)
  touch_saver "$how"
  wait_status "$saver" 2
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$status" = 0 ] || fail "after a $how the saver's status is $status ($elapsed_ms ms)"
  echo "ok: a $how ended the saver with status 0 in $elapsed_ms ms"
done

start_saver
kill -KILL "$saver"
wait "$saver" 2>/dev/null || true
start_saver
kill -0 "$saver" 2>/dev/null || fail "the saver after a killed one did not run"
xdotool key x
wait_status "$saver" 2
[ "$status" = 0 ] || fail "the saver after a killed one did not end on a key"
echo "ok: a killed saver does not keep the next one from running"
