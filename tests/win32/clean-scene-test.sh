#!/usr/bin/env bash
# A clean scene under Wine: the saver of QueueSaver.scr (saverprobe, the same
# backend), full screen on a 1920 x 1080 display of its own at 96 DPI (or the
# DPI given, 144), runs a seeded show for about a minute of the show's time
# (walks, completions at both servers with a queue standing) and is held after an
# event that leaves a queue. The show's clock runs SPEED times real time (16
# unless given), so the hold comes in seconds; what the show draws does not
# depend on its pace, and the hold must not come before its schedule. Then
# - its own check, against the scene drawn afresh from the show's state with the
#   same GDI glyphs, finds no stray ink anywhere (below or beside the walk lane,
#   in the queue slots, the server cells, the exit lanes, between the fields) and
#   nothing missing but the asterisk's row under server 1's cell;
# - the screen shows exactly its frame buffer, pixel for pixel;
# - a key still ends it through its end sequence, status 0.
#   clean-scene-test.sh <build dir> [96|144] [SPEED]
QS_BUILD="$(cd "$1" && pwd)"
dpi="${2:-96}"
speed="${3:-16}"
case "$dpi" in
  96) from="$QS_BUILD/wineprefix-display" ;;
  144) from="$QS_BUILD/wineprefix-144" ;;
  *) echo "usage: clean-scene-test.sh <build dir> [96|144] [SPEED]" >&2; exit 2 ;;
esac
. "$(dirname "$0")/lib.sh"
# A prefix of its own (a copy whose system folder is hard-linked: it costs
# little), so that its session lives on this test's display and no other.
make_work clean-scene
export WINEPREFIX="$work/prefix"
copy_prefix "$from"
start_xvfb 1920x1080
start_session

seed=20240611
event=208     # a completion at server 1 that leaves a queue of 14 (16 in the system)
scheduled=49  # seconds into the show, by its schedule
wine "$QS_BUILD/saverprobe.exe" --seed "$seed" --hold-after "$event" --frame "$work/frame.ppm" --speed "$speed" \
  </dev/null >"$work/raw" 2>"$work/err" &
probe=$!
wait_held "$work/raw" 180 "$probe" "$work/err"
out() { tr -d '\r' <"$work/raw"; }
out | grep -v '^episode '

# The run was one that leaves traces when the drawing is wrong, and the screen
# is the frame buffer (the primary window's client area covers the only monitor).
out >"$work/out"
check_held_scene "$work/out" "$event"
check_kept_schedule "$scheduled" "$speed"
[ -s "$work/frame.ppm" ] || fail "no frame written: $(cat "$work/err")"
check_screen_is_frame "$work"

xdotool key x
expect_exit0 "$probe" 5 "after a key during the hold the status is not 0"
echo "ok: at $dpi DPI, after $(value seconds) s at $speed times real speed, held at event $event: no stray ink, nothing missing, the screen is the buffer"
