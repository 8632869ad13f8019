#!/usr/bin/env bash
# -window: the show in an ordinary top-level window of its own. It is titled
# "Queue Saver", names its class, process and machine, and is no override-redirect
# window; the frame is drawn in it at 1:1 where it fits and scaled down whole
# where it does not; a resize repaints the whole scene long before an episode
# could have drawn it anew; keys other than q and Escape, clicks and motion leave
# it running, and q, Escape and a close request end it with status 0, SIGTERM,
# SIGINT and SIGHUP by that signal. -geometry sets its size and its place from
# the corner it names. Under a real window manager (openbox) the window is
# framed, follows a resize asked of the manager, the manager's close action ends
# it, and the manager keeps to -geometry's size and corner.
#   window.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3
# No reset when the last client goes: the window manager and the next window start
# right after a case has ended its window, and a resetting server refuses them.
start_xvfb 1600x1000
xsetroot -solid '#303030'

# Starts queuesaver with the arguments given (-window unless any are); sets PID
# and ID.
start_window() {
  [ $# -gt 0 ] || set -- -window
  "$QS" "$@" &
  PID=$!
  T0=$(now_ms)
  ID=$(wait_window '^Queue Saver$')
}

# The value of property $2 of window $1, as xprop prints it.
property() { xprop -id "$1" "$2" | sed 's/^[^=]*= //'; }

# --- Without a window manager -------------------------------------------------

start_window -window
[ "$(property "$ID" WM_CLASS)" = '"queuesaver", "Queuesaver"' ] || fail "WM_CLASS is $(property "$ID" WM_CLASS)"
[ "$(property "$ID" _NET_WM_NAME)" = '"Queue Saver"' ] || fail "_NET_WM_NAME is $(property "$ID" _NET_WM_NAME)"
[ "$(property "$ID" _NET_WM_PID)" = "$PID" ] || fail "_NET_WM_PID is $(property "$ID" _NET_WM_PID), not $PID"
[ "$(property "$ID" WM_CLIENT_MACHINE)" = "\"$(hostname)\"" ] ||
  fail "WM_CLIENT_MACHINE is $(property "$ID" WM_CLIENT_MACHINE)"
property "$ID" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW || fail "no WM_DELETE_WINDOW in WM_PROTOCOLS"
xwininfo -id "$ID" -all | grep -q 'Override Redirect State: no' || fail "the window is override-redirect"
[ "$(window_size "$ID")" = 800x400 ] || fail "the window opens at $(window_size "$ID"), not 800x400"
echo "ok the window is titled, names its class, pid $PID and machine, and is an ordinary window"
expect_scene_soon "$ID" "the start"

# Input over the window and with the focus on it ends nothing.
xdotool windowfocus --sync "$ID"
xdotool mousemove --window "$ID" 100 100 mousemove --window "$ID" 300 200
xdotool key x space Return a shift+a F1 ctrl+c
xdotool click 1 click 3 mousemove --window "$ID" 50 60
# A check that nothing happens for a time: the show runs on.
expect_running "$PID" 0.5 "input ended the window's show"
[ "$(xdotool getwindowfocus)" = "$((ID))" ] || fail "the focus left the window"
T0=$(now_ms)
expect_scene_soon "$ID" "keys, clicks and motion"

# Sized larger and smaller than the scene: the whole scene at once each time, at
# 1:1 and then scaled down to fit.
for size in "1200 700" "480 300" "900 420"; do
  read -r w h <<<"$size"
  T0=$(now_ms)
  xdotool windowsize "$ID" "$w" "$h"
  if [ "$w" -ge 731 ]; then
    expect_scene_soon "$ID" "sized ${w}x$h"
  else
    expect_scene_soon "$ID" "sized ${w}x$h" --scaled
  fi
  [ "$(window_size "$ID")" = "${w}x$h" ] || fail "the window is $(window_size "$ID"), not ${w}x$h"
done
kill -0 "$PID" 2>/dev/null || fail "a resize ended the window's show"

# Every way to end it; the first run's window ends on q.
cases=(q Escape close TERM INT HUP)
for how in "${cases[@]}"; do
  if [ "$how" != q ]; then
    start_window --window
    wait_scene "$PID" "$ID"
  fi
  case $how in
    q | Escape)
      xdotool windowfocus --sync "$ID"
      request_end "$PID" key "$how"
      ;;
    *) request_end "$PID" "$how" "$ID" "$XW" ;;
  esac
  want=$(end_status "$how")
  [ "$EXIT_STATUS" = "$want" ] || fail "$how ended the window's show with status $EXIT_STATUS, not $want"
  wait_no_window '^Queue Saver$'
  echo "ok $how ends it with status $EXIT_STATUS in $EXIT_MS ms"
done

# Absolute place and size of window $1 as X+Y WxH, as xwininfo reports them.
window_place() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x "+" y " " w "x" h}'
}

# -geometry: X's geometry syntax, the place measured from the corner its signs
# name, the scene made smaller to fit whole.
for c in "400x300+10+20 10+20" "500x250-0-0 1100+750" "640x360-30+40 930+40"; do
  read -r geometry place <<<"$c"
  size=${geometry%%[+-]*}
  start_window -window -geometry "$geometry"
  [ "$(window_place "$ID")" = "$place $size" ] ||
    fail "-geometry $geometry: the window is at $(window_place "$ID"), not $place $size"
  expect_scene_soon "$ID" "-geometry $geometry" --scaled
  request_end "$PID" TERM
  wait_no_window '^Queue Saver$'
  echo "ok -geometry $geometry: the window is at $place, $size"
done

# --- Under openbox --------------------------------------------------------------

start_openbox

start_window -window
[ "$(($(parent_of "$ID")))" != "$(($(root_id)))" ] || fail "openbox did not frame the window"
expect_scene_soon "$ID" "the start under openbox"
T0=$(now_ms)
xdotool windowsize "$ID" 1000 500
expect_scene_soon "$ID" "sized 1000x500 under openbox"
[ "$(window_size "$ID")" = 1000x500 ] || fail "under openbox the window is $(window_size "$ID"), not 1000x500"

# The window manager's own close (openbox's Close action on Alt+F4, as its close
# button does): a WM_DELETE_WINDOW from the manager.
xdotool windowactivate --sync "$ID"
request_end "$PID" key alt+F4
[ "$EXIT_STATUS" = 0 ] || fail "openbox's close ended the window's show with status $EXIT_STATUS"
echo "ok openbox's close ends it with status 0 in $EXIT_MS ms"

# The manager keeps to the geometry's size and corner: the frame's bottom right
# at the screen's.
wait_no_window '^Queue Saver$'
start_window -window -geometry 400x300-0-0
parent=$(parent_of "$ID")
read -r frame_xy frame_size <<<"$(window_place "$parent")"
frame_right=$((${frame_xy%+*} + ${frame_size%x*}))
frame_bottom=$((${frame_xy#*+} + ${frame_size#*x}))
[ "$(window_size "$ID")" = 400x300 ] && [ "$frame_right" = 1600 ] && [ "$frame_bottom" = 1000 ] ||
  fail "under openbox -geometry 400x300-0-0 gives a ${frame_size} frame at $frame_xy around $(window_size "$ID")"
expect_scene_soon "$ID" "-geometry 400x300-0-0 under openbox" --scaled
echo "ok under openbox -geometry 400x300-0-0 is a 400x300 window whose frame ends at the screen's corner"
