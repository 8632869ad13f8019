#!/usr/bin/env bash
# The idle daemon starts it: swayidle with "timeout 1 'queuesaver /s'" (the
# README's line, one second instead of five minutes) starts the saver once the
# seat has been idle that long, natively on the compositor; a key ends it, and
# after another idle second swayidle starts it again.
#   swayidle.sh <queuesaver> <wayland_probe> <frame_check> <input_device>
source "$(dirname "$0")/lib.sh"
needs swayidle
install_bin "$1"
start_sway <<'CFG'
output HEADLESS-1 resolution 1280x720 position 0 0
CFG
saver_pids() { pgrep -f "^$BIN/queuesaver /s" || true; }

spawn "$E2E_TMP/idle.out" "$E2E_TMP/idle.err" swayidle -w timeout 1 "$BIN/queuesaver /s"
idle=$SPAWNED
wait_views 1 10
[ -n "$(saver_pids)" ] || fail "a saver surface is up, but no queuesaver /s runs"
echo "ok: swayidle started queuesaver /s after a second of idle"

as_user wtype -s 300 a
wait_no_views 5
no_saver() { [ -z "$(saver_pids)" ]; }
poll 1 no_saver || fail "the saver's surface went, but the process still runs"
echo "ok: a key ended it"

wait_views 1 10
echo "ok: idle again, swayidle started it again"
# swayidle -w waits for its command: the saver goes first.
for pid in $(saver_pids); do kill "$pid"; done
kill "$idle"
wait "$idle" 2>/dev/null || true
