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
CHECK=$2
XW=$3
start_xvfb 1920x1080

# The connections that wait in the backlog of the server of $DISPLAY, unaccepted
# (a stopped server accepts none): at its socket in the abstract namespace, where
# the saver connects.
backlog() { socket_backlog "@/tmp/.X11-unix/X${DISPLAY#:}"; }
backlog_above() { [ "$(backlog)" -gt "$1" ]; }
unread_above() { [ "$(unread_by "$1")" -gt "$2" ]; }
unread_none() { [ "$(unread_by "$1")" = 0 ]; }

# A start under a stopped server: the connection's setup waits for an answer
# that does not come, and each end signal still ends it at once, by that signal.
for how in TERM INT HUP; do
  kill -STOP "$XVFB_PID"
  waiting=$(backlog)
  "$QS" /s 2>"$E2E_TMP/start.err" &
  pid=$!
  wait_for 5 "the saver's connection in the stopped server's backlog" backlog_above "$waiting"
  kill -0 $pid 2>/dev/null || fail "a start under a stopped server ended by itself: $(cat "$E2E_TMP/start.err")"
  request_end $pid "$how"
  kill -CONT "$XVFB_PID"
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
  if [ "$mode" = /s ]; then wait_scene $pid root; else wait_scene $pid "$WIN"; fi
  kill -STOP "$XVFB_PID"
  # The server stays stopped for two seconds, the saver's presents waiting on
  # it: a check that nothing happens for that time (the saver runs on).
  expect_running $pid 2 "$mode ended under a stopped server"
  request_end $pid "$how"
  kill -CONT "$XVFB_PID"
  status=$EXIT_STATUS
  [ "$status" = "$(signal_status "$how")" ] || fail "$mode: $how under a stopped server ended it with status $status"
  [ "$EXIT_MS" -le 100 ] || fail "$mode: $how under a stopped server took ${EXIT_MS} ms to end it"
  end_job "$HELPER"

  # The resumed server has nothing broken: a new saver maps, runs and ends.
  wait_no_window '^Form1$'
  expect_new_saver "after $mode $how under a stopped server" 3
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
      wait_saver $pid >/dev/null
    fi
    wait_drawn $pid root
    kill -STOP $pid
    unread=$(unread_by $pid)
    case $change in
      xrandr) what="xrandr -s ${sizes[n % 2]}"; xrandr -s "${sizes[n % 2]}" ;;
      window) what="its window sized 400x250"; size_window "$WIN" 400x250 ;;
      dpi)
        what="Xft.dpi $((n % 2 ? 144 : 192))"
        echo "Xft.dpi: $((n % 2 ? 144 : 192))" | xrdb -merge
        ;;
    esac
    n=$((n + 1))
    # The change's events wait for the stopped saver in its connection; once it
    # has read them, it takes the change in and asks the stopped server.
    wait_for 5 "$what: its events in the stopped saver's connection" unread_above $pid "$unread"
    kill -STOP "$XEPHYR_PID"
    kill -CONT $pid
    wait_for 5 "$what: the saver to read its events" unread_none $pid
    request_end $pid "$how"
    kill -CONT "$XEPHYR_PID"
    [ "$EXIT_STATUS" = "$(signal_status "$how")" ] || fail "$what, then $how under a stopped server ended the saver with status $EXIT_STATUS"
    [ "$EXIT_MS" -le 100 ] || fail "$what, then $how under a stopped server took ${EXIT_MS} ms to end the saver"
    end_job "$HELPER"
    wait_no_window '^Form1$'
    echo "ok $what, then $how under a stopped server: gone in ${EXIT_MS} ms (status $EXIT_STATUS)"
  done
done
