#!/usr/bin/env bash
# Speed of the Windows program under Wine: CPU time over wall time of the running
# show (the saver's own process, and every Wine process of the prefix together:
# wineserver, explorer and the services), key press to process gone; each
# episode's wall length against its schedule, from the test build of the saver
# (saverprobe, which reports its episodes and takes a seed; the product reports
# nothing); and the size of QueueSaver.scr and the DLLs it imports.
#
#   bench/win32-bench.sh [build-dir]      (default build/win32; RUN_SECONDS=30, SEED=4711)
#
# Needs a built win32 tree (cmake --build --preset win32) and Xvfb, xdotool and
# Wine (scripts/setup.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
QS_BUILD="$(realpath "${1:-build/win32}")"
seconds=${RUN_SECONDS:-30}
. tests/win32/lib.sh
for f in "$SCR" "$QS_BUILD/saverprobe.exe" "$QS_BUILD/wininfo.exe" "$QS_BUILD/wineprefixes.ready"; do
  [ -e "$f" ] || fail "$f is missing; build the win32 tree first"
done

tmp="$(mktemp -d)"
trap 'end_job "${saver:-0}"; wineserver -k 2>/dev/null || true; stop_xvfb "$tmp/xvfb"; rm -rf "$tmp"' EXIT
start_xvfb "$tmp/xvfb"
wineserver -k 2>/dev/null || true  # a session left on another display
start_wine_session

# CPU ticks (user + system) of one process, and of every process of this prefix.
ticks_of() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
prefix_ticks() {
  local total=0 pid
  for pid in $(pgrep -u "$(id -u)" .); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      total=$((total + $(ticks_of "$pid")))
    fi
  done
  echo "$total"
}
hz=$(getconf CLK_TCK)
percent() { awk -v t="$1" -v hz="$hz" -v w="$2" 'BEGIN { printf "%.2f", 100 * t / hz / w }'; }

# Runs a saver for the run's length and measures it: $1 is the program and its
# arguments; sets saver_cpu, all_cpu and stop_ms.
measure() {
  wine "$@" >"$tmp/episodes" &
  saver=$!
  helper wininfo QueueSaverForm1 30 >/dev/null || fail "no saver window"
  sleep 3  # past start-up
  local saver0 all0 t0 saver1 all1 t1 wall start
  saver0=$(ticks_of "$saver") all0=$(prefix_ticks) t0=$(date +%s%N)
  sleep "$seconds"
  saver1=$(ticks_of "$saver") all1=$(prefix_ticks) t1=$(date +%s%N)
  wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { print (b - a) / 1e9 }')
  start=$(date +%s%N)
  xdotool key x
  wait_status "$saver" 10
  stop_ms=$(( ($(date +%s%N) - start) / 1000000 ))
  [ "$status" = 0 ] || fail "the saver ended with status $status"
  saver_cpu=$(percent $((saver1 - saver0)) "$wall")
  all_cpu=$(percent $((all1 - all0)) "$wall")
}

echo "show under Wine, ${seconds} s at 1280x800, 96 DPI:"
measure "$SCR" /s
echo "QueueSaver.scr /s:"
echo "  CPU / wall, saver process:       $saver_cpu % of one core"
echo "  CPU / wall, all Wine processes:  $all_cpu % of one core"
echo "  key press to process gone:       $stop_ms ms"
measure "$QS_BUILD/saverprobe.exe" --seed "${SEED:-4711}"
echo "saverprobe --seed ${SEED:-4711} (the same saver, reporting its episodes):"
echo "  CPU / wall, saver process:       $saver_cpu % of one core"
echo "  CPU / wall, all Wine processes:  $all_cpu % of one core"
tr -d '\r' <"$tmp/episodes" | awk '$1 == "episode" { s = $3 / 1e6; w = $5 / 1e6; printf "  episode: scheduled %.3f s, took %.3f s (%+.1f ms)\n", s, w, (w - s) * 1000; n++ }
       END { if (n == 0) print "  (no episode ended within the run)" }'
echo "QueueSaver.scr: $(stat -c %s "$SCR") bytes; $(file -b "$SCR")"
echo "  imports: $(i686-w64-mingw32-objdump -p "$SCR" | sed -n 's/^\s*DLL Name: //p' | paste -sd' ')"
