#!/usr/bin/env bash
# The end signals end the saver whatever the X server does: with the server
# stopped (SIGSTOP) for two seconds under a running saver, so that its presents
# find the connection full, SIGTERM, SIGINT and SIGHUP each end /s and module mode
# within 100 ms, by that signal; the server, resumed, runs a new /s that ends on a
# key. An end signal during a start that waits for the stopped server ends it
# by that signal within 100 ms as well. So does one while the saver takes in a
# change it must ask the server about (a new screen size from xrandr -s on a
# resizeable Xephyr, a module's window sized smaller, a new Xft.dpi) with the
# server stopped before it could answer: gone within 100 ms, by that signal.
#   stalled_server.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
XW=$3
start_xvfb 1920x1080
# A stopped server would never end on the cleanup's SIGTERM.
trap 'kill -CONT "$E2E_XVFB" $E2E_NESTED 2>/dev/null || true; e2e_cleanup' EXIT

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

# A change the saver must ask the stopped server about. The saver is stopped
# (SIGSTOP) while the change is made, so that its events wait for it; then the
# server is stopped, and the saver, let go on, takes the change in and asks.
start_xephyr -resizeable -screen 1280x800
sizes=(1600x1200 1280x800)
n=0
for change in xrandr window dpi; do
  for how in TERM INT HUP; do
    HELPER=""
    if [ "$change" = window ]; then
      plain_window "$XW" 1600x900
      "$QS" -window-id "$WIN" &
      pid=$!
    else
      "$QS" /s &
      pid=$!
      wait_window '^Form1$' >/dev/null
    fi
    sleep 0.3
    kill -0 $pid 2>/dev/null || fail "$change: the saver ended by itself"
    kill -STOP $pid
    case $change in
      xrandr) what="xrandr -s ${sizes[n % 2]}"; xrandr -s "${sizes[n % 2]}" ;;
      window) what="its window sized 400x250"; xdotool windowsize "$WIN" 400 250 ;;
      dpi)
        what="Xft.dpi $((n % 2 ? 144 : 192))"
        echo "Xft.dpi: $((n % 2 ? 144 : 192))" | xrdb -merge
        ;;
    esac
    n=$((n + 1))
    sleep 0.1
    kill -STOP "$E2E_NESTED"
    kill -CONT $pid
    sleep 0.3
    request_end $pid "$how"
    kill -CONT "$E2E_NESTED"
    [ "$EXIT_STATUS" = "$(signal_status "$how")" ] || fail "$what, then $how under a stopped server ended the saver with status $EXIT_STATUS"
    [ "$EXIT_MS" -le 100 ] || fail "$what, then $how under a stopped server took ${EXIT_MS} ms to end the saver"
    [ -z "$HELPER" ] || { kill "$HELPER" 2>/dev/null || true; wait "$HELPER" 2>/dev/null || true; }
    wait_no_window '^Form1$' || true
    echo "ok $what, then $how under a stopped server: gone in ${EXIT_MS} ms (status $EXIT_STATUS)"
  done
done
