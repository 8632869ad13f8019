#!/usr/bin/env bash
# Every way of touching the saver ends it with status 0 within a second (checked
# with slack): a left or right click, two mouse moves (the first report only
# latches the position), a system key. A saver killed outright leaves nothing
# that keeps the next one from starting.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

start_saver() {
  wine "$SCR" /s &
  saver=$!
  wait_form1 "$saver"
}

for how in click right-click moves system-key; do
  start_saver
  start=$(date +%s%N)
  touch_saver "$how" "$saver"
  wait_exit "$saver" 2
  elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$EXIT_STATUS" = 0 ] || fail "after a $how the saver's status is $EXIT_STATUS ($elapsed_ms ms)"
  echo "ok: a $how ended the saver with status 0 in $elapsed_ms ms"
done

start_saver
kill -KILL "$saver"
wait "$saver" 2>/dev/null || true
start_saver
kill -0 "$saver" 2>/dev/null || fail "the saver after a killed one did not run"
xdotool key x
expect_exit0 "$saver" 2 "the saver after a killed one did not end on a key"
echo "ok: a killed saver does not keep the next one from running"
