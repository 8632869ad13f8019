#!/usr/bin/env bash
# Key press to process gone under contention: 16 busy loops pinned to the same 2
# cores as the saver, its X server and the key's sender, all through taskset;
# TRIALS pairs of starts of queuesaver /s at 1920x1080. The first of a pair is
# ended by a key press that show_probe, connected since before the start, sends
# to the saver's window and flushes: the saver's own way from the event to its
# end, timed from the send to the saver reaped. The second is ended by `xdotool
# key x`, timed from starting xdotool (whose own start under the load is most of
# it), and from xdotool's exit (the key is at the server by then; negative when
# the saver was gone first). Prints the median and the worst of each. With
# BEFORE=another build dir the same is measured for that build's queuesaver, its
# trials taken in turn with this build's, so both see the same load.
#
#   bench/key-to-gone.sh [build-dir]    (default build/linux; TRIALS=20, BURNERS=16,
#                                        CORES=two cores, the last two by default,
#                                        BEFORE=another build dir to compare)
#
# Measured on the shared 15-core build machine, cores 13 and 14, 20 trials a row,
# each row beside another in one run (the machine's other load moves the figures
# from run to run); after the worst, from xdotool's exit to gone:
#   the older saver (a reply after every shared put, three flushes on the way
#   out, a screen-sized buffer):  median 87.5-103.8 ms, worst 126-162 ms; +25 to +33 ms
#   this present path, screen-sized buffer:  median 51.6-58.8 ms, worst 82-116 ms
#   the scene-sized buffer with the older present path:  median 44.1 ms, worst 80.9 ms
#   both (this build):  median 32.6-53.9 ms, worst 75.9-79.8 ms; -19 to -20 ms, so
#   the saver is gone before xdotool has ended, and what is left is xdotool's start
# with BEFORE=build/before bench/key-to-gone.sh build/linux, build/before holding
# the older build. The key event sent by the probe, the same build, two runs on
# cores 10-11 and 12-13: median 3.4-3.7 ms, worst 17.6-21.2 ms.
#
# Needs Xvfb, xdotool, xdpyinfo and taskset, and a build with queuesaver and show_probe.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
trials=${TRIALS:-20}
burners=${BURNERS:-16}
n=$(nproc)
cores=${CORES:-$((n > 1 ? n - 2 : 0)),$((n - 1))}
before=${BEFORE:-}
for t in "$build/queuesaver" "$build/show_probe" ${before:+"$before/queuesaver"}; do
  [ -x "$t" ] || { echo "key-to-gone: $t is missing; build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
xvfb=""
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XSCREENSAVER_WINDOW

pin=(taskset -c "$cores")
mkfifo "$tmp/displayfd"
"${pin[@]}" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$tmp/displayfd" 2>"$tmp/xvfb.log" &
xvfb=$!
read -r -t 20 display <"$tmp/displayfd" || { echo "key-to-gone: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
for _ in $(seq 1 "$burners"); do
  "${pin[@]}" bash -c 'while :; do :; done' &
  pids+=($!)
done

# One trial: the probe (and with it the saver and xdotool) on the same cores. A
# probe that could not connect under the load is run again (at most twice).
# Prints the event's time to gone, xdotool's, and from xdotool's exit.
trial() {
  local event key
  event=$(probe "$1" event) || exit 1
  key=$(probe "$1" key) || exit 1
  echo "$event $key"
}
probe() {
  local attempt
  for attempt in 1 2 3; do
    if "${pin[@]}" "$build/show_probe" --end "$2" "$xvfb" 0.3 /dev/null -- "$1" /s >"$tmp/probe" 2>"$tmp/probe.err"; then
      echo "$(sed -n 's/^end_to_gone_ms=//p' "$tmp/probe") $(sed -n 's/^key_delivered_to_gone_ms=//p' "$tmp/probe")"
      return
    fi
    grep -q 'cannot open the display' "$tmp/probe.err" || break
    echo "key-to-gone: the probe could not connect (attempt $attempt)" >&2
  done
  cat "$tmp/probe.err" >&2
  exit 1
}
# Median and worst of a column of the trials' lines.
stats() { awk -v k="$1" '{print $k}' | sort -n | awk '{v[NR]=$1} END {printf "median %s ms, worst %s ms", v[int((NR+1)/2)], v[NR]}'; }
summary() {
  echo "key event to gone $(stats 1 <"$1") over $(wc -l <"$1") trials;" \
    "xdotool key to gone $(stats 2 <"$1"), from xdotool's exit (the key at the server) $(stats 3 <"$1")"
}

echo "key-to-gone: $trials trials, $burners busy loops, saver, Xvfb and xdotool on cores $cores ..." >&2
: >"$tmp/after"
: >"$tmp/before"
for _ in $(seq 1 "$trials"); do
  [ -z "$before" ] || trial "$before/queuesaver" >>"$tmp/before"
  trial "$build/queuesaver" >>"$tmp/after"
done
[ -z "$before" ] || echo "before ($before): $(summary "$tmp/before")"
echo "this build ($build): $(summary "$tmp/after")"
