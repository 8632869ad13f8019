#!/usr/bin/env bash
# queuesaver's switches end to end: /p ends at once without a window (it never even
# opens the display); /c and the empty command line show the settings dialog, whose
# buttons end the program; /a shows the password message, which ends it when closed.
#   startup.sh path/to/queuesaver
source "$(dirname "$0")/lib.sh"
QS=$1
start_xvfb 1920x1080

# /p 1234: status 0 at once, no new window; and the same with no display to open.
before=$(xwininfo -root -children | grep -c '^ *0x' || true)
"$QS" /p 1234 &
expect_exit0 $! 1 "/p 1234 did not end with status 0"
after=$(xwininfo -root -children | grep -c '^ *0x' || true)
[ "$before" = "$after" ] || fail "/p 1234 created windows ($before -> $after)"
n=4000
while [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
DISPLAY=":$n" "$QS" /p 1234 &
expect_exit0 $! 1 "/p 1234 touched the display"
echo "ok /p ends at once without a window"

# Clicks a point of a window's client area.
click_in() {
  local id=$1 x=$2 y=$3 ax ay
  ax=$(xwininfo -id "$id" | awk '/Absolute upper-left X:/ {print $4}')
  ay=$(xwininfo -id "$id" | awk '/Absolute upper-left Y:/ {print $4}')
  xdotool mousemove $((ax + x)) $((ay + y)) click 1
}

# The dialog: its title, its fixed client size, and a button that ends the program.
for run in "/c:123 OK 156 204" "'' Cancel 256 204"; do
  read -r switch button bx by <<<"$run"
  [ "$switch" = "''" ] && switch=""
  # shellcheck disable=SC2086  # split on purpose: the empty switch is no argument
  "$QS" $switch &
  pid=$!
  id=$(wait_window '^設定$')
  [ "$(window_size "$id")" = 340x246 ] || fail "dialog is $(window_size "$id"), not 340x246"
  wait_for 5 "the dialog to paint its window" painted "$id"
  kill -0 $pid 2>/dev/null || fail "the dialog ended by itself"
  click_in "$id" "$bx" "$by"
  expect_exit0 $pid 1 "$button did not end the program with status 0"
  echo "ok '${switch}' shows 設定 at 340x246; $button ends it"
done

# /a: the message titled with the program's name; Return on its OK button ends it.
"$QS" /a:1 &
pid=$!
id=$(wait_window '^Queue Saver$')
wait_for 5 "the message to paint its window" painted "$id"
xdotool windowfocus --sync "$id" key Return
expect_exit0 $pid 1 "closing the password message did not end the program"
echo "ok /a shows the message; closing it ends the program"
