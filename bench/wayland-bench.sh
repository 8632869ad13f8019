#!/usr/bin/env bash
# CPU of the Wayland saver beside the X saver, on the same machine in one run:
# the same seeded show (wayland_show and x11_show, the program's backends with a
# seed) and queuesaver /s, on a headless sway (pixman renderer, one output) and
# on Xvfb at the same size, each with its display server's CPU over the same
# span, beside the X floors (bench/request_floor: the saver's wait with one
# 56 x 31 put a step, what any X program pays to show an animation step;
# bench/bare_sleep: the schedule alone).
#
#   bench/wayland-bench.sh [build-dir]     (default build/linux; RUN_SECONDS=20,
#                                           TRIALS=3, SIZE=1920x1080, SEED=1)
#
# Each row is the median of TRIALS runs of RUN_SECONDS, measured from one second
# after the start: the process's time on a CPU (schedstat, in nanoseconds) over
# wall time, and the same of the
# compositor (sway) or X server (Xvfb). queuesaver picks its own seed, so its
# load differs from run to run; the seeded rows are the same show every time.
# Run as root, sway and the Wayland saver run as user 65534 (sway refuses
# root), as in the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/linux}")
seconds=${RUN_SECONDS:-20}
trials=${TRIALS:-3}
size=${SIZE:-1920x1080}
seed=${SEED:-1}
for t in queuesaver wayland_show x11_show bare_sleep request_floor; do
  [ -x "$build/$t" ] || { echo "wayland-bench: $build/$t is missing; build it first" >&2; exit 1; }
done
source tests/wayland/lib.sh
install_bin "$build/queuesaver" "$build/wayland_show"

# Nanoseconds a process has run on a CPU (the scheduler's own count).
cpu_ns() { cut -d' ' -f1 "/proc/$1/schedstat"; }

# Runs a program ($2...) for the span, beside server pid $1; prints "cpu server".
measure() {
  local server=$1 pid p0 s0 t0 p1 s1 t1
  shift
  "$@" >/dev/null 2>"$E2E_TMP/run.err" &
  pid=$!
  sleep 1
  kill -0 "$pid" 2>/dev/null || { echo "wayland-bench: $* ended: $(cat "$E2E_TMP/run.err")" >&2; exit 1; }
  p0=$(cpu_ns "$pid"); s0=$(cpu_ns "$server"); t0=$(now_ms)
  sleep "$seconds"
  p1=$(cpu_ns "$pid"); s1=$(cpu_ns "$server"); t1=$(now_ms)
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
  awk -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v ms=$((t1 - t0)) \
    'BEGIN {printf "%.3f %.3f\n", p / 1e4 / ms, s / 1e4 / ms}'
}

rows=()
# row name server-pid program...: the median over the trials.
row() {
  local name=$1 server=$2 i
  shift 2
  echo "wayland-bench: $name, $trials x ${seconds}s ..." >&2
  for i in $(seq 1 "$trials"); do measure "$server" "$@"; done >"$E2E_TMP/trials"
  rows+=("$(printf '%-44s | %7s%% | %7s%% | %s' "$name" \
    "$(sort -n -k1 "$E2E_TMP/trials" | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')" \
    "$(sort -n -k2 "$E2E_TMP/trials" | awk '{v[NR]=$2} END {print v[int((NR+1)/2)]}')" \
    "$(awk '{printf "%s/%s ", $1, $2}' "$E2E_TMP/trials")")")
}

start_sway <<CFG
output HEADLESS-1 resolution $size position 0 0
CFG
on_sway=("${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY")
row "Wayland: wayland_show, seed $seed" "$SWAY" "${on_sway[@]}" "$BIN/wayland_show" --seed "$seed"
row "Wayland: queuesaver /s (a seed of its own)" "$SWAY" "${on_sway[@]}" "$BIN/queuesaver" /s
kill -TERM -- "-$SWAY"
wait "$SWAY" 2>/dev/null || true
SWAY=""

start_xvfb "$size"
row "X: x11_show /s, seed $seed" "$E2E_XVFB" "$build/x11_show" --seed "$seed" /s
row "X: queuesaver /s (a seed of its own)" "$E2E_XVFB" "$build/queuesaver" /s
row "X floor: request_floor, one 56x31 put a step" "$E2E_XVFB" "$build/request_floor" 56 31
row "bare_sleep (the schedule alone)" "$E2E_XVFB" "$build/bare_sleep"

echo
printf '%-44s | %8s | %8s | %s\n' "program ($size)" "CPU" "server" "trials (program/server %)"
printf '%s\n' "---------------------------------------------+----------+----------+---------------------------"
printf '%s\n' "${rows[@]}"
echo
echo "CPU: time on a CPU (schedstat) over ${seconds}s, one second after the start, median of $trials; server: sway or Xvfb over the same span."
