#!/usr/bin/env bash
# The full-screen window keeps the conventions that tie a window to its program
# and process (WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID, found by xdotool search
# --pid) and the saver's way: override-redirect, mapped above a window that was
# there before, with the keyboard focus.
#   window_manners.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
XW=$3
start_xvfb 1280x720

plain_window "$XW" 640x360

"$QS" /s &
pid=$!
id=$(wait_saver $pid)

props=$(xprop -id "$id" WM_CLASS WM_CLIENT_MACHINE _NET_WM_PID)
echo "$props"
grep -qx 'WM_CLASS(STRING) = "queuesaver", "Queuesaver"' <<<"$props" || fail "WM_CLASS is not queuesaver, Queuesaver"
grep -qx "WM_CLIENT_MACHINE(STRING) = \"$(hostname)\"" <<<"$props" || fail "WM_CLIENT_MACHINE is not $(hostname)"
grep -qx "_NET_WM_PID(CARDINAL) = $pid" <<<"$props" || fail "_NET_WM_PID is not the saver's process $pid"
found=$(xdotool search --pid "$pid" 2>/dev/null | awk '{printf "0x%x\n", $1}')
grep -qx "$(printf '0x%x' "$id")" <<<"$found" || fail "xdotool search --pid $pid does not find the saver's window"
echo "ok WM_CLASS, WM_CLIENT_MACHINE and _NET_WM_PID tie the window to process $pid"

xwininfo -id "$id" | grep -q 'Override Redirect State: yes' || fail "the saver window is not override-redirect"
# xwininfo lists the root's children top to bottom: the saver's is the first viewable one.
top=""
for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
  if xwininfo -id "$w" | grep -q 'Map State: IsViewable'; then
    top=$w
    break
  fi
done
[ "$((top))" = "$((id))" ] || fail "the saver window ($id) is not above the plain window ($WIN): $top is"
[ "$(("$("$XW" focus -)"))" = "$((id))" ] || fail "the saver window does not have the keyboard focus"
echo "ok override-redirect, above the window before it, with the focus"

xdotool key x
expect_exit0 $pid 1 "the saver did not end on a key"
