#!/usr/bin/env bash
# A second queuesaver on the same display ends at once and silently, whatever its
# switch, and the first keeps running; of two started together exactly one lives.
# A display is one display however it is spelt.
#   single_instance.sh path/to/queuesaver
source "$(dirname "$0")/lib.sh"
QS=$1
start_xvfb 1920x1080

"$QS" /s &
first=$!
id=$(wait_saver $first)
for switch in /s /c "/p 4711" "" /a; do
  # shellcheck disable=SC2086  # split on purpose: a switch is two words, one or none
  "$QS" $switch >"$E2E_TMP/out" 2>&1 &
  expect_exit0 $! 1 "second instance '$switch' did not end at once with status 0"
  [ ! -s "$E2E_TMP/out" ] || fail "second instance '$switch' was not silent: $(cat "$E2E_TMP/out")"
done
# The same display by other spellings is the same display.
n=${DISPLAY#:}
for spelling in ":$n.0" "unix:$n" "unix:$n.0"; do
  DISPLAY=$spelling "$QS" /s >"$E2E_TMP/out" 2>&1 &
  expect_exit0 $! 1 "a second instance on $spelling did not end at once with status 0"
  [ ! -s "$E2E_TMP/out" ] || fail "second instance on $spelling was not silent: $(cat "$E2E_TMP/out")"
done
kill -0 $first 2>/dev/null || fail "the first instance ended"
[ "$(xdotool search --onlyvisible --name '^Form1$')" = "$id" ] || fail "the first saver window is gone"
echo "ok a second instance ends at once, on :$n.0, unix:$n and unix:$n.0 too; the first keeps running"

# Another user's saver on the same display is not kept out.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && setpriv --reuid=65534 --regid=65534 --clear-groups test -x "$QS"; then
  setpriv --reuid=65534 --regid=65534 --clear-groups env XDG_RUNTIME_DIR=/nonexistent "$QS" /c >/dev/null 2>&1 &
  other=$!
  wait_window '^設定$' >/dev/null
  kill -0 $other 2>/dev/null || fail "another user's instance was kept out"
  kill $other
  wait $other 2>/dev/null || true
  echo "ok another user's instance runs beside it"
fi

xdotool key x
expect_exit0 $first 1 "the first instance did not end on a key"

# Two started together: exactly one lives on.
wait_no_window '^Form1$'
"$QS" /s &
a=$!
"$QS" /s &
b=$!
# The one that loses the claim ends at once; the other maps its window.
one_settled() { { ended $a || ended $b; } && ! no_window '^Form1$'; }
wait_for 10 "one of two savers started together to end and the other to map its window" one_settled
alive=0
for pid in $a $b; do kill -0 "$pid" 2>/dev/null && alive=$((alive + 1)); done
[ "$alive" = 1 ] || fail "$alive of two instances started together are running"
[ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" = 1 ] || fail "not exactly one saver window"
wait_for 5 "the saver's window to have the keyboard focus" has_focus "$(xdotool search --onlyvisible --name '^Form1$')"
xdotool key x
for pid in $a $b; do expect_exit0 "$pid" 1 "instance $pid ended with a failure"; done
echo "ok of two started together exactly one lives on"

# The dialog runs as queuesaver-settings in the same process, which goes on
# holding the claim: a second instance still ends at once, and the claim goes
# with the dialog.
"$QS" /c &
first=$!
wait_window '^設定$' >/dev/null
[ "$(basename "$(readlink "/proc/$first/exe")")" = queuesaver-settings ] ||
  fail "the dialog runs in $(readlink "/proc/$first/exe")"
for switch in /s /c /a; do
  "$QS" $switch >"$E2E_TMP/out" 2>&1 &
  expect_exit0 $! 1 "second instance '$switch' beside the dialog did not end at once with status 0"
  [ ! -s "$E2E_TMP/out" ] || fail "second instance '$switch' beside the dialog was not silent: $(cat "$E2E_TMP/out")"
done
kill -0 $first 2>/dev/null || fail "the dialog ended"
kill $first
wait $first 2>/dev/null || true
"$QS" /s &
first=$!
wait_saver $first >/dev/null
xdotool key x
expect_exit0 $first 1 "the saver after the dialog did not end on a key"
echo "ok the dialog process holds the claim until it ends"
