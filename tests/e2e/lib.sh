# shellcheck shell=bash
# Shared helpers of the end-to-end tests of the Linux saver (and of its install
# tests): the tests' library (a private Xvfb per test, waits, everything started
# ended on exit), a runtime folder of the test's own, and the saver's ways.
#   source lib.sh; start_xvfb 1920x1080
. "$(dirname "${BASH_SOURCE[0]}")/../lib/x11.sh"
. "$(dirname "${BASH_SOURCE[0]}")/../lib/held_scene.sh"

export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The saver has been told no pointer place when it maps: the first move latches.
FIRST_MOVE_LATCHES=yes

# Fails unless the queuesaver that is process $1, asked to end by $2 at $3 (now_ms
# just before the request), is gone (ended; reaped or not) within 1 s of the
# daemon's SIGTERM; prints how long each part took. A daemon sends the SIGTERM
# through its own processes, which on a loaded machine may take seconds to get
# there, so the second is counted from the line with the text $5 that the daemon
# writes to its stamp_lines log $4 as it sends it, and the daemon has 20 s to
# write it.
expect_module_gone() {
  local pid=$1 what=$2 start=$3 log=$4 text=$5 now sent=""
  POLL_EVERY=0.01 poll 22 module_gone || fail "the daemon sent no SIGTERM within 20 s of $what ('$text' not in its log)"
  now=$(now_ms)
  # The line may reach the log after the module has gone.
  poll 2 logged || fail "queuesaver gone $((now - start)) ms after $what, but the daemon's log has no '$text'"
  echo "ok queuesaver gone $((now - start)) ms after $what: the daemon's SIGTERM came $((sent - start)) ms after" \
    "$what, and the module was gone $((now - sent)) ms after that"
}

# The conditions of expect_module_gone, on its variables: the module gone, or a
# failure once a deadline has passed; the daemon's line logged.
module_gone() {
  running "$pid" || return 0
  now=$(now_ms)
  [ -n "$sent" ] || logged || true
  if [ -n "$sent" ]; then
    [ $((now - sent)) -lt 1000 ] ||
      fail "queuesaver still running 1 s after the daemon's SIGTERM, which came $((sent - start)) ms after $what"
  else
    [ $((now - start)) -lt 20000 ] || fail "the daemon sent no SIGTERM within 20 s of $what ('$text' not in its log)"
  fi
  return 1
}
logged() { sent=$(stamp_of "$log" "$text" "$start") && [ -n "$sent" ]; }

# Prints the first queuesaver of process session $1 that runs within $2 seconds;
# status 1 when none does.
session_module() {
  local pid=""
  session_has_module() { pid=$(pgrep -s "$1" -x queuesaver | head -n1); }
  poll "$2" session_has_module "$1" || return 1
  echo "$pid"
}

# Whether a screenshot of window $1 passes the frame check $2 (with the arguments
# after it) within 15 s: a screenshot can fall in a walk-off, which erases a cell
# edge for a moment, so it is taken again until one passes. The last check's
# report is in $E2E_TMP/check.txt, the last screenshot in $E2E_TMP/shot.ppm, and
# SHOT tells which screenshot passed.
frame_in_window() {
  SHOT=0
  POLL_EVERY=0.2 poll 15 shows_frame "$@"
}

# Starts the XScreenSaver daemon through as_user in a session of its own, its
# output stamped (stamp_lines) in $E2E_TMP/daemon.log, sets DAEMON to the
# session's leader, and waits up to 10 s for the daemon to answer, which it does
# once it has claimed the display. The session is ended with the test.
DAEMON=""
start_xscreensaver() {
  setsid "${as_user[@]}" xscreensaver -no-splash -verbose > >(stamp_lines >"$E2E_TMP/daemon.log") 2>&1 &
  DAEMON=$!
  at_exit 'end_session "$DAEMON"'
  wait_for --log "$E2E_TMP/daemon.log" 10 "the XScreenSaver daemon to answer" daemon_answers
}
daemon_answers() {
  "${as_user[@]}" xscreensaver-command -time >/dev/null 2>&1 && return 0
  ended "$DAEMON" && fail "the daemon ended: $(cat "$E2E_TMP/daemon.log")"
  return 1
}

# Maps a plain window of size $2 with x_window $1, and sets WIN to its id and
# HELPER to the process keeping it. Each window's id comes through a file of its
# own: a file used before would hold the last window's id until the new helper's
# output truncates it.
plain_window() {
  local out
  out=$(mktemp "$E2E_TMP/window.XXXXXX")
  "$1" map "$2" >"$out" &
  HELPER=$!
  wait_for 5 "a plain window on $DISPLAY" test -s "$out"
  WIN=$(cat "$out")
}

# Sends what $2 says to background process $1 (a signal name; "close" for a
# WM_DELETE_WINDOW to window $3 through x_window $4; "key" for xdotool's key $3 to
# the focused window; "destroy" to end process $3, which keeps the window the
# process draws into), waits for the process to end and sets EXIT_STATUS and
# EXIT_MS (from the request to the process reaped). A process that does not end
# within 3 s is killed and fails the test.
request_end() {
  local pid=$1 how=$2 t0 t1 guard
  (sleep 3; kill -9 "$pid" 2>/dev/null) &
  guard=$!
  t0=$(now_ms)
  case $how in
    close) "$4" close "$3" ;;
    key)
      how="key $3"
      xdotool key "$3"
      ;;
    destroy)
      how="the end of its window"
      kill "$3"
      ;;
    *) kill -s "$how" "$pid" ;;
  esac
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
  t1=$(now_ms)
  kill "$guard" 2>/dev/null || true
  wait "$guard" 2>/dev/null || true
  EXIT_MS=$((t1 - t0))
  [ "$EXIT_STATUS" != 137 ] || fail "$how did not end process $pid within 3 s"
}

# Waits up to $2 seconds (10 unless given) for the saver's full-screen window,
# background process $1, to be mapped with the keyboard focus (it takes the focus
# as it maps), and prints its id.
wait_saver() {
  local id
  id=$(wait_window '^Form1$' "${2:-10}")
  wait_for 5 "the saver's window $id to have the keyboard focus" has_focus "$id"
  running "$1" || fail "the saver ended as its window mapped"
  echo "$id"
}
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$(($1))" ]; }

# Waits up to 30 s for the scene's frame in window $2 (an id, or root), as the
# frame check the test names in CHECK finds it with the arguments after $2: the
# show of the saver that is process $1 has begun there. Fails at once if that
# process ends.
wait_scene() {
  local pid=$1 window=$2
  shift 2
  SHOT=0
  POLL_EVERY=0.1 wait_for --log "$E2E_TMP/check.txt" 30 "the scene's frame in window $window" \
    scene_shown "$pid" "$window" "$@"
}
scene_shown() {
  local pid=$1 window=$2
  shift 2
  running "$pid" || fail "the saver (process $pid) ended before its frame showed in window $window"
  shows_frame "$window" "$CHECK" "$@"
}

# Waits up to 30 s until window $2 (an id, or root) shows ink and none of an
# uncovered window's grey, at any scale: the saver that is process $1 has drawn
# there. Fails at once if that process ends.
wait_drawn() {
  POLL_EVERY=0.1 wait_for 30 "the saver's drawing in window $2" drawn "$1" "$2"
}
drawn() {
  running "$1" || fail "the saver (process $1) ended before it drew in window $2"
  import -window "$2" -depth 8 "$E2E_TMP/shot.ppm" 2>/dev/null || return 1
  ! shot_has_grey && [ "$(convert "$E2E_TMP/shot.ppm" -format '%[fx:maxima]' info:)" != 0 ]
}

# Polls window $1 (an id, or root) for up to 3 s until the frame check the test
# names in CHECK passes with the arguments after $2; $2 names the moment, which
# came at T0 (now_ms). Prints the time from it.
expect_scene_soon() {
  local window=$1 what=$2
  shift 2
  if POLL_EVERY=0.1 poll 3 shows_frame "$window" "$CHECK" "$@"; then
    echo "ok $what: the whole frame shows $(($(now_ms) - T0)) ms after it"
    return 0
  fi
  cat "$E2E_TMP/check.txt"
  fail "$what: no whole frame within 3 s"
}

# Starts a new /s of the saver the test names in QS, waits up to $2 seconds for
# its window and ends it with a key, then waits for its window to go: the saver
# starts and runs as ever, $1.
expect_new_saver() {
  "$QS" /s &
  local again=$!
  wait_saver $again "$2" >/dev/null
  xdotool key x
  expect_exit0 $again 1 "a new /s $1 did not run and end on a key"
  wait_no_window '^Form1$'
}
