#!/usr/bin/env bash
# /a with a window handle: a message box titled "Queue Saver" with the message,
# one OK button and no icon; closing it with OK ends the program with status 0.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

work=$E2E_TMP

wine "$SCR" /a 0 &
box=$!
helper wininfo '#32770' 20 >"$work/box" || fail "no message box: $(cat "$work/box")"
cp "$work/box" "$work/lines"
cat "$work/lines"
IFS='|' read -r _ caption _ <"$work/lines"
[ "$caption" = "Queue Saver" ] || fail "the message box is titled '$caption'"
awk -F'|' '$1 == "child" && $6 == "visible"' "$work/lines" >"$work/visible"
grep -qxF 'child|Static|パスワードには対応していませんm(_ _)m' <(cut -d'|' -f1-3 "$work/visible") ||
  fail "the message box does not show the message"
buttons="$(awk -F'|' '$2 == "Button" { print $3 }' "$work/visible" | paste -sd,)"
[ "$buttons" = OK ] || fail "the message box's buttons are '$buttons', not OK alone"
icons="$(awk -F'|' '$7 == "icon"' "$work/visible" | wc -l)"
[ "$icons" = 0 ] || fail "the message box shows an icon"

helper wininfo '#32770' 5 click OK >/dev/null
expect_exit0 "$box" 5 "after OK the program's status is not 0"
echo "ok: message box titled Queue Saver with the message and OK alone; OK ended the program with status 0"
