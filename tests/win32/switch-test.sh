#!/usr/bin/env bash
# The system's screen-saving switch is on while the saver runs and reads after a
# run what it read before, whether that was on or off.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

for before in 1 0; do
  [ "$(helper ssactive "$before")" = "$before" ] || fail "could not set the switch to $before"
  wine "$SCR" /s &
  saver=$!
  wait_form1 "$saver"
  during="$(helper ssactive)"
  xdotool key x
  expect_exit0 "$saver" 5 "the saver did not end with status 0"
  after="$(helper ssactive)"
  [ "$during" = 1 ] || fail "the switch reads $during while the saver runs"
  [ "$after" = "$before" ] || fail "the switch was $before before the run and is $after after it"
  echo "ok: switch $before before, $during during, $after after the run"
done
