#!/usr/bin/env bash
# /s under a window manager (openbox), with Wine's windows managed as they are by
# default: another program's window has the focus when the saver starts, and
# the saver's window takes the foreground and the keyboard from it, so a key, a
# system key, a click and mouse moves each end it with status 0 within a second
# (checked with slack). The same when the saver is started the way a shortcut
# set to run minimised starts it (start /min: a show command for the first
# window the process shows) and the way one set to run maximised does.
#   managed-test.sh <build dir>
QS_BUILD="$(cd "$1" && pwd)"
# A prefix of its own (a copy whose system folder is hard-linked), with Wine's
# windows managed, and its session on this test's display.
. "$(dirname "$0")/lib.sh"
make_work managed
export WINEPREFIX="$work/prefix"
copy_prefix "$QS_BUILD/wineprefix-display"
wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
wineserver -w

start_xvfb 1280x800
start_openbox
start_session

# Another program's window, managed and focused by openbox, before the saver.
wine notepad >/dev/null 2>&1 &
other=$!
poll 10 focus_named '*Notepad*' || fail "notepad does not have the focus before the saver starts ($(focus_name))"

# Whether notepad has the focus; if not, asks for it as a click on it would.
notepad_focused() {
  focus_named '*Notepad*' && return 0
  xdotool search --name Notepad windowactivate 2>/dev/null || true
  return 1
}

# start: how the saver is started; how: what ends it.
cases=(
  "plain key" "plain system-key" "plain click" "plain moves"
  "minimised key" "maximised key"
)
for c in "${cases[@]}"; do
  read -r start how <<<"$c"
  xdotool mousemove 640 400
  case $start in
    plain) wine "$SCR" /s &;;
    minimised) wine start /wait /min /unix "$SCR" /s &;;
    maximised) wine start /wait /max /unix "$SCR" /s &;;
  esac
  saver=$!
  helper wininfo QueueSaverForm1 20 >"$work/form1" || fail "$start: no saver window: $(cat "$work/form1")"
  IFS='|' read -r _ _ client _ _ outer <"$work/form1"
  [ "$client" = 1280x800 ] && [ "$outer" = 0,0,1280,800 ] ||
    fail "$start: the saver's window is $client at $outer, not the screen's 1280x800 at 0,0"
  poll 2 focus_named Form1 || fail "$start: the saver's window does not have the keyboard focus ($(focus_name) has it)"
  wait_for 5 "$start: the saver's window to become a tool window" form1_tool "$saver"
  t0=$(date +%s%N)
  touch_saver "$how" "$saver"
  wait_exit "$saver" 2
  elapsed_ms=$((($(date +%s%N) - t0) / 1000000))
  [ "$EXIT_STATUS" = 0 ] || fail "$start: after a $how under openbox the saver's status is $EXIT_STATUS ($elapsed_ms ms)"
  echo "ok: started $start, the saver took the focus from notepad; a $how ended it with status 0 in $elapsed_ms ms"
  # The focus goes back to notepad before the next case.
  poll 4 notepad_focused || fail "notepad did not get the focus back ($(focus_name))"
done
