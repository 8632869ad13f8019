#!/usr/bin/env bash
# The README's swayidle line for sway's config, as a user copies it, locks the
# session while the saver shows: the line read from the README (the same as the
# manual page's), its timeouts cut from 300 and 600 s to 1 and 3 s and its lock
# replaced by a command that leaves a marker file, run by the real swayidle on a
# headless sway. The saver comes after its idle second, and the marker appears at
# the lock's timeout while the saver still runs and shows.
#   swayidle_lock.sh <queuesaver> <README.md> <queuesaver.6.in>
source "$(dirname "$0")/lib.sh"
QS=$1
README=$2
MAN=$3
needs swayidle

# The line: the one in a code block of the README that runs swayidle from sway's
# config; the manual page gives the same (its roff escapes read back).
line=$(awk '/^```/ { inside = !inside; next } inside && /^exec swayidle /' "$README")
[ "$(wc -l <<<"$line")" = 1 ] && [ -n "$line" ] || fail "the README has not one 'exec swayidle' line: $line"
man_line=$(grep '^exec swayidle ' "$MAN" | sed -e 's/\\-/-/g' -e "s/\\\\(aq/'/g")
[ "$man_line" = "$line" ] || fail "the manual page's line differs from the README's: $man_line"
for part in "timeout 300 " "timeout 600 'swaylock -f'" "queuesaver /s"; do
  [[ "$line" == *"$part"* ]] || fail "the README's line has no $part: $line"
done
echo "the README's line: $line"

install_bin "$QS"
start_sway <<'CFG'
output HEADLESS-1 resolution 1280x720 position 0 0
CFG
marker="$WL_HOME/locked"
command=${line#exec }
command=${command//timeout 300 /timeout 1 }
command=${command//timeout 600 /timeout 3 }
command=${command//swaylock -f/touch $marker}
echo "run as: $command"
# The savers of this test: the copy in $BIN (other tests run savers as the same user).
saver_pids() {
  local pid
  for pid in $(pgrep -x queuesaver); do
    [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" != "$BIN/queuesaver" ] || echo "$pid"
  done
}

# sway runs its exec lines with sh -c; the saver is found on PATH.
spawn "$E2E_TMP/idle.out" "$E2E_TMP/idle.err" env PATH="$BIN:/usr/bin:/bin" sh -c "$command"
idle=$SPAWNED
started=$(now_ms)
wait_views 1 10
[ -n "$(saver_pids)" ] || fail "a saver surface is up, but no queuesaver runs"
echo "ok: the saver came after $(($(now_ms) - started)) ms of idle"

# The lock's timeout is 3 s; on a loaded machine give it 10 s more.
locked() {
  [ -e "$marker" ] && return 0
  ended "$idle" && fail "swayidle ended: $(cat "$E2E_TMP/idle.err")"
  return 1
}
poll $((13 - ($(now_ms) - started) / 1000)) locked ||
  fail "no lock 13 s after swayidle started, the saver still up: $(cat "$E2E_TMP/idle.err")"
locked=$(($(now_ms) - started))
[ -n "$(saver_pids)" ] || fail "the lock came only once the saver had ended"
wait_views 1 1
echo "ok: the lock came $locked ms after swayidle started, while the saver runs and shows"

for pid in $(saver_pids); do kill "$pid"; done
kill "$idle"
wait "$idle" 2>/dev/null || true
