#!/usr/bin/env bash
# /s on layouts where the primary monitor is not the leftmost or the topmost
# (Xephyr's screens joined by Xinerama and placed with -origin, inside Xvfb; the
# first screen is the primary, which Windows puts at the virtual screen's origin,
# so the other lies at negative coordinates). In each, the saver (saverprobe,
# the same backend) runs a seeded show and is held after an event; then
# - Wine reports the monitors where the layout has them;
# - the saver's windows cover them;
# - the primary monitor on the screen shows exactly the frame buffer, of the
#   primary's size, and the scene's frame lies whole within it;
# - everything else is black;
# - a key ends the saver with status 0.
#   layouts-test.sh <build dir>
QS_BUILD="$(cd "$1" && pwd)"
work="$(mktemp -d "$QS_BUILD/layouts.XXXXXX")"
QS_WINEPREFIX="$work/prefix"
. "$(dirname "$0")/lib.sh"
trap 'end_job "${probe:-0}"; wineserver -k 2>/dev/null || true; stop_xvfb "$work/xephyr"; stop_xvfb "$work/host";
  rm -rf "$work"' EXIT

copy_prefix "$QS_BUILD/wineprefix-dual"
start_xvfb "$work/host" 2400x1400
host=$DISPLAY

# name | Xephyr's screens | the primary on the X screen, WxH+X+Y | Wine's monitors, sorted
cases=(
  "right|-origin 800,0 -screen 1024x768 -origin 0,0 -screen 800x600|1024x768+800+0|monitor|-800,0,0,600|other monitor|0,0,1024,768|primary"
  "below|-origin 0,500 -screen 800x400 -origin 0,0 -screen 1024x500|800x400+0+500|monitor|0,-500,1024,0|other monitor|0,0,800,400|primary"
)
for c in "${cases[@]}"; do
  IFS='|' read -r name screens geometry expected <<<"$c"
  expected=${expected// monitor|/$'\n'monitor|}
  IFS='x+' read -r pw ph px py <<<"$geometry"
  export DISPLAY=$host
  # shellcheck disable=SC2086  # the server's arguments, word by word
  start_xephyr "$work/xephyr" $screens +xinerama
  wineserver -k 2>/dev/null || true
  start_wine_session

  helper monitors | grep '^monitor' | sort >"$work/monitors"
  diff -u - "$work/monitors" >&2 <<<"$expected" || fail "$name: Wine does not report the monitors of the layout"

  wine "$QS_BUILD/saverprobe.exe" --seed 20240611 --hold-after 20 --frame "$work/frame.ppm" \
    </dev/null >"$work/raw" 2>"$work/err" &
  probe=$!
  wait_for_hold "$probe" "$work/raw" "$work/err" 60 "$name: "
  helper monitors QueueSaverForm1 | grep '^window' | sed 's/^window/monitor/; s/|Form1$//' | sort >"$work/windows"
  cut -d'|' -f1,2 "$work/monitors" | diff -u - "$work/windows" >&2 || fail "$name: the saver's windows do not cover the monitors"
  [ "$(head -c 32 "$work/frame.ppm" | head -n 2 | tail -n 1)" = "$pw $ph" ] ||
    fail "$name: the frame buffer is not the primary's $pw x $ph"

  differ="" lit=""
  for _ in 1 2 3 4 5; do
    import -window root -depth 8 "$work/screen.ppm"
    convert "$work/screen.ppm" -crop "$geometry" +repage "$work/primary.ppm"
    differ=$(compare -metric AE "$work/primary.ppm" "$work/frame.ppm" null: 2>&1) || differ=${differ:-error}
    lit=$(convert "$work/screen.ppm" -fill black -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
      -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
    [ "$differ" = 0 ] && [ "$lit" = 0 ] && break
    sleep 0.3
  done
  [ "$differ" = 0 ] || fail "$name: the primary monitor ($geometry) differs from the frame buffer in $differ pixels"
  [ "$lit" = 0 ] || fail "$name: there is ink outside the primary monitor ($geometry)"
  helper scenecheck "$work/primary.ppm" >"$work/scene" || fail "$name: no whole scene on the primary: $(cat "$work/scene")"
  read -r _ ox oy _ <"$work/scene"
  (( ox >= 0 && ox + 700 <= pw && oy >= 0 && oy + 320 <= ph )) ||
    fail "$name: the scene at ($ox, $oy) is not within the primary monitor $geometry"

  xdotool key x
  wait_status "$probe" 5
  [ "$status" = 0 ] || fail "$name: after a key the saver's status is $status"
  echo "ok $name: the windows cover the monitors, the primary $geometry shows the buffer (scene at $ox, $oy), the rest is black; a key ended the saver"
  wineserver -k 2>/dev/null || true
  stop_xvfb "$work/xephyr"
done
