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
focus_name() { xdotool getwindowfocus getwindowname 2>/dev/null || echo "(none)"; }
other_focused() { [ "$(focus_name)" = xmessage ]; }

touch_saver() {
  case $1 in
    key) xdotool key x ;;
    click) xdotool click 1 ;;
    move) xdotool mousemove 300 300; sleep 0.2; xdotool mousemove 340 310 ;;
  esac
}

for wm in none openbox; do
  other=""
  if [ "$wm" = openbox ]; then
    mkdir -p "$E2E_TMP/home"
    HOME="$E2E_TMP/home" openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
    for _ in $(seq 100); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
    xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start: $(cat "$E2E_TMP/openbox.log")"
    # A managed window that openbox focuses, as a desktop has before its saver starts.
    xmessage -geometry 400x200+100+100 other >/dev/null 2>&1 &
    for _ in $(seq 100); do
      other_focused && break
      xdotool search --name '^xmessage$' windowactivate 2>/dev/null || true  # as a click on it would
      sleep 0.05
    done
    other_focused || fail "openbox did not focus the other window ($(focus_name) has the focus)"
    other=yes
  fi
  for how in key click move; do
    xdotool mousemove 640 360
    "$QS" /s &
    pid=$!
    id=$(printf '0x%x' "$(wait_window '^Form1$')")
    for _ in $(seq 100); do focus_is "$id" && break; sleep 0.02; done
    focus_is "$id" || fail "$wm: the saver's window $id does not have the focus ($("$XW" focus -) has it)"
    sleep 0.3
    t0=$(now_ms)
    touch_saver "$how"
    wait_exit "$pid" 1
    [ "$EXIT_STATUS" = 0 ] || fail "$wm: a $how ended the saver with status $EXIT_STATUS"
    echo "ok window manager $wm: the saver had the focus, a $how ended it with status 0 in $(($(now_ms) - t0)) ms"
    if [ -n "$other" ]; then
      for _ in $(seq 100); do
        other_focused && break
        xdotool search --name '^xmessage$' windowactivate 2>/dev/null || true
        sleep 0.05
      done
      other_focused || fail "the focus did not go back to the other window ($(focus_name) has it)"
    fi
  done
done
