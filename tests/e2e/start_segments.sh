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
needs strace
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
  POLL_EVERY=0.1 poll 5 none_left || fail "$1: segments of the saver's left (shmid cpid): $(segments_of | tr '\n' ' ')"
}
none_left() { [ -z "$(segments_of)" ]; }
# A failing run takes away what it found, so that nothing stays on the machine.
remove_left() {
  local id
  [ "${#savers[@]}" = 0 ] && return 0
  segments_of | while read -r id _; do ipcrm -m "$id" 2>/dev/null || true; done
}
at_exit remove_left
# A saver under strace is no job of this shell: it is ended by itself.
at_exit 'for p in "${savers[@]}"; do kill "$p" 2>/dev/null || true; done'

# Whether process $1 is held up by strace in the system call numbered $2.
held_in() { [ "$(sed 's/.*) //' "/proc/$1/stat" | cut -d' ' -f1)" = t ] && [ "$(cut -d' ' -f1 "/proc/$1/syscall")" = "$2" ]; }
# The number of the system call named $1 here.
syscall_number() { echo "SYS_$1" | gcc -E -P -include sys/syscall.h - | tail -n1; }

# The saver that strace ($tracer) runs, in pid.
traced_saver() {
  pid=$(pgrep -P "$tracer" -x queuesaver) && return 0
  ended "$tracer" && fail "strace ended before the saver ran: $(cat "$E2E_TMP/strace.log" "$E2E_TMP/err")"
  return 1
}
made_segment() {
  [ -n "$(segments_of "$pid")" ] && return 0
  running "$pid" || fail "the saver under strace ended before it made a segment: $(cat "$E2E_TMP/err")"
  return 1
}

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
  wait_for 5 "a saver under strace" traced_saver
  savers+=("$pid")
  wait_for 5 "the saver under strace to make a segment" made_segment
  wait_for 5 "the saver held up in ${point%%:*}" held_in "$pid" "$(syscall_number "${point%%:*}")"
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
  sleep "${delays[i]}" # the signal's moment, the point of the case
  kill -STOP "$XVFB_PID"
  request_end "$pid" "$how"
  kill -CONT "$XVFB_PID"
  [ "$EXIT_STATUS" = "$(signal_status "$how")" ] ||
    fail "$how ${delays[i]} s into a start, the server stopped, ended it with status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
  [ "$EXIT_MS" -le 100 ] || fail "$how ${delays[i]} s into a start, the server stopped, took ${EXIT_MS} ms to end it"
done
echo "ok ${#delays[@]} starts signalled 0 to 400 ms in against a stopped server, each gone within 100 ms"
expect_none_left "starts signalled against a stopped server, the server running"
stop_xvfb
expect_none_left "starts signalled against a stopped server, the server ended"
echo "ok no segment made by any of the ${#savers[@]} savers is left, with the server running or ended"
