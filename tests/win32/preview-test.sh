#!/usr/bin/env bash
# /p with a window handle: the preview stays empty. The program ends at once with
# status 0 and maps no window on the display.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

events="$(mktemp)"
trap 'end_job "${xev:-0}"; rm -f "$events"' EXIT
xev -root -event substructure >"$events" 2>&1 &
xev=$!
sleep 0.5

start=$(date +%s%N)
wine "$SCR" /p 1234 && status=0 || status=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
sleep 0.5
end_job "$xev"

[ "$status" = 0 ] || fail "/p 1234 ended with status $status"
[ "$elapsed_ms" -lt 10000 ] || fail "/p 1234 took $elapsed_ms ms"
if grep -q '^MapNotify' "$events"; then
  grep -A2 '^MapNotify' "$events" >&2
  fail "/p 1234 mapped a window"
fi
echo "ok: /p 1234 ended with status 0 in $elapsed_ms ms and mapped no window"
