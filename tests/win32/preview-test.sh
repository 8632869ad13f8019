#!/usr/bin/env bash
# /p with a window handle: the preview stays empty. The program ends at once with
# status 0 and maps no window on the display.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

# xev reports the windows mapped on the root, and the changes of a property of
# the root that the test makes as marks: once a mark is reported, so is all that
# the server did before it.
events="$E2E_TMP/events"
xev -root -event substructure -event property >"$events" 2>&1 &
xev=$!
marks=0
mark() { marks=$((marks + 1)); xprop -root -f _QS_TEST_MARK 32c -set _QS_TEST_MARK "$marks"; }
marked() { mark; [ "$(grep -c '(_QS_TEST_MARK)' "$events")" -ge "$1" ]; }
wait_for 5 "xev to report a mark on the root" marked 1
reported=$(grep -c "(_QS_TEST_MARK)" "$events")

start=$(date +%s%N)
wine "$SCR" /p 1234 && status=0 || status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
wait_for 5 "xev to report a mark made after /p 1234" marked $((reported + 1))
end_job "$xev"

[ "$status" = 0 ] || fail "/p 1234 ended with status $status"
[ "$elapsed_ms" -lt 10000 ] || fail "/p 1234 took $elapsed_ms ms"
if grep -q '^MapNotify' "$events"; then
  grep -A2 '^MapNotify' "$events" >&2
  fail "/p 1234 mapped a window"
fi
echo "ok: /p 1234 ended with status 0 in $elapsed_ms ms and mapped no window"
