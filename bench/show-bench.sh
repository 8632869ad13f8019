#!/usr/bin/env bash
# CPU cost of the running show under Xvfb at 1920x1080 and 3840x2160, as ratios
# to two floors measured in the same window: every row runs at the same time,
# each X program on an Xvfb of its own, for RUN_SECONDS; CPU time is read from
# /proc/PID/task/*/schedstat (nanoseconds on the CPU, every thread) at the
# window's start and end. The window is repeated for ROUNDS rounds, each with
# fresh processes, fresh servers and new seeds, and each row's figures are
# given as min / median / max over all its runs of its ratio to
#   - bare: bench/bare_sleep, a C loop that only sleeps to the show's absolute
#     80 Hz schedule (no display, nothing drawn), and to
#   - floor: bench/request_floor 56 31, which waits in ppoll on its X connection
#     as the saver does and sends one 56 x 31 put (an animation step's present)
#     a step: what any X program pays to show something at every step,
# both of the same round and size. Then, unless EXTRAS=0: start to first frame
# and peak resident memory of queuesaver /s at each size, and key press to
# process gone at 1920x1080, idle and with 16 CPU burners.
#
#   bench/show-bench.sh [build-dir]     (default build/linux)
#     RUN_SECONDS=60  the window           ROUNDS=3  rounds per size
#     STARTS=3        queuesaver /s starts per round (its seed comes from the clock)
#     SEED=1          x11_show's seed in the first round (then SEED+1, ...)
#     SIZES="1920x1080 3840x2160"        BEFORE=another build dir: its queuesaver
#     /s beside this one's, STARTS a round   TRIALS=10 key trials   EXTRAS=1
#
# Rows: bare_sleep; request_floor - (the ppoll wait alone) and 56 31 (the floor);
# queuesaver /s as installed (STARTS of it, each on its own server); x11_show,
# the same backend with the seed SEED+round, so that row is the same shows on
# every run of the bench; queuesaver -root in module mode, drawing on the root
# window; and BEFORE's queuesaver /s when given. "X" is the row's X server's CPU
# over the same window. The first WARMUP seconds (default 5) after the starts
# are left out. Needs Xvfb and xdotool (scripts/setup.sh --tests) and a build
# with the targets queuesaver, show_probe, x11_show, bare_sleep and request_floor.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/linux}
seconds=${RUN_SECONDS:-60}
rounds=${ROUNDS:-3}
starts=${STARTS:-3}
seed=${SEED:-1}
sizes=${SIZES:-1920x1080 3840x2160}
warmup=${WARMUP:-5}
trials=${TRIALS:-10}
extras=${EXTRAS:-1}
before=${BEFORE:-}
[ -z "$before" ] || [ -x "$before/queuesaver" ] || { echo "show-bench: $before/queuesaver is missing" >&2; exit 1; }
for t in queuesaver show_probe x11_show bare_sleep request_floor; do
  [ -x "$build/$t" ] || { echo "show-bench: $build/$t is missing; build it first" >&2; exit 1; }
done

tmp=$(mktemp -d)
pids=()     # every process this script started and has not reaped
burners=()
# Ends them, the programs before the servers they draw on.
stop_all() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  pids=()
}
stop_burners() {
  local b
  for b in "${burners[@]}"; do kill "$b" 2>/dev/null || true; wait "$b" 2>/dev/null || true; done
  burners=()
}
trap 'stop_burners; stop_all; rm -rf "$tmp"' EXIT
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XSCREENSAVER_WINDOW

# Nanoseconds on the CPU of every thread of a process so far.
cpu_ns() {
  cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'
}

# Starts an Xvfb of a size on a display number of its own; sets server and display.
start_server() {
  local fd="$tmp/displayfd.$RANDOM$RANDOM" i
  : >"$fd"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$fd" </dev/null >/dev/null 2>"$fd.log" &
  server=$!
  pids+=("$server")
  for i in $(seq 200); do
    [ -s "$fd" ] && break
    sleep 0.05
  done
  [ -s "$fd" ] || { echo "show-bench: Xvfb did not start" >&2; cat "$fd.log" >&2; exit 1; }
  display=":$(head -n1 "$fd")"
}

# One round at one size: every row at once. Appends "size row round cpu_ns
# server_ns wall_ns" lines to $tmp/samples.
round() {
  local size=$1 r=$2 i
  local names=() cmds=() xs=() progs=() servers=()
  names+=(bare); cmds+=("$build/bare_sleep"); xs+=(0)
  names+=(wait); cmds+=("$build/request_floor -"); xs+=(1)
  names+=(floor); cmds+=("$build/request_floor 56 31"); xs+=(1)
  for i in $(seq "$starts"); do names+=(queuesaver); cmds+=("$build/queuesaver /s"); xs+=(1); done
  names+=(x11_show); cmds+=("$build/x11_show --seed $((seed + r - 1)) /s"); xs+=(1)
  names+=(module); cmds+=("$build/queuesaver -root"); xs+=(1)
  if [ -n "$before" ]; then
    for i in $(seq "$starts"); do names+=(before); cmds+=("$before/queuesaver /s"); xs+=(1); done
  fi
  for i in "${!names[@]}"; do
    if [ "${xs[$i]}" = 1 ]; then
      start_server "$size"
      servers+=("$server")
      displays[$i]=$display
    else
      servers+=(0)
      displays[$i]=""
    fi
  done
  for i in "${!names[@]}"; do
    # shellcheck disable=SC2086  # the command's words
    # x11_show reports its episodes on stderr; the others say nothing unless wrong.
    DISPLAY=${displays[$i]} ${cmds[$i]} </dev/null >/dev/null 2>>"$tmp/$([ "${names[$i]}" = x11_show ] && echo episodes || echo programs).log" &
    progs+=($!)
    pids+=($!)
  done
  sleep "$warmup"
  local c0=() s0=() c1=() s1=() t0 t1
  t0=$(date +%s%N)
  for i in "${!names[@]}"; do
    c0+=("$(cpu_ns "${progs[$i]}")")
    s0+=("$([ "${servers[$i]}" = 0 ] && echo 0 || cpu_ns "${servers[$i]}")")
  done
  sleep "$seconds"
  t1=$(date +%s%N)
  for i in "${!names[@]}"; do
    kill -0 "${progs[$i]}" 2>/dev/null || { echo "show-bench: ${cmds[$i]} ended early" >&2; cat "$tmp/programs.log" >&2; exit 1; }
    c1+=("$(cpu_ns "${progs[$i]}")")
    s1+=("$([ "${servers[$i]}" = 0 ] && echo 0 || cpu_ns "${servers[$i]}")")
  done
  for i in "${!names[@]}"; do
    echo "$size ${names[$i]} $r $((c1[i] - c0[i])) $((s1[i] - s0[i])) $((t1 - t0))" >>"$tmp/samples"
  done
  stop_all
}

: >"$tmp/samples"
for size in $sizes; do
  for r in $(seq "$rounds"); do
    echo "show-bench: $size, round $r of $rounds: every row for ${seconds}s ..." >&2
    round "$size" "$r"
  done
done

# Each row's ratios to the two floors of its own round and size.
summary() {
  awk -v rows="bare wait floor queuesaver x11_show module before" '
    { key = $1 SUBSEP $3; n = ++count[$1, $2]; cpu[$1, $2, n] = $4; srv[$1, $2, n] = $5; wall[$1, $2, n] = $6; rnd[$1, $2, n] = $3
      if ($2 == "bare") bare[key] = $4; if ($2 == "floor") floor[key] = $4
      if (!(($1) in seen)) { seen[$1] = 1; order[++nsizes] = $1 } }
    function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    function mid(a, m) { return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 }
    function triple(a, m, f) { sort(a, m); return sprintf(f " / " f " / " f, a[1], mid(a, m), a[m]) }
    END {
      label["bare"] = "bare_sleep (floor: bare)"; label["wait"] = "request_floor -: the wait alone"
      label["floor"] = "request_floor 56 31 (floor: put)"; label["queuesaver"] = "queuesaver /s"
      label["x11_show"] = "x11_show /s, seeded"; label["module"] = "queuesaver -root (module)"
      label["before"] = "before: queuesaver /s"
      printf "%-10s | %-33s | %3s | %-22s | %-22s | %-22s | %s\n", "screen", "program", "n", "CPU % of a core", "x bare", "x floor", "X server CPU %"
      printf "%s\n", "-----------+-----------------------------------+-----+------------------------+------------------------+------------------------+---------------------"
      split(rows, names, " ")
      for (s = 1; s <= nsizes; s++) for (k = 1; k in names; k++) {
        size = order[s]; name = names[k]; m = count[size, name]; if (!m) continue
        delete pc; delete rb; delete rf; delete px
        for (i = 1; i <= m; i++) {
          key = size SUBSEP rnd[size, name, i]
          pc[i] = 100 * cpu[size, name, i] / wall[size, name, i]; px[i] = 100 * srv[size, name, i] / wall[size, name, i]
          rb[i] = cpu[size, name, i] / bare[key]; rf[i] = cpu[size, name, i] / floor[key]
        }
        printf "%-10s | %-33s | %3d | %-22s | %-22s | %-22s | %s\n", size, label[name], m, triple(pc, m, "%.3f"),
          triple(rb, m, "%.2f"), triple(rf, m, "%.2f"), (name == "bare" ? "-" : triple(px, m, "%.3f"))
      }
    }' "$tmp/samples"
}

if [ "$extras" = 1 ]; then
  value() { sed -n "s/^$1=//p" "$2"; }
  for size in $sizes; do
    echo "show-bench: $size, first frame and peak memory of queuesaver /s ..." >&2
    start_server "$size"
    DISPLAY=$display "$build/show_probe" "$server" "$seconds" /dev/null -- "$build/queuesaver" /s >"$tmp/probe" 2>"$tmp/probe.err" ||
      { cat "$tmp/probe.err" >&2; exit 1; }
    extra+=("$size: queuesaver /s first frame $(value first_frame_ms "$tmp/probe") ms from exec, peak RSS $(awk -v k="$(value vmhwm_kb "$tmp/probe")" 'BEGIN {printf "%.1f", k / 1024}') MiB after ${seconds}s")
    stop_all
  done
  # Key press to process gone, again and again, with 16 CPU burners beside it.
  start_server 1920x1080
  key_trials() {
    local i out=()
    for i in $(seq 1 "$trials"); do
      DISPLAY=$display "$build/show_probe" "$server" 0.3 /dev/null -- "$build/queuesaver" /s >"$tmp/probe" 2>"$tmp/probe.err" ||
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
  stop_all
  extra+=("1920x1080: key press to process gone, from starting xdotool: $idle_keys; with 16 CPU burners on $(nproc) CPUs: $busy_keys")
fi

echo
summary
echo
echo "Each row: min / median / max over its runs (n): $rounds rounds of ${seconds}s per size, every row at once, each X"
echo "program on its own Xvfb; x bare and x floor are its CPU over bare_sleep's and request_floor 56 31's of the same round."
[ "$extras" != 1 ] || printf '%s\n' "${extra[@]}"
awk -F'[ =]' '/^episode / { e = ($5 / $3 - 1) * 100; if (e < 0) e = -e; n++; sum += e; if (e > max) max = e }
  END { if (n) printf "x11_show episodes against their schedule: %d, |wall / scheduled - 1| mean %.3f %%, worst %.3f %%\n", n, sum / n, max }' \
  "$tmp/episodes.log" 2>/dev/null || true
if [ -s "$tmp/programs.log" ]; then
  echo "The programs said:"
  sort "$tmp/programs.log" | uniq -c
fi
