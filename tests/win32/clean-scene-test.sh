#!/usr/bin/env bash
# A clean scene under Wine: the saver of QueueSaver.scr (saverprobe, the same
# backend), full screen on a 1920 x 1080 display of its own at 96 DPI (or the
# DPI given, 144), runs a seeded show for about a minute of real time (walks,
# completions at both servers with a queue standing) and is held after an event
# that leaves a queue. Then
# - its own check, against the scene drawn afresh from the show's state with the
#   same GDI glyphs, finds no stray ink anywhere (below or beside the walk lane,
#   in the queue slots, the server cells, the exit lanes, between the fields) and
#   nothing missing but the asterisk's row under server 1's cell;
# - the screen shows exactly its frame buffer, pixel for pixel;
# - a key still ends it through its end sequence, status 0.
#   clean-scene-test.sh <build dir> [96|144]
QS_BUILD="$(cd "$1" && pwd)"
dpi="${2:-96}"
case "$dpi" in
  96) from="$QS_BUILD/wineprefix-display" ;;
  144) from="$QS_BUILD/wineprefix-144" ;;
  *) echo "usage: clean-scene-test.sh <build dir> [96|144]" >&2; exit 2 ;;
esac
# A prefix of its own (a copy whose system folder is hard-linked: it costs
# little), so that its session lives on this test's display and no other.
work="$(mktemp -d "$QS_BUILD/clean-scene.XXXXXX")"
QS_WINEPREFIX="$work/prefix"
. "$(dirname "$0")/lib.sh"
trap 'end_job "${probe:-0}"; wineserver -k 2>/dev/null || true; stop_xvfb "$work/x"; rm -rf "$work"' EXIT

mkdir "$WINEPREFIX"
system=drive_c/windows/system32
tar -C "$from" --exclude="./$system" -cf - . | tar -C "$WINEPREFIX" -xf -
cp -al "$from/$system" "$WINEPREFIX/$system"
start_xvfb "$work/x" 1920x1080
start_wine_session

seed=20240611
event=208   # a completion at server 1 that leaves a queue of 14 (16 in the system), 49 s into the show
wine "$QS_BUILD/saverprobe.exe" --seed "$seed" --hold-after "$event" --frame "$work/frame.ppm" \
  </dev/null >"$work/raw" 2>"$work/err" &
probe=$!
out() { tr -d '\r' <"$work/raw"; }
for _ in $(seq 1800); do
  out | grep -qx held && break
  kill -0 "$probe" 2>/dev/null || fail "the probe ended before the hold: $(out; cat "$work/err")"
  sleep 0.1
done
out | grep -qx held || fail "no hold within 180 s: $(out; cat "$work/err")"
out | grep -v '^episode '

# The run was one that leaves traces when the drawing is wrong.
line=$(out | grep '^scene ')
value() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$line"; }
[ "$(value event)" = "$event" ] || fail "held at event $(value event), not $event"
(( $(value episode) >= 2 )) || fail "held in episode $(value episode): fewer episodes than the seed gives"
(( $(value busy) >= 20 )) || fail "only $(value busy) completions left a queue"
(( $(value level) >= 3 )) || fail "only $(value level) in the system at the hold"
[ "$(value stray)" = 0 ] || fail "$(value stray) device pixels of stray ink: $(out | grep '^stray at')"
[ "$(value lost_elsewhere)" = 0 ] || fail "$(value lost_elsewhere) device pixels missing: $(out | grep '^lost at')"

# The screen is the frame buffer (the primary window's client area covers the
# only monitor). The last present may still be on its way: look again for a moment.
[ -s "$work/frame.ppm" ] || fail "no frame written: $(cat "$work/err")"
[ "$(head -c 17 "$work/frame.ppm" | tr '\n' ' ')" = "P6 1920 1080 255 " ] || fail "the frame buffer is not 1920 x 1080"
for try in 1 2 3 4 5; do
  import -window root -depth 8 "$work/screen.ppm"
  differ=$(compare -metric AE "$work/screen.ppm" "$work/frame.ppm" null: 2>&1) && break
  sleep 0.5
done
[ "$differ" = 0 ] || fail "the screen differs from the frame buffer in $differ pixels"
echo "the screen shows the frame buffer exactly (try $try)"

xdotool key x
wait_status "$probe" 5
[ "$status" = 0 ] || fail "after a key during the hold the status is $status"
echo "ok: at $dpi DPI, after $(value seconds) s of the show, held at event $event: no stray ink, nothing missing, the screen is the buffer"
