# shellcheck shell=bash
# X servers, a window manager, windows and screenshots for the tests, the same
# for the Linux saver's and for the Windows program's under Wine.
#   start_xvfb SIZE [DEPTH] [ARGS...]  Xvfb (SIZE as WxH, 24 bits deep unless
#                                  DEPTH follows, then more server arguments such
#                                  as screens), ended when the test ends; exports
#                                  DISPLAY, sets XVFB_PID
#   start_xephyr ARGS...           Xephyr inside the current display with its own
#                                  arguments (screens, +xinerama, -resizeable);
#                                  exports its DISPLAY, keeps the outer one in
#                                  XVFB_DISPLAY, sets XEPHYR_PID
#   stop_xephyr, stop_xvfb         end them before the test does
#   start_x_server DIR COMMAND...  the way both start: COMMAND (an X server with
#                                  its arguments) on a display number the server
#                                  picks itself (-displayfd: no clash with any
#                                  other server or test running at the same
#                                  time); waits up to 20 s for it to take
#                                  connections and exports DISPLAY. Its pid is in
#                                  X_SERVER_PID and DIR/pid, its number in
#                                  DIR/display, what it printed in DIR/log; no one
#                                  ends it but stop_x_server DIR
#   start_openbox                  openbox on the display, once it manages windows
# The servers never reset when their last client goes: a server that resets
# refuses connections for a moment, and a test's next client (the saver after a
# probe, a daemon after a setup tool, the next case's window) would meet that
# moment now and then.
[ -n "${LIB_COMMON:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/common.sh"

X_SERVER_PID=""
XVFB_PID=""
XEPHYR_PID=""

start_x_server() {
  local dir=$1
  shift
  mkdir -p "$dir"
  rm -f "$dir/pid"
  # The file is there, empty, before the server starts: the wait reads it at
  # once, and the server's own redirection happens in its process, later.
  : >"$dir/display"
  "$@" -displayfd 3 3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
  X_SERVER_PID=$!
  echo "$X_SERVER_PID" >"$dir/pid"
  wait_for --log "$dir/log" 20 "$1 to take connections" x_server_ready "$dir" "$X_SERVER_PID"
  export DISPLAY=":$(head -n1 "$dir/display")"
}
x_server_ready() {
  [ -z "$(head -n1 "$1/display")" ] || return 0
  ended "$2" && fail "the X server ended at its start: $(cat "$1/log")"
  return 1
}

# Ends the server started with DIR, stopped (SIGSTOP) or not, and reaps it when
# it is a job of this shell.
stop_x_server() {
  local dir=$1 pid
  [ -f "$dir/pid" ] || return 0
  pid=$(cat "$dir/pid")
  kill "$pid" 2>/dev/null || true
  kill -CONT "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  rm -f "$dir/display" "$dir/pid"
}

# The Xvfb command for a screen of size $1 and depth $2, with no TCP and no reset.
xvfb_command() { echo Xvfb -screen 0 "$1x$2" -nolisten tcp -noreset; }

start_xvfb() {
  local size=$1 depth=24
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    depth=$1
    shift
  fi
  # shellcheck disable=SC2046  # the command, word by word
  start_x_server "$E2E_TMP/xvfb" $(xvfb_command "$size" "$depth") "$@"
  XVFB_PID=$X_SERVER_PID
  LIB_SERVERS+="$XVFB_PID "
  at_exit "stop_x_server '$E2E_TMP/xvfb'"
  unset WAYLAND_DISPLAY
}

stop_xvfb() {
  stop_x_server "$E2E_TMP/xvfb"
  XVFB_PID=""
}

start_xephyr() {
  local outer=$DISPLAY
  start_x_server "$E2E_TMP/xephyr" Xephyr -nolisten tcp -noreset "$@"
  XEPHYR_PID=$X_SERVER_PID
  LIB_SERVERS+="$XEPHYR_PID "
  at_exit "stop_x_server '$E2E_TMP/xephyr'"
  export XVFB_DISPLAY=$outer
}

stop_xephyr() {
  stop_x_server "$E2E_TMP/xephyr"
  XEPHYR_PID=""
  export DISPLAY=$XVFB_DISPLAY
}

# --- Windows ---------------------------------------------------------------------

# Prints the id of the first viewable window whose name matches the regex $1,
# waiting up to $2 seconds (10 unless given).
wait_window() {
  local name=$1 seconds=${2:-10} id
  id=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$name" 2>/dev/null | head -n1) || true
  [ -n "$id" ] || fail "waited $seconds s for a viewable window named '$name'"
  echo "$id"
}

# Waits up to $2 seconds (5 unless given) until no viewable window's name matches
# the regex $1. (The server takes an ended client's windows away on its own time.)
wait_no_window() { wait_for "${2:-5}" "no viewable window named '$1'" no_window "$1"; }
no_window() { [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]; }

# Width x height of a window, as xwininfo reports it.
window_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Sizes window $1 to $2 (WxH) and waits up to 5 s until it has that size. (Not
# xdotool's --sync, which waits with no deadline.)
size_window() {
  xdotool windowsize "$1" "${2%x*}" "${2#*x}"
  wait_for 5 "window $1 sized $2" sized_as "$1" "$2"
}
sized_as() { [ "$(window_size "$1")" = "$2" ]; }

# Moves window $1 to $2, $3 and waits up to 5 s until it is there.
move_window() {
  xdotool windowmove "$1" "$2" "$3"
  wait_for 5 "window $1 at $2, $3" placed_at "$1" "$2" "$3"
}
placed_at() {
  [ "$(xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')" = "$2 $3" ]
}

# The id of window $1's parent: the root, or a window manager's frame.
parent_of() { xwininfo -id "$1" -tree | sed -n 's/^ *Parent window id: \(0x[0-9a-f]*\).*/\1/p'; }
root_id() { xwininfo -root | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p' | head -n1; }

# Whether window $1 is viewable (mapped, and its parents too).
viewable() { xwininfo -id "$1" 2>/dev/null | grep 'Map State: IsViewable' >/dev/null; }

# Whether the name of the window with the keyboard focus matches the glob $1.
# shellcheck disable=SC2053  # $1 is a glob
focus_named() { [[ "$(focus_name)" == $1 ]]; }
focus_name() { xdotool getwindowfocus getwindowname 2>/dev/null || echo "(none)"; }

# --- Screenshots -------------------------------------------------------------------

# Whether a screenshot of window $1 (an id, or root) passes the frame check $2
# with the arguments after it. The screenshot is left in $E2E_TMP/shot.ppm, the
# check's report in $E2E_TMP/check.txt; SHOT counts the screenshots taken (a
# caller sets it to 0 first to tell which one passed).
SHOT=0
shows_frame() {
  local window=$1 check=$2
  shift 2
  SHOT=$((SHOT + 1))
  import -window "$window" -depth 8 "$E2E_TMP/shot.ppm" 2>/dev/null || return 1
  "$check" "$E2E_TMP/shot.ppm" "$@" >"$E2E_TMP/check.txt"
}

# Whether the last screenshot shows the grey (#303030) of an uncovered window or
# root.
shot_has_grey() { convert "$E2E_TMP/shot.ppm" -format %c histogram:info:- | grep -i '#303030' >/dev/null; }

# Whether a screenshot of window $1 (an id, or root), left in $E2E_TMP/shot.ppm,
# shows some of that grey ($2 = some) or none of it ($2 = none). A screenshot
# that cannot be taken answers neither: a wait on it goes on.
shot_grey() {
  import -window "$1" -depth 8 "$E2E_TMP/shot.ppm" || return 1
  case $2 in
    some) shot_has_grey ;;
    none) ! shot_has_grey ;;
    *) fail "shot_grey: '$2' is neither some nor none" ;;
  esac
}

# --- Input -------------------------------------------------------------------------

# Touches the saver, background process $2, as $1 says: key, system-key, click,
# right-click, or moves: two mouse moves. The first only latches the pointer's
# place where the saver has been told none before, as the Linux saver: with
# FIRST_MOVE_LATCHES=yes it must not end on the first, which is checked for
# 0.3 s (a check that nothing happens for a time). Under Wine the saver is told
# the pointer's place as its window maps, so the first move may end it: it is
# given up to 0.3 s to, and the second goes only to a saver still running.
FIRST_MOVE_LATCHES=no
touch_saver() {
  case $1 in
    key) xdotool key x ;;
    system-key) xdotool key alt ;;
    click) xdotool click 1 ;;
    right-click) xdotool click 3 ;;
    moves)
      xdotool mousemove 300 300
      if [ "$FIRST_MOVE_LATCHES" = yes ]; then
        expect_running "$2" 0.3 "one mouse move ended the saver; the first only latches"
      elif poll 0.3 ended "$2"; then
        return 0
      fi
      xdotool mousemove 340 310
      ;;
    *) fail "touch_saver: no way '$1'" ;;
  esac
}

# --- A window manager --------------------------------------------------------------

# Starts openbox on the display, with a home of its own, and waits until it
# manages windows: it names itself (_NET_SUPPORTING_WM_CHECK) before it handles
# the requests to map windows, and a window mapped in that moment is never shown,
# so the wait is for a window of ours framed. It ends with the test.
start_openbox() {
  local probe
  needs openbox
  mkdir -p "$E2E_TMP/openbox-home"
  HOME="$E2E_TMP/openbox-home" openbox --sm-disable >"$E2E_TMP/openbox.log" 2>&1 &
  wait_for --log "$E2E_TMP/openbox.log" 10 "openbox to name itself on the root" wm_named
  xmessage -title 'openbox probe' -geometry 200x100+0+0 ready >/dev/null 2>&1 &
  probe=$!
  wait_for --log "$E2E_TMP/openbox.log" 10 "openbox to frame a window" framed '^openbox probe$'
  end_job "$probe"
  wait_no_window '^openbox probe$'
}
wm_named() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep 'window id' >/dev/null; }
framed() {
  local id
  id=$(xdotool search --name "$1" 2>/dev/null | head -n1) || return 1
  [ -n "$id" ] && [ "$(($(parent_of "$id")))" != "$(($(root_id)))" ]
}

# Whether window $1 shows more than one colour: a toolkit's window has painted
# its content, and takes input.
painted() {
  import -window "$1" -depth 8 "$E2E_TMP/painted.ppm" 2>/dev/null &&
    [ "$(convert "$E2E_TMP/painted.ppm" -format %k info:)" -gt 1 ]
}

# Moves the pointer to $1, $2 and waits up to 5 s until it is there.
move_pointer() {
  xdotool mousemove "$1" "$2"
  wait_for 5 "the pointer at $1, $2" pointer_at "$1" "$2"
}
pointer_at() { [ "$(xdotool getmouselocation 2>/dev/null | sed 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/')" = "$1 $2" ]; }

# Whether process $1 has a connection open to a local socket (its display's).
x_connected() { ss -xpn | grep -F "pid=$1," >/dev/null; }
