#!/usr/bin/env bash
# /c (with or without a window handle) and an empty command line show the
# settings dialog "設定": a fixed single border without minimize or maximize box,
# a client area of 340 x 246 and its five controls with their captions at their
# geometry (96 DPI). OK, Cancel and the close box each end the program with status 0.
# DPI changes that any program can post, with a DPI and a suggested rectangle no
# system would send, change nothing: the controls stay at their geometry.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display
# A crash ends the program at once, with no debugger to keep its windows hung.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winedbg.exe=d"

work=$E2E_TMP

cat >"$work/expected" <<'TABLE'
child|Static|Ｍ／Ｍ／２待ち行列|56,8,185,49
child|Static|設定はありません。|104,88,169,25
child|Static|for A. K. Erlang|144,136,121,33
child|Button|OK|120,192,73,25
child|Button|Cancel|216,192,81,25
TABLE

# switch | how the dialog is closed
while IFS='|' read -r switch how; do
  # shellcheck disable=SC2086  # an empty switch is no argument at all
  wine "$SCR" $switch </dev/null &
  dialog=$!
  helper wininfo QueueSaverForm2 20 >"$work/dialog" || fail "'$switch' shows no dialog: $(cat "$work/dialog")"
  cp "$work/dialog" "$work/lines"
  IFS='|' read -r _ caption client style _ <"$work/lines"
  [ "$caption" = "設定" ] || fail "the dialog's caption is '$caption'"
  [ "$client" = 340x246 ] || fail "the dialog's client area is $client"
  (( (0x$style & 0x00C80000) == 0x00C80000 )) || fail "no caption with a close box (style $style)"
  (( (0x$style & 0x00070000) == 0 )) || fail "a sizing border, minimize or maximize box (style $style)"
  grep '^child' "$work/lines" | cut -d'|' -f1-4 >"$work/controls"
  diff -u "$work/expected" "$work/controls" >&2 || fail "'$switch': the controls differ from the table"
  grep '^child' "$work/lines" | cut -d'|' -f6 | grep -vqx visible && fail "a control is hidden"

  case "$how" in
    OK | Cancel) helper wininfo QueueSaverForm2 5 click "$how" >/dev/null ;;
    close) helper wininfo QueueSaverForm2 5 close >/dev/null ;;
  esac
  expect_exit0 "$dialog" 5 "after $how the program's status is not 0"
  echo "ok: '$switch' showed the dialog; $how ended the program with status 0"
done <<'CASES'
/c|OK
/c:4711|Cancel
|close
/C 4711|OK
CASES

wine "$SCR" /c </dev/null &
dialog=$!
helper wininfo QueueSaverForm2 20 >/dev/null || fail "/c shows no dialog"
for change in "5000 0x12345678" "0xFFFFFFFF" "144 0" "0"; do
  # shellcheck disable=SC2086  # the DPI and the rectangle are two words
  helper monitors QueueSaverForm2 dpichange $change >/dev/null || fail "could not post dpichange $change"
done
# A check that nothing happens for a time: the dialog stays.
expect_running "$dialog" 1 "the posted DPI changes ended the dialog"
helper wininfo QueueSaverForm2 5 >"$work/lines" || fail "the dialog is gone after the posted DPI changes"
grep '^child' "$work/lines" | cut -d'|' -f1-4 >"$work/controls"
diff -u "$work/expected" "$work/controls" >&2 || fail "after the posted DPI changes the controls differ from the table"
helper wininfo QueueSaverForm2 5 close >/dev/null
expect_exit0 "$dialog" 5 "after the posted DPI changes, closing the dialog did not give status 0"
echo "ok: posted DPI changes left the dialog as it was; the close box ended it with status 0"
