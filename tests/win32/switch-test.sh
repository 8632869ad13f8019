#!/usr/bin/env bash
# The system's screen-saving switch is on while the saver runs and reads after a
# run what it read before, whether that was on or off.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

trap 'end_job "${saver:-0}"' EXIT

for before in 1 0; do
  [ "$(helper ssactive "$before")" = "$before" ] || fail "could not set the switch to $before"
  wine "$SCR" /s &
  saver=$!
  helper wininfo QueueSaverForm1 20 >/dev/null || fail "no saver window"
  sleep 0.5
  during="$(helper ssactive)"
  xdotool key x
  wait_status "$saver" 5
  after="$(helper ssactive)"
  [ "$status" = 0 ] || fail "the saver ended with status $status"
  [ "$during" = 1 ] || fail "the switch reads $during while the saver runs"
  [ "$after" = "$before" ] || fail "the switch was $before before the run and is $after after it"
  echo "ok: switch $before before, $during during, $after after the run"
done
