#!/usr/bin/env bash
# Speed of the Windows program under Wine, beside its floors: QueueSaver.scr /s
# and the floors of bench/bare_timer.c (built here with the same MinGW-w64
# toolchain and flags as the saver) run at the same time under the same Wine
# session on one Xvfb, for RUN_SECONDS, ROUNDS times with fresh processes (the
# saver's seed comes from the clock). The floors:
#   - bare: a program that only waits on a high-resolution waitable timer to
#     the show's 80 Hz schedule (no window, no USER32 or GDI32);
#   - window: the same with a window, waiting for the timer and its message
#     queue together, as the saver waits;
#   - put: that, and one 56 x 31 BitBlt into its window a step (an animation
#     step's present): what any Windows program pays under Wine to show
#     something at every step.
# CPU time is read from /proc/PID/task/*/schedstat (nanoseconds, every thread)
# of each program's own process at the window's start and end; the saver's
# figure is given as min / median / max of its ratio to each floor of the same
# round. The Wine server and the session's other processes serve them all and
# are given apart. Then: key press to process gone; each episode's wall length
# against its schedule from the test build of the saver (saverprobe, which
# reports its episodes and takes a seed; the product reports nothing); and the
# size of QueueSaver.scr and the DLLs it imports.
#
#   bench/win32-bench.sh [build-dir]   (default build/win32; RUN_SECONDS=60,
#                                       ROUNDS=3, SEED=4711, EXTRAS=1)
#     BEFORE=dir with another QueueSaver.scr: its rounds alternate with this
#     one's (one saver at a time: a second instance ends at once), each beside
#     the floors of its own round.
#
# Needs a built win32 tree (cmake --build --preset win32) and Xvfb, xdotool and
# Wine (scripts/setup.sh --tests).
set -euo pipefail
cd "$(dirname "$0")/.."
QS_BUILD="$(realpath "${1:-build/win32}")"
seconds=${RUN_SECONDS:-60}
rounds=${ROUNDS:-3}
extras=${EXTRAS:-1}
before=${BEFORE:+$(realpath "$BEFORE")}
. tests/win32/lib.sh
for f in "$SCR" "$QS_BUILD/saverprobe.exe" "$QS_BUILD/wininfo.exe" "$QS_BUILD/wineprefixes.ready"; do
  [ -e "$f" ] || fail "$f is missing; build the win32 tree first"
done
[ -z "$before" ] || [ -e "$before/QueueSaver.scr" ] || fail "$before/QueueSaver.scr is missing"

tmp="$(mktemp -d)"
at_exit "rm -rf '$tmp'"
# The floors, from the same compiler, flags and runtime as the saver.
cc=(i686-w64-mingw32-gcc-posix -O2 -msse2 -mfpmath=sse -static)
"${cc[@]}" -o "$tmp/bare_timer.exe" bench/bare_timer.c -lwinmm
"${cc[@]}" -DBARE_WINDOW -o "$tmp/bare_window.exe" bench/bare_timer.c -lwinmm -lgdi32 -luser32
start_xvfb 1280x800
wineserver -k 2>/dev/null || true  # a session left on another display
start_session

# Nanoseconds on the CPU of every thread of a process so far.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
# The same for every process of this prefix but the given ones.
others_ns() {
  local total=0 pid skip
  for pid in $(pgrep -u "$(id -u)" .); do
    for skip in "$@"; do [ "$pid" = "$skip" ] && continue 2; done
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      total=$((total + $(cpu_ns "$pid")))
    fi
  done
  echo "$total"
}
# This prefix's Wine server.
server_pid() {
  local pid
  for pid in $(pgrep -u "$(id -u)" wineserver || true); do
    if { tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      echo "$pid"
      return
    fi
  done
  fail "no Wine server for $WINEPREFIX"
}

# One round: the floors and a saver ($2) side by side. Appends "label saver_ns
# bare_ns window_ns put_ns wineserver_ns others_ns wall_ns" to $tmp/samples.
round() {
  local label=$1 scr=$2
  wine "$tmp/bare_timer.exe" </dev/null >/dev/null 2>&1 &
  bare=$!
  wine "$tmp/bare_window.exe" window </dev/null >/dev/null 2>&1 &
  window=$!
  wine "$tmp/bare_window.exe" put </dev/null >/dev/null 2>&1 &
  put=$!
  sleep 1
  wine "$scr" /s </dev/null >/dev/null 2>&1 &
  saver=$!
  helper wininfo QueueSaverForm1 30 >/dev/null || fail "no saver window"
  sleep 3  # past start-up
  local ws p pids t0 t1 c0=() c1=()
  ws=$(server_pid)
  pids=("$saver" "$bare" "$window" "$put" "$ws")
  for p in "${pids[@]}"; do c0+=("$(cpu_ns "$p")"); done
  c0+=("$(others_ns "${pids[@]}")")
  t0=$(date +%s%N)
  sleep "$seconds"
  for p in "${pids[@]}"; do c1+=("$(cpu_ns "$p")"); done
  c1+=("$(others_ns "${pids[@]}")")
  t1=$(date +%s%N)
  for p in "$saver" "$bare" "$window" "$put"; do kill -0 "$p" 2>/dev/null || fail "a program of the round ended early"; done
  echo "$label $((c1[0] - c0[0])) $((c1[1] - c0[1])) $((c1[2] - c0[2])) $((c1[3] - c0[3])) $((c1[4] - c0[4])) $((c1[5] - c0[5])) $((t1 - t0))" >>"$tmp/samples"
  local start
  start=$(date +%s%N)
  xdotool key x
  wait_exit "$saver" 10
  echo "$label $(( ($(date +%s%N) - start) / 1000000 ))" >>"$tmp/stops"
  [ "$EXIT_STATUS" = 0 ] || fail "the saver ended with status $EXIT_STATUS"
  end_job "$bare"
  end_job "$window"
  end_job "$put"
}

: >"$tmp/samples"
: >"$tmp/stops"
for r in $(seq "$rounds"); do
  echo "win32-bench: round $r of $rounds: QueueSaver.scr /s beside the floors for ${seconds}s ..." >&2
  round this "$SCR"
  if [ -n "$before" ]; then
    echo "win32-bench: round $r of $rounds: before's QueueSaver.scr /s beside the floors for ${seconds}s ..." >&2
    round before "$before/QueueSaver.scr"
  fi
done

echo "show under Wine at 1280x800, 96 DPI: $rounds rounds of ${seconds}s, each with the saver and the floors side by side"
echo "(min / median / max over the rounds; CPU in % of one core)"
for label in this before; do
  grep -q "^$label " "$tmp/samples" || continue
  awk -v label="$label" -v name="$([ "$label" = this ] && echo "$SCR" || echo "$before/QueueSaver.scr")" '
    function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    function triple(a, m, f) { sort(a, m); return sprintf(f " / " f " / " f, a[1], (m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2), a[m]) }
    $1 == label { n++; w = $8
      s[n] = 100 * $2 / w; b[n] = 100 * $3 / w; v[n] = 100 * $4 / w; p[n] = 100 * $5 / w; ws[n] = 100 * $6 / w; o[n] = 100 * $7 / w
      rb[n] = $2 / $3; rv[n] = $2 / $4; rp[n] = $2 / $5; vb[n] = $4 / $3; pb[n] = $5 / $3 }
    END {
      print name " /s:"
      print "  saver process ÷ bare:                 " triple(rb, n, "%.2f")
      print "  saver process ÷ window:               " triple(rv, n, "%.2f")
      print "  saver process ÷ put:                  " triple(rp, n, "%.2f")
      print "  saver process, CPU / wall:            " triple(s, n, "%.3f") " %"
      print "  bare, CPU / wall:                     " triple(b, n, "%.3f") " %"
      print "  window, CPU / wall (÷ bare):          " triple(v, n, "%.3f") " %  (" triple(vb, n, "%.2f") ")"
      print "  put, CPU / wall (÷ bare):             " triple(p, n, "%.3f") " %  (" triple(pb, n, "%.2f") ")"
      print "  wineserver (serves them all):         " triple(ws, n, "%.3f") " %"
      print "  the session'"'"'s other Wine processes:  " triple(o, n, "%.3f") " %"
    }' "$tmp/samples"
  echo "  key press to process gone:            $(awk -v l="$label" '$1 == l { printf "%s%s", sep, $2; sep = ", " }' "$tmp/stops") ms"
done
[ "$extras" = 1 ] || exit 0

wine "$QS_BUILD/saverprobe.exe" --seed "${SEED:-4711}" </dev/null >"$tmp/episodes" 2>/dev/null &
saver=$!
helper wininfo QueueSaverForm1 30 >/dev/null || fail "no saver window"
sleep "$seconds"
xdotool key x
expect_exit0 "$saver" 10 "saverprobe did not end with status 0"
echo "saverprobe --seed ${SEED:-4711} (the same saver, reporting its episodes), ${seconds} s:"
tr -d '\r' <"$tmp/episodes" | awk '$1 == "episode" { s = $3 / 1e6; w = $5 / 1e6; printf "  episode: scheduled %.3f s, took %.3f s (%+.1f ms)\n", s, w, (w - s) * 1000; n++ }
       END { if (n == 0) print "  (no episode ended within the run)" }'
echo "QueueSaver.scr: $(stat -c %s "$SCR") bytes; $(file -b "$SCR")"
echo "  imports: $(i686-w64-mingw32-objdump -p "$SCR" | sed -n 's/^\s*DLL Name: //p' | paste -sd' ')"
