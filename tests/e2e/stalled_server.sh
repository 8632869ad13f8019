#!/usr/bin/env bash
# The end signals end the saver whatever the X server does: with the server
# stopped (SIGSTOP) for two seconds under a running saver, so that its presents
# find the connection full, SIGTERM, SIGINT and SIGHUP each end /s and module mode
# within 100 ms, by that signal; the server, resumed, runs a new /s that ends on a
# key. An end signal during a start that waits for the stopped server ends it
# by that signal within 100 ms as well.
#   stalled_server.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
XW=$3
start_xvfb 1920x1080
# A stopped server would never end on the cleanup's SIGTERM.
trap 'kill -CONT "$E2E_XVFB" 2>/dev/null || true; e2e_cleanup' EXIT

# A start under a stopped server: the connection's setup waits for an answer
# that does not come, and each end signal still ends it at once, by that signal.
for how in TERM INT HUP; do
  kill -STOP "$E2E_XVFB"
  "$QS" /s 2>"$E2E_TMP/start.err" &
  pid=$!
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "a start under a stopped server ended by itself: $(cat "$E2E_TMP/start.err")"
  request_end $pid "$how"
  kill -CONT "$E2E_XVFB"
  [ "$EXIT_STATUS" = "$(signal_status "$how")" ] ||
    fail "$how during a start under a stopped server ended it with status $EXIT_STATUS"
  [ "$EXIT_MS" -le 100 ] || fail "$how during a start under a stopped server took ${EXIT_MS} ms to end it"
  echo "ok: $how during a start under a stopped server ends it with status $EXIT_STATUS in ${EXIT_MS} ms"
done

cases=("/s TERM" "/s INT" "/s HUP" "-window-id TERM" "-window-id INT" "-window-id HUP")
for c in "${cases[@]}"; do
  read -r mode how <<<"$c"
  HELPER=""
  if [ "$mode" = /s ]; then
    "$QS" /s &
    pid=$!
    wait_window '^Form1$' >/dev/null
  else
    plain_window "$XW" 1600x900
    "$QS" -window-id "$WIN" &
    pid=$!
  fi
  sleep 0.5
  kill -0 $pid 2>/dev/null || fail "$mode ended by itself"
  kill -STOP "$E2E_XVFB"
  sleep 2
  request_end $pid "$how"
  kill -CONT "$E2E_XVFB"
  status=$EXIT_STATUS
  [ "$status" = "$(signal_status "$how")" ] || fail "$mode: $how under a stopped server ended it with status $status"
  [ "$EXIT_MS" -le 100 ] || fail "$mode: $how under a stopped server took ${EXIT_MS} ms to end it"
  [ -z "$HELPER" ] || { kill "$HELPER" 2>/dev/null || true; wait "$HELPER" 2>/dev/null || true; }

  # The resumed server has nothing broken: a new saver maps, runs and ends.
  wait_no_window '^Form1$' || true
  "$QS" /s &
  again=$!
  wait_window '^Form1$' 3 >/dev/null
  sleep 0.3
  xdotool key x
  expect_exit0 $again 1 "a new /s after $mode $how under a stopped server did not run and end on a key"
  wait_no_window '^Form1$' || true
  echo "ok $mode: $how under a stopped server ends it with status $status in ${EXIT_MS} ms; a new start runs"
done
