#!/usr/bin/env bash
# Peak memory of the Wayland saver at output sizes and scales, beside the X
# saver at the same sizes: queuesaver /s on a headless sway (pixman renderer)
# with one output of each size at scales 1 and 2, and on Xvfb with Xft.dpi 96
# and 192; each run RUN_SECONDS long (several episodes), its peak resident set
# (VmHWM) and what it was made of at the end (anonymous, files, shared memory).
# A last row runs the Wayland saver at scale 30, where the scene runs off the
# output's edges.
#
#   bench/wayland-memory.sh [build-dir]     (default build/linux; RUN_SECONDS=6)
#
# Run as root, sway and the Wayland saver run as user 65534 (sway refuses root),
# as in the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/linux}")
seconds=${RUN_SECONDS:-6}
[ -x "$build/queuesaver" ] || { echo "wayland-memory: $build/queuesaver is missing; build it first" >&2; exit 1; }
source tests/wayland/lib.sh
install_bin "$build/queuesaver"

# Runs a program for the span; prints "peak anon file shmem" in KiB.
peak() {
  local pid
  "$@" >/dev/null 2>"$E2E_TMP/run.err" &
  pid=$!
  sleep "$seconds"
  kill -0 "$pid" 2>/dev/null || { echo "wayland-memory: $* ended: $(cat "$E2E_TMP/run.err")" >&2; exit 1; }
  awk '/^VmHWM/ {p=$2} /^RssAnon/ {a=$2} /^RssFile/ {f=$2} /^RssShmem/ {s=$2} END {print p, a, f, s}' "/proc/$pid/status"
  kill -TERM "$pid"
  wait "$pid" 2>/dev/null || true
}

rows=()
row() {
  local name=$1 p a f s
  shift
  echo "wayland-memory: $name ..." >&2
  read -r p a f s < <(peak "$@")
  rows+=("$(printf '%-34s | %6.1f MiB | %6.1f | %6.1f | %6.1f' "$name" "$(echo "$p/1024" | bc -l)" \
    "$(echo "$a/1024" | bc -l)" "$(echo "$f/1024" | bc -l)" "$(echo "$s/1024" | bc -l)")")
}

start_sway <<CFG
output HEADLESS-1 resolution 1920x1080 position 0 0
CFG
for case in 1920x1080:1 1920x1080:2 3840x2160:1 3840x2160:2 1920x1080:30; do
  size=${case%:*} scale=${case#*:}
  sway_msg output HEADLESS-1 resolution "$size" scale "$scale"
  row "Wayland $size, scale $scale" "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$BIN/queuesaver" /s
done
stop_sway

for size in 1920x1080 3840x2160; do
  for dpi in 96 192; do
    start_xvfb "$size"
    echo "Xft.dpi: $dpi" | xrdb -merge
    row "X $size, Xft.dpi $dpi" "$build/queuesaver" /s
    stop_xvfb
  done
done

echo
printf '%-34s | %10s | %6s | %6s | %6s\n' "queuesaver /s" "peak RSS" "anon" "files" "shmem"
printf '%s\n' "-----------------------------------+------------+--------+--------+-------"
printf '%s\n' "${rows[@]}"
echo
echo "Peak: VmHWM after ${seconds}s; anon, files, shmem: RssAnon, RssFile, RssShmem then, in MiB."
