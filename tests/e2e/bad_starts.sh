#!/usr/bin/env bash
# Starts that cannot work: one line on stderr (and the usage after it for a
# command line of the wrong form), status 1, at once, and nothing mapped on the
# display. Without a display that holds for the settings dialog
# and the password message too (not Qt's abort).
#   bad_starts.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
start_xvfb 1280x720
n=4000
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done

# env-assignment ... -- arguments
cases=(
  "-u DISPLAY -- /s"
  "DISPLAY= -- /s"
  "DISPLAY=:$n -- /s"
  "-u DISPLAY -- /c"
  "-u DISPLAY -- /a"
  "-u DISPLAY -- "
  "DISPLAY=:$n -- /c:4711"
  "DISPLAY=:$n -- /a"
  "-u DISPLAY XDG_RUNTIME_DIR=$E2E_TMP WAYLAND_DISPLAY=gone -- /c"
  "DISPLAY=:$n -- -window-id 0x400001"
  "-- -window-id abc"
  "-- --window-id 0"
  "-- -window-id 0x7ffffff1"
  "XSCREENSAVER_WINDOW=0xzz -- -root"
  "XSCREENSAVER_WINDOW=123456789 -- --root"
)
before=$(xwininfo -root -children | grep -c '^ *0x' || true)
for c in "${cases[@]}"; do
  env_part=${c%%--*}
  args=${c#*-- }
  # shellcheck disable=SC2086  # split on purpose: assignments and arguments are words
  env $env_part "$QS" $args >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  wait_exit $! 1
  [ "$EXIT_STATUS" = 1 ] || fail "'$c' ended with status $EXIT_STATUS, not 1"
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "'$c' did not say one line: $(cat "$E2E_TMP/err")"
  [ ! -s "$E2E_TMP/out" ] || fail "'$c' wrote on stdout"
  grep -q '^queuesaver: ' "$E2E_TMP/err" || fail "'$c' said: $(cat "$E2E_TMP/err")"
  [ "$(xwininfo -root -children | grep -c '^ *0x' || true)" = "$before" ] || fail "'$c' left a window"
  echo "ok '$c': status 1, $(cat "$E2E_TMP/err")"
done

# A missing value is a command line of the wrong form: the line, then the usage.
"$QS" -window-id >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
wait_exit $! 1
[ "$EXIT_STATUS" = 1 ] || fail "'-window-id' with no id ended with status $EXIT_STATUS, not 1"
[ "$(head -n1 "$E2E_TMP/err")" = "queuesaver: -window-id needs a value" ] && grep -q '^Usage: queuesaver' "$E2E_TMP/err" ||
  fail "'-window-id' with no id said: $(cat "$E2E_TMP/err")"
[ ! -s "$E2E_TMP/out" ] || fail "'-window-id' with no id wrote on stdout"
[ "$(xwininfo -root -children | grep -c '^ *0x' || true)" = "$before" ] || fail "'-window-id' with no id left a window"
echo "ok '-window-id' with no id: status 1, $(head -n1 "$E2E_TMP/err") and the usage"

# Too little memory: every limit under which the program loads but cannot start
# says so in one line. (Below the lowest the loader itself fails, with its own
# words and status 127; above the highest the saver runs.)
# A limit under which the saver runs shows the scene's frame.
said=0
runs_or_ends() { ended "$pid" || shows_frame root "$CHECK"; }
for kib in $(seq 10000 2000 40000); do
  (ulimit -v "$kib" && exec "$QS" /s) >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  pid=$!
  wait_for 15 "the saver with $kib KiB of memory to end or show its frame" runs_or_ends
  if ! ended $pid; then
    kill $pid
    wait $pid 2>/dev/null || true
    break
  fi
  EXIT_STATUS=0
  wait $pid || EXIT_STATUS=$?
  [ "$EXIT_STATUS" != 127 ] || continue
  [ "$EXIT_STATUS" = 1 ] || fail "with $kib KiB of memory the saver ended with status $EXIT_STATUS"
  [ "$(cat "$E2E_TMP/err")" = "queuesaver: out of memory" ] || fail "with $kib KiB of memory it said: $(cat "$E2E_TMP/err")"
  said=$((said + 1))
done
[ "$said" -gt 0 ] || fail "no memory limit made the start fail"
echo "ok too little memory: status 1, queuesaver: out of memory ($said limits)"

# Too few file descriptors for the display and the typeface: with only the
# standard three open (whatever the test's caller left open is closed first),
# one or two more.
only_std_fds() {
  local fd
  for fd in $(ls "/proc/$BASHPID/fd"); do
    [ "$fd" -le 2 ] || eval "exec $fd>&-"
  done
}
for n in 4 5; do
  (only_std_fds && ulimit -n "$n" && exec "$QS" /s) >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  wait_exit $! 2
  [ "$EXIT_STATUS" = 1 ] || fail "with $n descriptors the saver ended with status $EXIT_STATUS"
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "with $n descriptors it did not say one line: $(cat "$E2E_TMP/err")"
  grep -q '^queuesaver: too many open files' "$E2E_TMP/err" || fail "with $n descriptors it said: $(cat "$E2E_TMP/err")"
  echo "ok $n descriptors: status 1, $(cat "$E2E_TMP/err")"
done
