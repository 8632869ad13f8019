#!/usr/bin/env bash
# Every way a saver is asked to end, in /s and in module mode, ends it within
# 100 ms: a close request or its window's end with status 0, SIGTERM, SIGINT and
# SIGHUP by that signal (status 143, 130, 129), as the daemons expect of a module;
# after /s a second start succeeds at once. A lost X connection
# ends it with one line on stderr and a failure status within a second.
#   ends.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3
start_xvfb 1280x720

# mode request: "close" is WM_DELETE_WINDOW to the saver's window, "destroy" the
# end of the window the module draws into.
cases=(
  "/s TERM" "/s INT" "/s HUP" "/s close"
  "-window-id TERM" "-window-id INT" "-window-id HUP" "-window-id destroy"
  "-root TERM" "--root HUP"
)
for c in "${cases[@]}"; do
  read -r mode how <<<"$c"
  helper=""
  case $mode in
    /s)
      "$QS" /s &
      pid=$!
      id=$(wait_window '^Form1$')
      ;;
    *)
      plain_window "$XW" 640x360
      helper=$HELPER
      id=$WIN
      if [ "$mode" = -window-id ]; then
        "$QS" -window-id "$id" &
      else
        XSCREENSAVER_WINDOW=$id "$QS" "$mode" &
      fi
      pid=$!
      ;;
  esac
  # The show has begun: its frame is in the window.
  if [ "$mode" = /s ]; then wait_scene $pid root; else wait_scene $pid "$id" --scaled; fi
  running $pid || fail "$mode ended by itself"
  if [ "$how" = destroy ]; then
    request_end $pid destroy "$helper"
  else
    request_end $pid "$how" "$id" "$XW"
  fi
  want=$(end_status "$how")
  status=$EXIT_STATUS
  [ "$status" = "$want" ] || fail "$mode: $how ended it with status $status, not $want"
  [ "$EXIT_MS" -le 100 ] || fail "$mode: $how took ${EXIT_MS} ms to end it"
  [ -z "$helper" ] || kill "$helper" 2>/dev/null || true
  if [ "$mode" = /s ]; then
    [ -z "$(xdotool search --onlyvisible --name '^Form1$' 2>/dev/null)" ] || fail "window left after $how"
    # The server takes an ended client's window away on its own time: the next
    # case must not find this one's window and send its request there.
    expect_new_saver "after $how" 2
  fi
  echo "ok $mode: $how ends it with status $status in ${EXIT_MS} ms"
done

# The X server goes away under a running saver.
"$QS" /s 2>"$E2E_TMP/err" &
pid=$!
wait_window '^Form1$' >/dev/null
stop_xvfb
wait_exit $pid 1
[ "$EXIT_STATUS" != 0 ] || fail "a lost display ended the saver with status 0"
[ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "a lost display gave not one line: $(cat "$E2E_TMP/err")"
echo "ok a lost display ends it within 1 s with status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
