#!/usr/bin/env bash
# queuesim's event loop beside the plain C next-event loop of the same queue
# (bench/queue_loop.c), side by side on one core: for each case, ROUNDS rounds of the C
# loop and queuesim in turn (--threads 1), each giving its own events per second (the
# loop alone, without start-up or queuesim's exact figures); the medians, and the ratio
# queuesim / C of each round (min / median / max).
#
#   bench/queuesim-vs-c.sh [build/linux] [rounds] [events]
#   CORE=n picks the core (default: the last this shell may use).
set -euo pipefail
BUILD=${1:-build/linux}
ROUNDS=${2:-5}
EVENTS=${3:-5e7}
QS=$BUILD/queuesim
LOOP=$BUILD/queue_loop
for program in "$QS" "$LOOP"; do
  [ -x "$program" ] || { echo "queuesim-vs-c: $program is not built" >&2; exit 2; }
done
CORE=${CORE:-$(taskset -cp $$ | sed 's/.*[:,-]//' | tr -d ' ')}
# Episodes enough for about EVENTS events, from the events of one episode of each case.
episodes() { awk -v e="$EVENTS" -v per="$1" 'BEGIN { printf "%.0f", e / per }'; }

# name | C loop's mode, lambda, rates, room | queuesim's options
cases=(
  "saver's queue, long run (lambda 4, mu 3, 5)|path 4 3,5 17|--lambda 4 --mu1 3 --mu2 5 --horizon 1e300"
  "saver's queue, episodes (lambda 4, mu 3, 5)|episodes 4 3,5 17 112|--lambda 4 --mu1 3 --mu2 5"
  "overloaded, long run (lambda 9, mu 0.5, 0.5)|path 9 0.5,0.5 17|--lambda 9 --mu1 0.5 --mu2 0.5 --horizon 1e300"
  "overloaded, episodes (lambda 9, mu 0.5, 0.5)|episodes 9 0.5,0.5 17 46|--lambda 9 --mu1 0.5 --mu2 0.5"
  "M/M/3/10, long run (lambda 2.5, mu 1)|path 2.5 1,1,1 10|--lambda 2.5 --mu 1,1,1 --capacity 10 --horizon 1e300"
  "M/M/3/10, episodes (lambda 2.5, mu 1)|episodes 2.5 1,1,1 10 66|--lambda 2.5 --mu 1,1,1 --capacity 10"
)

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "core $CORE, $ROUNDS rounds, about $EVENTS events a run; load average $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${cases[@]}"; do
  IFS='|' read -r name loop options <<<"$entry"
  read -r mode lambda rates room per <<<"$loop"
  if [ "$mode" = path ]; then
    amount=$EVENTS
    # shellcheck disable=SC2206
    qs_args=($options --max-events "$EVENTS")
  else
    amount=$(episodes "$per")
    # shellcheck disable=SC2206
    qs_args=($options --episodes "$amount" --threads 1)
  fi
  c_rates=() q_rates=() ratios=()
  for _ in $(seq "$ROUNDS"); do
    c=$(taskset -c "$CORE" "$LOOP" "$mode" "$lambda" "$rates" "$room" "$amount" 1 | sed 's/.*events\/s \([^ ]*\).*/\1/')
    q=$(taskset -c "$CORE" "$QS" "${qs_args[@]}" --seed 1 --json --quiet |
      sed 's/.*"events_per_second": \([0-9.e+-]*\).*/\1/')
    c_rates+=("$c") q_rates+=("$q")
    ratios+=("$(awk -v a="$q" -v b="$c" 'BEGIN { printf "%.3f", a / b }')")
  done
  cm=$(printf '%s\n' "${c_rates[@]}" | median)
  qm=$(printf '%s\n' "${q_rates[@]}" | median)
  rs=$(printf '%s\n' "${ratios[@]}" | sort -g | tr '\n' ' ')
  printf '%s\n  C loop %.3g events/s, queuesim %.3g events/s (medians); queuesim / C by round: %s(median %s)\n' \
    "$name" "$cm" "$qm" "$rs" "$(printf '%s\n' "${ratios[@]}" | median)"
done
echo "load average $(cut -d' ' -f1-3 /proc/loadavg)"
