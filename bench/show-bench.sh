#!/usr/bin/env bash
# Speed and resources of the running show, under Xvfb at 1920x1080 and 3840x2160:
# CPU time over wall time, each episode's wall length against its schedule, key
# press to process gone, start to first frame on screen, peak resident memory;
# and what the paced wait costs with nothing drawn (the saver idling).
#
#   bench/show-bench.sh [build-dir]      (default build/linux; RUN_SECONDS=30)
#
# Needs Xvfb and xdotool (scripts/setup.sh --tests) and a build with the targets
# queuesaver, show_probe and wait_idle.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
seconds=${RUN_SECONDS:-30}
for t in queuesaver show_probe wait_idle; do
  [ -x "$build/$t" ] || { echo "show-bench: $build/$t is missing; build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=""
stop_xvfb() {
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  xvfb=""
}
trap 'stop_xvfb; rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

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

rows=()
for size in 1920x1080 3840x2160; do
  start_xvfb "$size"
  echo "show-bench: $size, ${seconds}s of queuesaver /s ..." >&2
  "$build/show_probe" "$build/queuesaver" "$seconds" "$tmp/trace" >"$tmp/probe" 2>"$tmp/probe.err" ||
    { cat "$tmp/probe.err" >&2; exit 1; }
  stop_xvfb
  # Episode length against schedule: mean and worst |wall / scheduled - 1|.
  episodes=$(awk -F'[ =]' '/^episode / {s=$3; w=$5; e=(w/s-1)*100; if (e<0) e=-e; n++; sum+=e; if (e>max) max=e}
    END {if (n) printf "%d: mean %.3f%%, worst %.3f%%", n, sum/n, max; else print "none finished"}' "$tmp/trace")
  rows+=("$(printf '%-10s | %8s | %10s | %-32s | %8s / %-8s | %8s | %9s' "$size" \
    "$(value cpu_percent "$tmp/probe")%" "$(value cpu_percent_total "$tmp/probe")%" "$episodes" \
    "$(value key_delivered_to_gone_ms "$tmp/probe")" "$(value key_to_gone_ms "$tmp/probe")" \
    "$(value first_frame_ms "$tmp/probe")" "$(($(value vmhwm_kb "$tmp/probe") / 1024)) MiB")")
  grep '^episode ' "$tmp/trace" | sed "s/^/  $size /" >&2 || true
done

start_xvfb 1920x1080
echo "show-bench: ${seconds}s of waiting in rounds of WaitUnits(1000), nothing drawn ..." >&2
"$build/wait_idle" "$seconds" >"$tmp/idle" 2>/dev/null
stop_xvfb

echo
printf '%-10s | %8s | %10s | %-32s | %-19s | %8s | %9s\n' "screen" "CPU" "CPU+start" "episodes vs schedule (|error|)" \
  "key->gone ms (*)" "1st frame" "peak RSS"
printf '%s\n' "-----------+----------+------------+----------------------------------+---------------------+----------+----------"
printf '%s\n' "${rows[@]}"
echo
echo "(*) from xdotool's exit (key at the server) / from starting xdotool; first frame in ms from exec."
echo "CPU: utime+stime over ${seconds}s of the show from its first frame; CPU+start includes start-up."
echo "Idle (1920x1080, window shown, nothing drawn, ${seconds}s of WaitUnits(1000)):" \
  "CPU $(value idle_cpu_percent "$tmp/idle")%," \
  "$(value idle_cpu_per_unit_ns "$tmp/idle") ns CPU per wait unit," \
  "$(value idle_wall_per_unit_us "$tmp/idle") us wall per unit (nominal 12.5)"
