#!/usr/bin/env bash
# The Linux saver on layouts where the primary monitor does not start at the
# screen's origin, and on a server without MIT-SHM (as a remote display is):
# Xephyr inside Xvfb, its screens joined by Xinerama and placed with -origin
# (the first screen is the primary). In each, the probe runs a seeded show and is
# held after an event: of its first episode, or, with the primary to the right
# of another monitor, of its second (after the clear of the first). Then
# - the primary monitor on the screen shows exactly the probe's frame buffer, of
#   the primary's size: the scene, the status line, the clears all landed there;
# - everything outside the primary is black;
# - the scene's frame lies whole within the primary;
# - a window mapped over the scene and taken away again (an expose) leaves the
#   primary as the buffer, and so does an expose of the whole screen;
# - an end signal ends the probe, by that signal.
# With MIT-SHM absent every present is a plain put, the clear of the whole
# buffer and the whole-screen expose included.
#   layouts.sh path/to/x11_probe path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
PROBE=$1
CHECK=$2
XW=$3

seed=20240611
# Events of this seed: 20 is in the first episode, 6 s into the show; 150 in the
# second, 37 s in.
# name | Xephyr's screens and extensions | the primary, WxH+X+Y | the whole screen, WxH | event
cases=(
  "right|-origin 800,0 -screen 1024x768 -origin 0,0 -screen 800x600 +xinerama|1024x768+800+0|1824x768|150"
  "below|-origin 0,500 -screen 800x400 -origin 0,0 -screen 1024x500 +xinerama|800x400+0+500|1024x900|20"
  "no-shm|-screen 1920x1080 -extension MIT-SHM|1920x1080+0+0|1920x1080|20"
  "no-shm-right|-origin 640,0 -screen 1280x720 -origin 0,0 -screen 640x480 +xinerama -extension MIT-SHM|1280x720+640+0|1920x720|20"
)

start_xvfb 2600x1400

for c in "${cases[@]}"; do
  IFS='|' read -r name args geometry screen event <<<"$c"
  IFS='x+' read -r pw ph px py <<<"$geometry"
  # shellcheck disable=SC2086  # the server's arguments, word by word
  start_xephyr $args
  [ "$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}')" = "$screen" ] ||
    fail "$name: the screen is not $screen"
  if [[ $name == no-shm* ]]; then
    ! xdpyinfo | grep -q MIT-SHM || fail "$name: the server has MIT-SHM"
  fi

  # The last case's report and frame go first: the wait may read the report
  # before the new probe's output has emptied it.
  rm -f "$E2E_TMP/out" "$E2E_TMP/frame.ppm"
  "$PROBE" --seed "$seed" --hold-after "$event" --frame "$E2E_TMP/frame.ppm" >"$E2E_TMP/out" 2>"$E2E_TMP/err" &
  pid=$!
  wait_held "$E2E_TMP/out" 60 "$pid" "$E2E_TMP/err" "$name"
  episode=$(sed -n 's/^scene .* episode=\([0-9]*\).*/\1/p' "$E2E_TMP/out")
  [ "$event" -lt 150 ] || [ "$episode" -ge 2 ] || fail "$name: held in episode $episode, before any episode's clear"
  [ "$(head -c 32 "$E2E_TMP/frame.ppm" | head -n 2 | tail -n 1)" = "$pw $ph" ] ||
    fail "$name: the frame buffer is $(head -c 32 "$E2E_TMP/frame.ppm" | head -n 2 | tail -n 1), not the primary's $pw $ph"

  check_primary_is_frame "$E2E_TMP" "$geometry" "$name, held"
  "$CHECK" "$E2E_TMP/primary.ppm" >"$E2E_TMP/check.txt" || { cat "$E2E_TMP/check.txt"; fail "$name: no whole frame on the primary"; }
  read -r ox oy < <(sed -n 's/^origin \([0-9-]*\) \([0-9-]*\) .*/\1 \2/p' "$E2E_TMP/check.txt")
  [ "$ox" -ge 0 ] && [ $((ox + 700)) -le "$pw" ] && [ "$oy" -ge 0 ] && [ $((oy + 320)) -le "$ph" ] ||
    fail "$name: the scene at $ox,$oy is not within the primary monitor $geometry"

  # A window over part of the scene, then gone: the saver repaints what it covered.
  plain_window "$XW" 360x200
  move_window "$WIN" $((px + ox + 200)) $((py + oy + 60))
  wait_for 5 "$name: the plain window over the scene" shot_grey root some
  end_job "$HELPER"
  check_primary_is_frame "$E2E_TMP" "$geometry" "$name, after an expose of part of the scene"
  # The whole screen covered, then uncovered.
  plain_window "$XW" "$screen"
  wait_for 5 "$name: the plain window over the screen" shot_grey root some
  end_job "$HELPER"
  check_primary_is_frame "$E2E_TMP" "$geometry" "$name, after an expose of the whole screen"

  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "$name: after SIGTERM during the hold the status is $EXIT_STATUS"
  echo "ok $name: held in episode $episode, the primary $geometry shows the buffer (scene at $ox,$oy), the rest black, before and after exposes"

  stop_xephyr
done
