#!/usr/bin/env bash
# /s: a borderless, topmost window without a taskbar entry covers the screen; a
# screenshot shows the scene's frame at its geometry in a warm colour and, once
# events have happened, the cyan graph; a second instance started meanwhile ends
# at once and leaves the first running; a key ends the saver with status 0.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

work=$E2E_TMP

wine "$SCR" /s &
saver=$!
wait_form1 "$saver"
IFS='|' read -r _ caption client style exstyle outer <"$work/form1"
echo "saver window: client $client style $style exstyle $exstyle at $outer"
[ "$client" = 1280x800 ] || fail "the window's client area is $client, not the screen's 1280x800"
[ "$outer" = 0,0,1280,800 ] || fail "the window lies at $outer"
(( 0x$style & 0x80000000 )) || fail "not a popup window (style $style)"
(( (0x$style & 0x00C40000) == 0 )) || fail "the window has a caption or a frame (style $style)"
(( 0x$exstyle & 0x8 )) || fail "the window is not topmost (exstyle $exstyle)"
(( 0x$exstyle & 0x80 )) || fail "the window would have a taskbar entry (exstyle $exstyle)"
mapped="$(xwininfo -root -children | grep -c '"Form1".*1280x800+0+0' || true)"
[ "$mapped" = 1 ] || fail "no 1280x800 window at +0+0 on the display"

# A second instance ends at once, silently, and the first lives on.
start=$(date +%s%N)
timeout 20 wine "$SCR" /s && second=0 || second=$?
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$second" = 0 ] || fail "the second instance ended with status $second"
[ "$elapsed_ms" -lt 5000 ] || fail "the second instance took $elapsed_ms ms to end"
kill -0 "$saver" 2>/dev/null || fail "the first instance ended when the second started"
echo "ok: a second /s ended with status 0 in $elapsed_ms ms; the first runs on"

# The frame, then the graph: an event may take a while to come when the arrival
# rate is low, so look again for a while; an episode whose rate is so low that no
# event comes for minutes gets one more start, with new rates.
found=""
cyan=0
graph_shown() {
  import -window root -depth 8 "$work/screen.ppm"
  helper scenecheck "$work/screen.ppm" >"$work/scene" || return 1
  read -r _ ox oy _ axis _ yaxis _ cyan <"$work/scene"
  [ -n "$found" ] || echo "frame at ($ox, $oy): time axis $axis px, axis of the number in system $yaxis px"
  found=yes
  [ "$axis" = 671 ] || fail "the time axis is $axis pixels long, not 671"
  [ "$yaxis" -ge 171 ] || fail "the axis of the number in system has $yaxis warm pixels, not 171"
  (( ox >= 0 && ox <= 580 && oy >= 0 && oy <= 480 )) || fail "the scene's origin ($ox, $oy) lies off its range"
  [ "$cyan" -gt 0 ]
}
for run in 1 2; do
  POLL_EVERY=0.5 poll 30 graph_shown && break
  [ "$run" = 1 ] || break
  echo "no event on screen yet: starting the saver again"
  xdotool key x
  expect_exit0 "$saver" 5 "after a key the saver's status is not 0"
  wine "$SCR" /s &
  saver=$!
  wait_form1 "$saver"
done
[ -n "$found" ] || { cp "$work/screen.ppm" "$QS_BUILD/saver-test-screen.ppm"; fail "no frame on the screen"; }
[ "$cyan" -gt 0 ] || fail "no cyan graph in the scene after 30 s"
echo "ok: frame and graph on screen ($cyan cyan pixels)"

start=$(date +%s%N)
xdotool key x
wait_exit "$saver" 2  # within a second, with slack
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))
[ "$EXIT_STATUS" = 0 ] || fail "after a key the saver's status is $EXIT_STATUS ($elapsed_ms ms)"
echo "ok: a key ended the saver with status 0 in $elapsed_ms ms"
