#!/usr/bin/env bash
# Speed and resources of the running show, under Xvfb at 1920x1080 and 3840x2160,
# side by side in one run with a bare C loop that only sleeps to the same 80 Hz
# schedule: CPU time over wall time of the process and of the X server, each
# episode's wall length against its schedule, start to first frame, key press to
# process gone (also with 16 CPU burners), peak resident memory.
#
#   bench/show-bench.sh [build-dir]      (default build/linux; RUN_SECONDS=30, TRIALS=10,
#                                         SEED=1, BEFORE=another build dir to compare)
#
# Rows: queuesaver /s as installed (MIT-SHM for large presents only; its own seed,
# so its load differs from run to run); x11_show, the same backend with its episodes
# on stderr and the seed SEED, so its rows are the same show every run, with shared
# memory on (the program's choice) and off (plain puts only); the same from BEFORE's
# x11_show when given; queuesaver -root in module mode; bare_sleep; request_floor
# on the same schedule, waiting as the saver waits (ppoll on its X connection):
# alone, with one NoOperation request a step, and with one put of an animation
# step's size a step, which is what any X program pays to show something at every
# step. "x bare" is the row's CPU over bare_sleep's at the same size, same run.
# Needs Xvfb and xdotool (scripts/setup.sh --tests) and a build with the targets
# queuesaver, show_probe, x11_show, bare_sleep and request_floor.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
seconds=${RUN_SECONDS:-30}
trials=${TRIALS:-10}
seed=${SEED:-1}
before=${BEFORE:-}
[ -z "$before" ] || [ -x "$before/x11_show" ] || { echo "show-bench: $before/x11_show is missing" >&2; exit 1; }
for t in queuesaver show_probe x11_show bare_sleep request_floor; do
  [ -x "$build/$t" ] || { echo "show-bench: $build/$t is missing; build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=""
burners=()
stop_xvfb() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  xvfb=""
}
stop_burners() {
  for b in "${burners[@]}"; do kill "$b" 2>/dev/null || true; wait "$b" 2>/dev/null || true; done
  burners=()
}
trap 'stop_burners; stop_xvfb; rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XSCREENSAVER_WINDOW

# Starts Xvfb at a size on a display number it picks itself.
start_xvfb() {
  local fifo="$tmp/displayfd" n=""
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fifo" 2>"$tmp/xvfb.log" &
  xvfb=$!
  read -r -t 20 n <"$fifo" || { echo "show-bench: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$n"
}

value() { sed -n "s/^$1=//p" "$2"; }

# Episode length against schedule: mean and worst |wall / scheduled - 1|.
episodes() {
  awk -F'[ =]' '/^episode / {s=$3; w=$5; e=(w/s-1)*100; if (e<0) e=-e; n++; sum+=e; if (e>max) max=e}
    END {if (n) printf "%d: mean %.2f%%, worst %.2f%%", n, sum/n, max; else print "-"}' "$1"
}

rows=()
# probe name [show_probe options] -- program args...
probe() {
  local name=$1
  shift
  echo "show-bench: $size $name, ${seconds}s ..." >&2
  local opts=()
  while [ "$1" != -- ]; do opts+=("$1"); shift; done
  "$build/show_probe" "${opts[@]}" "$xvfb" "$seconds" "$tmp/trace" "$@" >"$tmp/probe" 2>"$tmp/probe.err" ||
    { cat "$tmp/probe.err" >&2; exit 1; }
  local first rss cpu
  first=$(value first_frame_ms "$tmp/probe")
  rss=$(awk -v k="$(value vmhwm_kb "$tmp/probe")" 'BEGIN {printf "%.1f", k / 1024}')
  cpu=$(value cpu_percent "$tmp/probe")
  [ -n "$floor" ] || floor=$cpu
  rows+=("$(printf '%-10s | %-34s | %7s | %6s | %7s | %-30s | %9s | %8s | %6s MiB' "$size" "$name" \
    "$cpu%" "$(awk -v c="$cpu" -v f="$floor" 'BEGIN {printf "%.2f", (f > 0 ? c / f : 0)}')" \
    "$(value server_cpu_percent "$tmp/probe")%" "$(episodes "$tmp/trace")" \
    "${first:--}" "$(value end_to_gone_ms "$tmp/probe")" "$rss")")
}

for size in 1920x1080 3840x2160; do
  start_xvfb "$size"
  floor=""
  probe "bare_sleep (floor)" --no-frame --end term -- "$build/bare_sleep"
  probe "request_floor -: the ppoll wait" --no-frame --end term -- "$build/request_floor" -
  probe "request_floor 0: + a NoOperation" --no-frame --end term -- "$build/request_floor" 0
  probe "request_floor: + a 56x31 put" --no-frame --end term -- "$build/request_floor" 56 31
  probe "queuesaver /s" -- "$build/queuesaver" /s
  probe "x11_show /s seed $seed, MIT-SHM on" -- "$build/x11_show" --seed "$seed" --shm on /s
  probe "x11_show /s seed $seed, MIT-SHM off" -- "$build/x11_show" --seed "$seed" --shm off /s
  if [ -n "$before" ]; then
    probe "before: x11_show seed $seed, SHM on" -- "$before/x11_show" --seed "$seed" --shm on /s
    probe "before: x11_show seed $seed, SHM off" -- "$before/x11_show" --seed "$seed" --shm off /s
  fi
  probe "queuesaver -root (module)" --end term -- "$build/queuesaver" -root
  stop_xvfb
done

# Key press to process gone, again and again, with 16 CPU burners beside it.
size=1920x1080
start_xvfb "$size"
key_trials() {
  local i out=()
  for i in $(seq 1 "$trials"); do
    "$build/show_probe" "$xvfb" 0.3 /dev/null -- "$build/queuesaver" /s >"$tmp/probe" 2>"$tmp/probe.err" ||
      { cat "$tmp/probe.err" >&2; exit 1; }
    out+=("$(value end_to_gone_ms "$tmp/probe")")
  done
  printf '%s\n' "${out[@]}" | sort -n | awk '{v[NR]=$1} END {printf "median %s, worst %s ms (%d trials)", v[int((NR+1)/2)], v[NR], NR}'
}
echo "show-bench: key to gone, $trials trials ..." >&2
idle_keys=$(key_trials)
for _ in $(seq 1 16); do (while :; do :; done) & burners+=($!); done
echo "show-bench: key to gone with 16 CPU burners, $trials trials ..." >&2
busy_keys=$(key_trials)
stop_burners
stop_xvfb

echo
printf '%-10s | %-34s | %8s | %6s | %7s | %-30s | %9s | %8s | %10s\n' "screen" "program" "CPU" "x bare" "X CPU" \
  "episodes vs schedule (|error|)" "1st frame" "end->gone" "peak RSS"
printf '%s\n' "-----------+------------------------------------+---------+--------+---------+--------------------------------+-----------+----------+-----------"
printf '%s\n' "${rows[@]}"
echo
echo "CPU: utime+stime over ${seconds}s from the first frame; X CPU: the X server's over the same span."
echo "1st frame in ms from exec; end->gone in ms from starting xdotool key (from SIGTERM for bare_sleep and module mode)."
echo "Key to process gone at 1920x1080, from starting xdotool: $idle_keys; with 16 CPU burners on $(nproc) CPUs: $busy_keys."
