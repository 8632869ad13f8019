#!/usr/bin/env bash
# A short run of bench/hosts-bench.sh (one round of one second at 640x480): it
# runs, prints a table row for every row it starts, each with figures, and its
# counts are sane where they are known in advance: the X floor writes one
# 56 x 31 put (6,968 bytes) a step, the Wayland floor commits one buffer a step,
# 80 steps a second.
#
#   bench/hosts-smoke.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
out=$(RUN_SECONDS=1 ROUNDS=1 STARTS=1 WARMUP=1 SIZES=640x480 bench/hosts-bench.sh "$build" 2>&1) ||
  { echo "$out"; echo "FAIL: hosts-bench.sh failed" >&2; exit 1; }
echo "$out"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# The row of program $2 on host $1, split at its bars.
row() { awk -F' *[|] *' -v host="$1" -v program="$2" '$3 == host && $4 == program' <<<"$out"; }
for r in "X|queuesaver /s" "X|floor: request_floor 56 31" "X|deco -root" "X|greynetic -root" "X|starfish -root" \
  "-|bare_sleep (no server)" "Wayland|queuesaver /s" "Wayland|floor: wl_floor 56 31" "Wayland|sway alone"; do
  line=$(row "${r%%|*}" "${r#*|}")
  if [ -z "$line" ] || [ "$(wc -l <<<"$line")" != 1 ]; then fail "no single table row for ${r#*|} on ${r%%|*}"; fi
  # CPU, server CPU or both hold a figure.
  awk -F' *[|] *' '{ exit !($6 ~ /^[0-9.]+ \// || $7 ~ /^[0-9.]+ \//) }' <<<"$line" || fail "no figures in: $line"
done
# The median of a row's sent/s cell.
sent() { row "$1" "$2" | awk -F' *[|] *' '{ split($12, v, " / "); print v[2] }'; }
x=$(sent X "floor: request_floor 56 31")
awk -v v="$x" 'BEGIN { exit !(v >= 400 && v <= 700) }' || fail "the X floor wrote $x kB/s, not about 557"
w=$(sent Wayland "floor: wl_floor 56 31")
awk -v v="$w" 'BEGIN { exit !(v >= 40 && v <= 120) }' || fail "the Wayland floor committed $w buffers/s, not about 80"
echo "ok every row ran and printed figures; the X floor wrote $x kB/s, the Wayland floor committed $w buffers/s"
