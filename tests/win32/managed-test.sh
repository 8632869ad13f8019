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
work="$(mktemp -d "$QS_BUILD/managed.XXXXXX")"
QS_WINEPREFIX="$work/prefix"
. "$(dirname "$0")/lib.sh"
trap 'end_job "${saver:-0}"; end_job "${other:-0}"; wineserver -k 2>/dev/null || true; end_job "${wm:-0}";
  stop_xvfb "$work/x"; rm -rf "$work"' EXIT

copy_prefix "$QS_BUILD/wineprefix-display"
wine reg delete 'HKCU\Software\Wine\X11 Driver' /v Managed /f >/dev/null 2>&1 || true
wineserver -w

start_xvfb "$work/x" 1280x800
mkdir -p "$work/home"
HOME="$work/home" openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start: $(cat "$work/openbox.log")"
start_wine_session

# The X window that has the keyboard focus, by name.
focused() { xdotool getwindowfocus getwindowname 2>/dev/null || echo "(none)"; }

# Another program's window, managed and focused by openbox, before the saver.
wine notepad >/dev/null 2>&1 &
other=$!
for _ in $(seq 100); do
  [[ "$(focused)" == *Notepad* ]] && break
  sleep 0.1
done
[[ "$(focused)" == *Notepad* ]] || fail "notepad does not have the focus before the saver starts ($(focused))"

touch_saver() {
  case "$1" in
    key) xdotool key x ;;
    system-key) xdotool key alt ;;
    click) xdotool click 1 ;;
    mouse-moves) xdotool mousemove 300 300; sleep 0.3; xdotool mousemove 340 310 ;;
  esac
}

# start: how the saver is started; how: what ends it.
cases=(
  "plain key" "plain system-key" "plain click" "plain mouse-moves"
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
  for _ in $(seq 40); do
    [ "$(focused)" = Form1 ] && break
    sleep 0.05
  done
  [ "$(focused)" = Form1 ] || fail "$start: the saver's window does not have the keyboard focus ($(focused) has it)"
  sleep 0.5
  t0=$(date +%s%N)
  touch_saver "$how"
  wait_status "$saver" 2
  elapsed_ms=$((($(date +%s%N) - t0) / 1000000))
  [ "$status" = 0 ] || fail "$start: after a $how under openbox the saver's status is $status ($elapsed_ms ms)"
  echo "ok: started $start, the saver took the focus from notepad; a $how ended it with status 0 in $elapsed_ms ms"
  # The focus goes back to notepad before the next case.
  for _ in $(seq 40); do
    [[ "$(focused)" == *Notepad* ]] && break
    xdotool search --name Notepad windowactivate 2>/dev/null || true
    sleep 0.1
  done
  [[ "$(focused)" == *Notepad* ]] || fail "notepad did not get the focus back ($(focused))"
done
