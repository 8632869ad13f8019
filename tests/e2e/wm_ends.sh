#!/usr/bin/env bash
# /s takes the keyboard focus when it maps, with or without a window manager:
# without one, and under openbox with another window focused before the saver
# starts (an xmessage), a key, a click and mouse moves (the first only latches the position)
# each end it with status 0 within a second, and the focus is the saver's while
# it runs.
#   wm_ends.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
XW=$3
start_xvfb 1280x720

focus_is() { [ "$("$XW" focus - 2>/dev/null)" = "$1" ]; }
focus_lost() { ! focus_is "$1"; }
# Whether the other window has the focus; if not, asks for it as a click on it would.
other_focused() {
  [ "$(focus_name)" = xmessage ] && return 0
  xdotool search --name '^xmessage$' windowactivate 2>/dev/null || true
  return 1
}

for wm in none openbox; do
  other=""
  if [ "$wm" = openbox ]; then
    start_openbox
    # A managed window that openbox focuses, as a desktop has before its saver starts.
    xmessage -geometry 400x200+100+100 other >/dev/null 2>&1 &
    poll 5 other_focused || fail "openbox did not focus the other window ($(focus_name) has the focus)"
    other=yes
  fi
  for how in key click moves; do
    xdotool mousemove 640 360
    "$QS" /s &
    pid=$!
    id=$(printf '0x%x' "$(wait_window '^Form1$')")
    poll 2 focus_is "$id" || fail "$wm: the saver's window $id does not have the focus ($("$XW" focus -) has it)"
    # A check that nothing happens for a time: the focus stays the saver's.
    ! poll 0.3 focus_lost "$id" || fail "$wm: the saver's window $id lost the focus to $("$XW" focus -)"
    t0=$(now_ms)
    touch_saver "$how" "$pid"
    wait_exit "$pid" 1
    [ "$EXIT_STATUS" = 0 ] || fail "$wm: a $how ended the saver with status $EXIT_STATUS"
    echo "ok window manager $wm: the saver had the focus, a $how ended it with status 0 in $(($(now_ms) - t0)) ms"
    if [ -n "$other" ]; then
      poll 5 other_focused || fail "the focus did not go back to the other window ($(focus_name) has it)"
    fi
  done
done
