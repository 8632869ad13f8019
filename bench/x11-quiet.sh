#!/usr/bin/env bash
# How quiet the X saver is: what it writes to its X server, how often it wakes
# for nothing, and its CPU with its server's beside XScreenSaver's deco -root
# with its own. Every row runs at the same time, each X program on an Xvfb of
# its own, for RUN_SECONDS after WARMUP seconds; the window is repeated ROUNDS
# times per size, with fresh processes and servers (and so new seeds). Rows:
#   saver   STARTS starts of queuesaver /s, each seeded from the clock (the
#           show's cost follows its rates: the mean of the starts is the
#           round's figure): CPU of it and of its server (schedstat over wall
#           time), bytes written to the server (/proc/PID/io wchar: XCB writes
#           with writev)
#   deco    /usr/libexec/xscreensaver/deco -root: the same
#   traced  queuesaver /s under strace -e trace=ppoll,writev: its returns from
#           ppoll in the window, and how many of them were followed by the next
#           ppoll with nothing written (a wake-up that presented nothing); its
#           CPU is strace's to pay and not shown
#   before  BEFORE's queuesaver /s, when given: as saver, STARTS of them
# Each figure is min / median / max over the rounds (a round's figure for saver
# and before being the mean of its starts); "saver+X / deco+X" is each round's
# ratio of the two sums. The load average at each round's start is
# printed, since the rows share the machine with whatever else runs.
#
#   bench/x11-quiet.sh [build-dir]     (default build/linux)
#     RUN_SECONDS=60  ROUNDS=3  STARTS=3  WARMUP=5  SIZES="1920x1080 3840x2160"
#     BEFORE=another build dir: its queuesaver /s as a row of its own
#
# Needs Xvfb, strace and XScreenSaver's modules (scripts/setup.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
. tests/lib/x11.sh
build=${1:-build/linux}
seconds=${RUN_SECONDS:-60}
rounds=${ROUNDS:-3}
starts=${STARTS:-3}
warmup=${WARMUP:-5}
sizes=${SIZES:-1920x1080 3840x2160}
before=${BEFORE:-}
deco=/usr/libexec/xscreensaver/deco
for t in "$build/queuesaver" ${before:+"$before/queuesaver"} "$deco"; do
  [ -x "$t" ] || { echo "x11-quiet: $t is missing" >&2; exit 1; }
done
needs strace

tmp=$(mktemp -d)
pids=()
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XSCREENSAVER_WINDOW WAYLAND_DISPLAY

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
written() { awk '/^wchar:/ { print $2 }' /proc/"$1"/io; }

at_exit 'stop_all; rm -rf "$tmp"'
# An Xvfb of the size on a display number of its own; sets server and display.
start_server() {
  start_x_server "$tmp/xvfb.$RANDOM$RANDOM" Xvfb -screen 0 "$1x24" -nolisten tcp -noreset
  server=$X_SERVER_PID
  pids+=("$server")
  display=$DISPLAY
}

# One round at one size: appends "size row round cpu_ns server_ns bytes wall_ns"
# lines to $tmp/samples, and "size traced round wakeups idle" to $tmp/wakes.
round() {
  local size=$1 r=$2 i
  local names=(deco) cmds=("$deco -root") progs=() servers=()
  for i in $(seq "$starts"); do
    names+=(saver)
    cmds+=("$build/queuesaver /s")
    [ -z "$before" ] || { names+=(before); cmds+=("$before/queuesaver /s"); }
  done
  for i in "${!names[@]}"; do
    start_server "$size"
    servers+=("$server")
    # shellcheck disable=SC2086  # the command's words
    DISPLAY=$display ${cmds[$i]} </dev/null >/dev/null 2>>"$tmp/programs.log" &
    progs+=($!)
    pids+=($!)
  done
  start_server "$size"
  # strace -o with a program ignores SIGTERM: its saver is ended instead (first).
  DISPLAY=$display strace -o "$tmp/trace.$size.$r" -ttt -e trace=ppoll,writev "$build/queuesaver" /s \
    </dev/null >/dev/null 2>>"$tmp/programs.log" &
  pids+=($!)
  local tracer=$! traced=""
  for _ in $(seq 100); do
    traced=$(pgrep -P "$tracer" -x queuesaver) && break
    sleep 0.05
  done
  [ -n "$traced" ] || { echo "x11-quiet: no saver under strace" >&2; exit 1; }
  pids+=("$traced")
  sleep "$warmup"
  local c0=() s0=() b0=() t0 t1
  t0=$(date +%s.%N)
  for i in "${!names[@]}"; do
    c0+=("$(cpu_ns "${progs[i]}")")
    s0+=("$(cpu_ns "${servers[i]}")")
    b0+=("$(written "${progs[i]}")")
  done
  sleep "$seconds"
  t1=$(date +%s.%N)
  for i in "${!names[@]}"; do
    kill -0 "${progs[i]}" 2>/dev/null || { echo "x11-quiet: ${cmds[i]} ended early" >&2; cat "$tmp/programs.log" >&2; exit 1; }
    echo "$size ${names[i]} $r $(($(cpu_ns "${progs[i]}") - c0[i])) $(($(cpu_ns "${servers[i]}") - s0[i]))" \
      "$(($(written "${progs[i]}") - b0[i])) $(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1e9 }')" \
      >>"$tmp/samples"
  done
  stop_all
  # The traced saver's returns from ppoll inside the window, each followed by a
  # write before the next ppoll or not.
  awk -v a="$t0" -v b="$t1" -v key="$size traced $r" '
    $1 < a || $1 > b { next }
    /ppoll\(/ { if (waiting) { n++; if (!wrote) idle++ } waiting = 1; wrote = 0; next }
    /writev\(/ { wrote = 1 }
    END { print key, n, idle + 0 }' "$tmp/trace.$size.$r" >>"$tmp/wakes"
}

: >"$tmp/samples"
: >"$tmp/wakes"
for size in $sizes; do
  for r in $(seq "$rounds"); do
    echo "x11-quiet: $size, round $r of $rounds: every row for ${seconds}s (load average $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) CPUs) ..." >&2
    echo "$size round $r: load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs" >>"$tmp/load"
    round "$size" "$r"
  done
done

awk '
  function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  function mid(a, m) { return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 }
  function triple(a, m, f) { sort(a, m); return sprintf(f " / " f " / " f, a[1], mid(a, m), a[m]) }
  # Each row of a round: the mean of its starts.
  FILENAME ~ /samples$/ {
    if (!($1 in seen)) { seen[$1] = 1; order[++nsizes] = $1 }
    k = $1 SUBSEP $2 SUBSEP $3
    if (!(k in n)) rounds[$1, $2] = rounds[$1, $2] + 1
    n[k]++; pc[k] += 100 * $4 / $7; px[k] += 100 * $5 / $7; kb[k] += $6 / ($7 / 1e9) / 1000
    next
  }
  { m = ++wn[$1]; ws[$1, m] = $4; wp[$1, m] = $4 > $5 ? 100 * $5 / ($4 - $5) : 0 }
  END {
    printf "%-10s | %-8s | %-24s | %-24s | %-24s | %s\n", "screen", "row", "its CPU % of a core", "X server CPU %", "sum %", "kB/s written to X"
    for (s = 1; s <= nsizes; s++) {
      size = order[s]
      split("saver deco before", rows, " ")
      for (j = 1; j <= 3; j++) {
        m = 0; delete a; delete b; delete c; delete d
        for (k in n) {
          split(k, p, SUBSEP); if (p[1] != size || p[2] != rows[j]) continue
          m++; a[m] = pc[k] / n[k]; b[m] = px[k] / n[k]; c[m] = a[m] + b[m]; d[m] = kb[k] / n[k]
          sum[size, rows[j], p[3]] = c[m]
        }
        if (m) printf "%-10s | %-8s | %-24s | %-24s | %-24s | %s\n", size, rows[j], triple(a, m, "%.3f"), triple(b, m, "%.3f"), triple(c, m, "%.3f"), triple(d, m, "%.1f")
      }
      m = 0; delete r
      for (k in sum) { split(k, p, SUBSEP); if (p[1] == size && p[2] == "saver" && ((size, "deco", p[3]) in sum)) r[++m] = sum[k] / sum[size, "deco", p[3]] }
      if (m) printf "%-10s | saver+X / deco+X, each round: %s\n", size, triple(r, m, "%.2f")
      m = wn[size]; delete a; delete b
      for (i = 1; i <= m; i++) { a[i] = wp[size, i]; b[i] = ws[size, i] }
      if (m) printf "%-10s | traced: wake-ups that presented nothing, %% of those that did: %s (returns from ppoll a round: %s)\n", size, triple(a, m, "%.2f"), triple(b, m, "%.0f")
    }
  }' "$tmp/samples" "$tmp/wakes"
echo
cat "$tmp/load"
if [ -s "$tmp/programs.log" ]; then
  echo "The programs said:"
  sort "$tmp/programs.log" | uniq -c
fi
