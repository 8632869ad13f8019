# shellcheck shell=bash
# Shared helpers of the end-to-end tests: a private Xvfb per test, waiting for
# windows and for processes, with everything started cleaned up on exit.
#   source lib.sh; start_xvfb 1920x1080
set -euo pipefail

E2E_TMP=$(mktemp -d)
E2E_XVFB=""
E2E_NESTED=""
export XDG_RUNTIME_DIR="$E2E_TMP/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# The programs under test first, then the X server they use.
e2e_cleanup() {
  local pid
  for pid in $(jobs -p); do
    [ "$pid" = "$E2E_XVFB" ] || [ "$pid" = "$E2E_NESTED" ] || kill "$pid" 2>/dev/null || true
  done
  for pid in $(jobs -p); do
    [ "$pid" = "$E2E_XVFB" ] || [ "$pid" = "$E2E_NESTED" ] || wait "$pid" 2>/dev/null || true
  done
  if [ -n "$E2E_NESTED" ]; then
    kill "$E2E_NESTED" 2>/dev/null || true
    wait "$E2E_NESTED" 2>/dev/null || true
  fi
  if [ -n "$E2E_XVFB" ]; then
    kill "$E2E_XVFB" 2>/dev/null || true
    wait "$E2E_XVFB" 2>/dev/null || true
  fi
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
. "$(dirname "${BASH_SOURCE[0]}")/../xserver.sh"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# What will not run as root (a screen-saver daemon, a compositor) runs as this
# unprivileged user, with a home of its own.
TEST_USER=65534

# Run as root, gives the folders named to the test user and makes the command
# prefix in the array as_user run as that user; otherwise leaves both alone.
drop_to_test_user() {
  [ "$(id -u)" = 0 ] || return 0
  chown -R $TEST_USER:$TEST_USER "$@"
  as_user=(setpriv "--reuid=$TEST_USER" "--regid=$TEST_USER" --clear-groups "${as_user[@]}")
}

# Ends the process session that setsid started as process $1 (none when empty):
# its leader and everything it started get SIGTERM, up to $2 looks (50 unless
# given) 20 ms apart to be gone, then SIGKILL.
end_session() {
  [ -n "$1" ] || return 0
  kill -TERM -- "-$1" 2>/dev/null || true
  for _ in $(seq 1 "${2:-50}"); do
    pgrep -s "$1" >/dev/null || break
    sleep 0.02
  done
  kill -KILL -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# Whether process $1 runs. One that has ended but is not yet reaped does not.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Copies stdin to stdout, each line headed by the now_ms it was read at and a
# blank: a daemon's log with times finer than its own seconds.
stamp_lines() {
  local line
  while IFS= read -r line || [ -n "$line" ]; do
    printf '%s %s\n' "$((${EPOCHREALTIME/./} / 1000))" "$line"
  done
}

# The stamp of the first line of the stamp_lines log $1 stamped at $3 or later
# that holds the text $2; nothing when none does yet.
stamp_of() { awk -v text="$2" -v since="$3" '$1 >= since && index($0, text) { print $1; exit }' "$1" 2>/dev/null || true; }

# Fails unless the queuesaver that is process $1, asked to end by $2 at $3 (now_ms
# just before the request), is gone (ended; reaped or not) within 1 s of the
# daemon's SIGTERM; prints how long each part took. A daemon sends the SIGTERM
# through its own processes, which on a loaded machine may take seconds to get
# there, so the second is counted from the line with the text $5 that the daemon
# writes to its stamp_lines log $4 as it sends it, and the daemon has 20 s to
# write it.
expect_module_gone() {
  local pid=$1 what=$2 start=$3 log=$4 text=$5 now sent=""
  while running "$pid"; do
    now=$(now_ms)
    [ -n "$sent" ] || sent=$(stamp_of "$log" "$text" "$start")
    if [ -n "$sent" ]; then
      [ $((now - sent)) -lt 1000 ] ||
        fail "queuesaver still running 1 s after the daemon's SIGTERM, which came $((sent - start)) ms after $what"
    else
      [ $((now - start)) -lt 20000 ] || fail "the daemon sent no SIGTERM within 20 s of $what ('$text' not in its log)"
    fi
    sleep 0.01
  done
  now=$(now_ms)
  # The line may reach the log after the module has gone.
  for _ in $(seq 1 100); do
    [ -z "$sent" ] || break
    sent=$(stamp_of "$log" "$text" "$start")
    [ -n "$sent" ] || sleep 0.02
  done
  [ -n "$sent" ] || fail "queuesaver gone $((now - start)) ms after $what, but the daemon's log has no '$text'"
  echo "ok queuesaver gone $((now - start)) ms after $what: the daemon's SIGTERM came $((sent - start)) ms after" \
    "$what, and the module was gone $((now - sent)) ms after that"
}

# Prints the first queuesaver of process session $1 that runs within $2 seconds;
# status 1 when none does.
session_module() {
  local pid
  for _ in $(seq 1 $(($2 * 10))); do
    pid=$(pgrep -s "$1" -x queuesaver | head -n1) && { echo "$pid"; return 0; }
    sleep 0.1
  done
  return 1
}

# Whether a screenshot of window $1, taken a second after the call and then every
# half second up to 20 times, passes the frame check $2 (with the arguments after
# it): a screenshot can fall in a walk-off, which erases a cell edge for a moment.
# The last check's report is in $E2E_TMP/check.txt, the last screenshot in
# $E2E_TMP/shot.ppm, and SHOT tells which screenshot passed.
SHOT=""
frame_in_window() {
  local window=$1 check=$2
  shift 2
  sleep 1
  for SHOT in $(seq 1 20); do
    import -window "$window" -depth 8 "$E2E_TMP/shot.ppm" 2>/dev/null || true
    "$check" "$E2E_TMP/shot.ppm" "$@" >"$E2E_TMP/check.txt" && return 0
    sleep 0.5
  done
  return 1
}

# Starts the XScreenSaver daemon through as_user in a session of its own, its
# output stamped (stamp_lines) in $E2E_TMP/daemon.log, sets DAEMON to the
# session's leader, and waits up to 10 s for the daemon to answer, which it does
# once it has claimed the display.
DAEMON=""
start_xscreensaver() {
  local ready=0
  setsid "${as_user[@]}" xscreensaver -no-splash -verbose > >(stamp_lines >"$E2E_TMP/daemon.log") 2>&1 &
  DAEMON=$!
  for _ in $(seq 1 100); do
    if "${as_user[@]}" xscreensaver-command -time >/dev/null 2>&1; then ready=1; break; fi
    kill -0 "$DAEMON" 2>/dev/null || fail "the daemon ended: $(cat "$E2E_TMP/daemon.log")"
    sleep 0.1
  done
  [ "$ready" = 1 ] || fail "the daemon did not answer within 10 s: $(cat "$E2E_TMP/daemon.log")"
}

# Starts Xvfb (screen size $1, 24 bits deep unless a depth follows as $2, no TCP,
# then the server arguments that follow, such as more screens) on a display number
# it picks itself and exports DISPLAY. Like start_xephyr's server it never resets
# when its last client goes: a server that resets refuses connections for a moment,
# and a test's next client (the saver after a probe, a daemon after a setup tool)
# would meet that moment now and then.
start_xvfb() {
  local size=$1 depth=24
  shift
  if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    depth=$1
    shift
  fi
  start_x_server "$E2E_TMP/xvfb" Xvfb -screen 0 "${size}x${depth}" -nolisten tcp -noreset "$@"
  E2E_XVFB=$X_SERVER_PID
  unset WAYLAND_DISPLAY
}

# Starts Xephyr inside the Xvfb of start_xvfb, with its own arguments (screens,
# +xinerama, -resizeable), and exports its DISPLAY; XVFB_DISPLAY keeps the outer
# one.
start_xephyr() {
  local outer=$DISPLAY
  start_x_server "$E2E_TMP/xephyr" Xephyr -nolisten tcp -noreset "$@"
  E2E_NESTED=$X_SERVER_PID
  export XVFB_DISPLAY=$outer
}

# Ends the Xephyr of start_xephyr and exports the outer DISPLAY again.
stop_xephyr() {
  kill "$E2E_NESTED"
  wait "$E2E_NESTED" 2>/dev/null || true
  E2E_NESTED=""
  export DISPLAY=$XVFB_DISPLAY
}

# Milliseconds on a monotonic-enough clock.
now_ms() { date +%s%3N; }

# Prints the id of the first viewable window whose name matches the regex, waiting
# up to $2 seconds; fails if none appears.
wait_window() {
  local name=$1 seconds=${2:-10} id
  id=$(timeout "$seconds" xdotool search --sync --onlyvisible --name "$name" 2>/dev/null | head -n1) || true
  [ -n "$id" ] || fail "no window named '$name' within ${seconds}s"
  echo "$id"
}

# Waits up to 100 looks 20 ms apart until no viewable window's name matches the
# regex $1; status 1 when one still does. (The server takes an ended client's
# windows away on its own time.)
wait_no_window() {
  for _ in $(seq 100); do
    [ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ] && return 0
    sleep 0.02
  done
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
  for _ in $(seq 100); do [ -s "$out" ] && break; sleep 0.05; done
  WIN=$(cat "$out")
  [ -n "$WIN" ] || fail "no plain window on $DISPLAY"
}

# Waits up to $2 seconds for "held" in the probe's report $1 while process $3
# runs; a failure shows the report and the probe's errors $4, after $5 and a
# colon when given.
wait_held() {
  local report=$1 seconds=$2 pid=$3 err=$4 what=${5:+$5: }
  for _ in $(seq $((seconds * 10))); do
    grep -qx held "$report" && return 0
    kill -0 "$pid" 2>/dev/null || fail "${what}the probe ended before the hold: $(cat "$report" "$err")"
    sleep 0.1
  done
  fail "${what}no hold within $seconds s: $(cat "$report" "$err")"
}

# Width x height of a window, as xwininfo reports it.
window_size() { xwininfo -id "$1" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }

# Waits up to $2 seconds for background process $1 to end and sets EXIT_STATUS to
# its status; fails if it is still running. (Not in $(...): only this shell can wait.)
EXIT_STATUS=""
wait_exit() {
  local pid=$1 seconds=$2 deadline
  deadline=$(($(now_ms) + seconds * 1000))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(now_ms)" -lt "$deadline" ] || fail "process $pid still running after ${seconds}s"
    sleep 0.01
  done
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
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

# The status a shell reports for a process that signal $1 (TERM, INT, HUP) ended:
# 128 and the signal's number. The saver ends so on an end signal.
signal_status() { echo $((128 + $(kill -l "$1"))); }

# Fails unless background process $1 ends with status 0 within $2 seconds.
expect_exit0() {
  wait_exit "$1" "$2"
  [ "$EXIT_STATUS" = 0 ] || fail "$3 (status $EXIT_STATUS)"
}
