# shellcheck shell=bash
# The tests' shell library: failing, the clock, waits and processes, and what is
# undone when a test ends. Every other part of the library (x11.sh, wine.sh,
# sway.sh, held_scene.sh) and every test helper sources this first.
#
# A wait names its condition, has a deadline, and fails saying what it waited
# for:
#   wait_for [--log FILE]... SECONDS WHAT CONDITION...
#                          runs CONDITION (a command with its arguments, in this
#                          shell, so that it may fail the test itself) until it
#                          succeeds, and fails with "waited SECONDS s for WHAT"
#                          (and the files given with --log) once the deadline
#                          has passed; SECONDS may be a decimal number
#   poll SECONDS CONDITION...
#                          the same, with status 1 at the deadline instead, for a
#                          caller that says more when it fails
#   wait_exit PID SECONDS [WHAT]
#                          waits for background job PID to end and puts its
#                          status in EXIT_STATUS
#   expect_running PID SECONDS WHAT
#                          the one wait that takes its whole time: it checks that
#                          nothing happens (PID does not end) for SECONDS
# The condition is looked at every POLL_EVERY seconds (0.05 unless set). (A
# condition that pipes a command into grep lets grep read it all, not -q: under
# pipefail a command cut off by grep's early exit fails the pipe.)
set -euo pipefail
LIB_COMMON=1

# The test's own temporary folder, and what is undone at its end.
E2E_TMP=$(mktemp -d)
LIB_AT_EXIT=("rm -rf '$E2E_TMP'")

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Fails unless every program named is on the PATH: the set-up script installs
# what the tests use.
needs() {
  local program
  for program in "$@"; do
    command -v "$program" >/dev/null || fail "$program is not installed (scripts/setup.sh --tests installs it)"
  done
}

# Runs the command $1 when the test ends, before everything registered earlier:
# what a test starts last goes first (a program before its X server, the server
# before the folder it lives in). Before any of it, the background jobs of the
# test still running are ended, but for those named in LIB_SERVERS (the X
# servers, which their own commands end after the programs that use them).
at_exit() { LIB_AT_EXIT+=("$1"); }
LIB_SERVERS=" "

lib_exit() {
  local pid i
  # A job stopped (SIGSTOP) is let go on, or it would never end.
  for pid in $(jobs -p); do [[ $LIB_SERVERS == *" $pid "* ]] || kill "$pid" 2>/dev/null || true; done
  for pid in $(jobs -p); do [[ $LIB_SERVERS == *" $pid "* ]] || kill -CONT "$pid" 2>/dev/null || true; done
  for pid in $(jobs -p); do [[ $LIB_SERVERS == *" $pid "* ]] || wait "$pid" 2>/dev/null || true; done
  for ((i = ${#LIB_AT_EXIT[@]} - 1; i >= 0; i--)); do eval "${LIB_AT_EXIT[i]}" || true; done
}
trap lib_exit EXIT

# Milliseconds of the wall clock, without a process of its own.
now_ms() { echo $((${EPOCHREALTIME/./} / 1000)); }

# Milliseconds in the decimal number of seconds $1.
ms_of() {
  local whole=${1%.*} frac=""
  [[ $1 != *.* ]] || frac=${1#*.}
  frac="${frac}000"
  echo $((${whole:-0} * 1000 + 10#${frac:0:3}))
}

poll() {
  local deadline
  deadline=$(($(now_ms) + $(ms_of "$1")))
  shift
  until "$@"; do
    [ "$((${EPOCHREALTIME/./} / 1000))" -lt "$deadline" ] || return 1
    sleep "${POLL_EVERY:-0.05}"
  done
}

wait_for() {
  local logs=() seconds what log text
  while [ "$1" = --log ]; do
    logs+=("$2")
    shift 2
  done
  seconds=$1 what=$2
  shift 2
  poll "$seconds" "$@" && return 0
  text="waited $seconds s for $what"
  for log in "${logs[@]}"; do text+=$'\n'"$log: $(cat "$log" 2>/dev/null)"; done
  fail "$text"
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

# Whether process $1 runs. One that has ended but is not yet reaped does not:
# this holds for any process, not only this shell's jobs.
running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# Whether background job $1 has ended (this shell reaps its jobs as they end).
ended() { ! kill -0 "$1" 2>/dev/null; }

EXIT_STATUS=""
wait_exit() {
  local pid=$1 seconds=$2 what=${3:-process $1}
  wait_for "$seconds" "$what to end" ended "$pid"
  EXIT_STATUS=0
  wait "$pid" || EXIT_STATUS=$?
}

# Fails unless background process $1 ends with status 0 within $2 seconds; $3
# says what failed.
expect_exit0() {
  wait_exit "$1" "$2"
  [ "$EXIT_STATUS" = 0 ] || fail "$3 (status $EXIT_STATUS)"
}

expect_running() {
  local pid=$1 seconds=$2 what=$3
  if poll "$seconds" ended "$pid"; then
    EXIT_STATUS=0
    wait "$pid" || EXIT_STATUS=$?
    fail "$what (status $EXIT_STATUS)"
  fi
}

# Ends background job $1 and reaps it. Anything but a process id (nothing, 0, a
# negative number: a process group) is no job and is left alone, so the test's
# own group, and the test command with it, is never signalled.
end_job() {
  local pid="${1:-}"
  [[ "$pid" =~ ^[1-9][0-9]*$ ]] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Ends the process session that setsid started as process $1 (none when empty):
# its leader and everything it started get SIGTERM and up to $2 seconds (1
# unless given) to be gone, then SIGKILL.
end_session() {
  [ -n "$1" ] || return 0
  kill -TERM -- "-$1" 2>/dev/null || true
  poll "${2:-1}" session_gone "$1" || true
  kill -KILL -- "-$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
session_gone() { ! pgrep -s "$1" >/dev/null; }

# The status a shell reports for a process that signal $1 (TERM, INT, HUP) ended:
# 128 and the signal's number.
signal_status() { echo $((128 + $(kill -l "$1"))); }

# The status a saver that $1 ended reports: signal_status for an end signal
# (TERM, INT, HUP), 0 for anything else (a key, a click, a move, a close).
end_status() {
  case $1 in
    TERM | INT | HUP) signal_status "$1" ;;
    *) echo 0 ;;
  esac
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

# Whether file $1 holds the line $2, carriage returns aside (a Windows program's
# output under Wine ends its lines in them).
has_line() { tr -d '\r' <"$1" 2>/dev/null | grep -xF -- "$2" >/dev/null; }

# --- Sockets ---------------------------------------------------------------------
# What waits in the local sockets of a server that is stopped, or of a client
# that is: the conditions of tests that stop one.

# The connections that wait, not yet accepted, at the listening socket $1 (a
# path, or @name for the abstract one).
socket_backlog() { ss -xln | awk -v at="$1" '$5 == at {q += $3} END {print q + 0}'; }

# The bytes that wait unread at process $1's end of its first connected socket.
unread_by() { ss -xpn | awk -v p="pid=$1," 'index($0, p) {print $3; exit}'; }

# The bytes that process $1 sent on its first connected socket and its peer has
# not read yet.
unread_for() {
  ss -xpn | awk -v p="pid=$1," '
    index($0, p) && peer == "" { peer = $8 }
    { queue[$6] = $3 }
    END { print (peer in queue) ? queue[peer] : 0 }'
}

# Whether process $1 (any, not only this shell's job) has ended.
gone() { ! running "$1"; }
