#!/usr/bin/env bash
# No shared-memory segment of the saver's outlives it, whenever an end signal
# comes during its start. First at the making of the segment itself: under
# strace, each call that makes it (shmget, shmat, the mark for removal) is held
# up for a moment and an end signal sent meanwhile. Then thirty starts against
# a stopped server, each signalled at a moment of its own, 0 to 58 ms after it
# began (and a few once its show runs): the server is stopped just before the
# signal and let go once the saver is gone, which is within 100 ms, by that
# signal. Afterwards no segment made by any of these savers (their
# creator, cpid in /proc/sysvipc/shm) is left, once the running server has let
# go of them and again after it has ended.
#   start_segments.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
command -v strace >/dev/null || fail "strace is missing (scripts/setup.sh --tests installs it)"
start_xvfb 1920x1080

savers=() # every saver started, by pid
# The segments the kernel still holds that one of the savers (or process $1) made:
# "shmid cpid" lines.
segments_of() {
  awk -v pids=" ${*:-${savers[*]}} " 'NR > 1 && index(pids, " " $5 " ") { print $2, $5 }' /proc/sysvipc/shm
}
# Waits up to 5 s for no segment of the savers' to be left; fails naming those
# that are, after $1.
expect_none_left() {
  for _ in $(seq 50); do
    [ -z "$(segments_of)" ] && return 0
    sleep 0.1
  done
  fail "$1: segments of the saver's left (shmid cpid): $(segments_of | tr '\n' ' ')"
}
# A failing run takes away what it found, so that nothing stays on the machine.
remove_left() {
  local id
  [ "${#savers[@]}" = 0 ] && return 0
  segments_of | while read -r id _; do ipcrm -m "$id" 2>/dev/null || true; done
}
# A stopped server would never end on the cleanup's SIGTERM; a saver under strace
# is ended by itself.
trap '[ -z "$E2E_XVFB" ] || kill -CONT "$E2E_XVFB" 2>/dev/null || true
  for p in "${savers[@]}"; do kill "$p" 2>/dev/null || true; done
  e2e_cleanup
  remove_left' EXIT

# The making of the segment, each of its calls held up by strace for half a
# second (after shmget and shmat return, before the mark for removal), with an
# end signal sent once the segment exists.
signals=(TERM INT HUP)
points=(shmget:delay_exit shmat:delay_exit shmctl:delay_enter)
for i in "${!points[@]}"; do
  point=${points[i]}
  how=${signals[i]}
  strace -I 1 -o "$E2E_TMP/strace.log" -e trace=shmget,shmat,shmctl -e inject="$point=500000" "$QS" /s 2>"$E2E_TMP/err" &
  tracer=$!
  pid=""
  for _ in $(seq 250); do
    pid=$(pgrep -P "$tracer" -x queuesaver) && break
    kill -0 "$tracer" 2>/dev/null || fail "strace ended before the saver ran: $(cat "$E2E_TMP/strace.log" "$E2E_TMP/err")"
    sleep 0.02
  done
  [ -n "$pid" ] || fail "no saver under strace within 5 s"
  savers+=("$pid")
  for _ in $(seq 250); do
    [ -n "$(segments_of "$pid")" ] && break
    kill -0 "$pid" 2>/dev/null || fail "the saver under strace ended before it made a segment: $(cat "$E2E_TMP/err")"
    sleep 0.02
  done
  [ -n "$(segments_of "$pid")" ] || fail "the saver under strace made no segment within 5 s"
  sleep 0.1 # well inside the held-up call
  kill -s "$how" "$pid"
  wait "$tracer" || true
  ! running "$pid" || fail "the saver still runs after $how and strace's end"
  expect_none_left "$how while $point is held up"
  echo "ok $how while ${point%%:*} is held up: no segment left"
done

# Starts against a stopped server, each signalled at its own moment.
delays=()
for ms in $(seq 0 2 58) 150 400; do delays+=("$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"); done
for i in "${!delays[@]}"; do
  how=${signals[i % 3]}
  # A job of this shell would start with SIGINT ignored, which a signal that
  # comes before the saver takes its signals would meet.
  env --default-signal=INT "$QS" /s 2>>"$E2E_TMP/err" &
  pid=$!
  savers+=("$pid")
  sleep "${delays[i]}"
  kill -STOP "$E2E_XVFB"
  request_end "$pid" "$how"
  kill -CONT "$E2E_XVFB"
  [ "$EXIT_STATUS" = "$(signal_status "$how")" ] ||
    fail "$how ${delays[i]} s into a start, the server stopped, ended it with status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
  [ "$EXIT_MS" -le 100 ] || fail "$how ${delays[i]} s into a start, the server stopped, took ${EXIT_MS} ms to end it"
done
echo "ok ${#delays[@]} starts signalled 0 to 400 ms in against a stopped server, each gone within 100 ms"
expect_none_left "starts signalled against a stopped server, the server running"
kill "$E2E_XVFB"
wait "$E2E_XVFB" 2>/dev/null || true
E2E_XVFB=""
expect_none_left "starts signalled against a stopped server, the server ended"
echo "ok no segment made by any of the ${#savers[@]} savers is left, with the server running or ended"
