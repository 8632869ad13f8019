#!/usr/bin/env bash
# queuesim's speed-up over threads: 10^6 of the saver's episodes (rates drawn from seed 3)
# on 1, 2, 4, 8 and all cores, the median wall time of three runs each, and the check
# that every run gave the same figures.
#
#   bench/queuesim-threads.sh [build/linux/queuesim] [episodes]
set -euo pipefail
QS=${1:-build/linux/queuesim}
EPISODES=${2:-1e6}
cores=$(nproc)
figures=""
for threads in 1 2 4 8 "$cores"; do
  times=()
  for _ in 1 2 3; do
    out=$("$QS" --episodes "$EPISODES" --seed 3 --threads "$threads" --json --quiet)
    times+=("$(sed 's/.*"wall_seconds": \([0-9.e-]*\).*/\1/' <<<"$out")")
    same=$(sed -e 's/"threads": [0-9]*, //' -e 's/, "wall_seconds.*//' <<<"$out")
    if [ -z "$figures" ]; then figures=$same; elif [ "$same" != "$figures" ]; then
      echo "different figures on $threads thread(s)" >&2
      exit 1
    fi
  done
  median=$(printf '%s\n' "${times[@]}" | sort -g | sed -n 2p)
  [ "$threads" = 1 ] && one=$median
  printf '%3s thread(s): %7.3f s (runs: %s), speed-up %.2f\n' "$threads" "$median" "${times[*]}" \
    "$(awk -v a="$one" -v b="$median" 'BEGIN { print a / b }')"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
