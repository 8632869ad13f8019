#!/usr/bin/env bash
# On a display at 144 DPI (150 %): /s still covers the screen in device pixels,
# and draws the scene at one and a half times its size in whole pixels, its
# frame's lines as long and where they are at 96 DPI and every one of them one
# device pixel wide, its origin within the screen's own logical pixels; /c shows
# the settings dialog with its client area and controls at one and a half times
# the table's geometry (rounded as the system scales).
QS_BUILD="$1"
QS_WINEPREFIX="$QS_BUILD/wineprefix-144"
. "$(dirname "$0")/lib.sh"
use_fixture_display

work=$E2E_TMP
at_exit 'wineserver -k 2>/dev/null || true'

wine "$SCR" /s &
saver=$!
wait_form1 "$saver"
IFS='|' read -r _ _ client _ _ outer <"$E2E_TMP/form1"
[ "$client" = 1280x800 ] || fail "the window's client area is $client, not the screen's 1280x800"

# The screen is 853 1/3 x 533 1/3 logical pixels, so the origin lies in
# [0, 153 1/3] x [0, 213 1/3] and rounds to at most (153, 213): device
# (floor(1.5 x), floor(1.5 y)), at most (229, 319).
scene_at_1_5() { import -window root -depth 8 "$work/screen.ppm" && helper scenecheck "$work/screen.ppm" 1.5 >"$work/scene"; }
POLL_EVERY=0.2 poll 20 scene_at_1_5 || fail "no frame at 1.5 times: $(cat "$work/scene")"
read -r _ ox oy _ axis _ yaxis _ <"$work/scene"
read -r _ widths <<<"$(sed -n 2p "$work/scene")"
echo "frame at device ($ox, $oy): time axis $axis px, axis of the number in system $yaxis px, widths $widths"
# Scene x 30 to 700 are device floor(1.5 (ox + 30)) up to floor(1.5 (ox + 701)):
# 1006 or 1007 device pixels, and 1006 where the screen's edge cuts the last
# logical pixel at the furthest origin.
[ "$axis" = 1006 ] || [ "$axis" = 1007 ] || fail "the time axis is $axis device pixels long"
[ "$yaxis" -ge 256 ] || fail "the axis of the number in system has $yaxis warm pixels, not 256"
(( ox >= 0 && ox <= 229 && oy >= 0 && oy <= 319 )) || fail "the origin ($ox, $oy) lies off its range"
# Every line is max(1, floor(144 / 96)) = 1 device pixel wide, wherever it lies.
[ "$widths" = "1 1 1 1" ] || fail "the lines are $widths device pixels wide (time axis, y 191, y 121, x 29), not 1"

xdotool key x
expect_exit0 "$saver" 2 "after a key the saver's status is not 0"
echo "ok: at 144 DPI the scene is drawn at 1.5 times in whole pixels; a key ended the saver"

wine "$SCR" /c </dev/null &
dialog=$!
helper wininfo QueueSaverForm2 20 >"$work/dialog" || fail "no dialog: $(cat "$work/dialog")"
IFS='|' read -r _ _ client _ <"$work/dialog"
[ "$client" = 510x369 ] || fail "the dialog's client area is $client, not 510x369"
grep '^child' "$work/dialog" | cut -d'|' -f2,4 >"$work/controls"
diff -u - "$work/controls" >&2 <<'TABLE' || fail "the controls are not at 1.5 times the table's geometry"
Static|84,12,278,74
Static|156,132,254,38
Static|216,204,182,50
Button|180,288,110,38
Button|324,288,122,38
TABLE
helper wininfo QueueSaverForm2 5 close >/dev/null
expect_exit0 "$dialog" 5 "after close the program's status is not 0"
echo "ok: at 144 DPI the dialog and its controls are at 1.5 times the table's geometry"
