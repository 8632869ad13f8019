#!/usr/bin/env bash
# Starts that cannot work: one line on stderr, status 1, at once, and nothing
# mapped on the display. Without a display that holds for the settings dialog
# and the password message too (not Qt's abort).
#   bad_starts.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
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
  "-- -window-id"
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
