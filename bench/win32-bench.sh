#!/usr/bin/env bash
# Speed of the Windows program under Wine, beside its floor: QueueSaver.scr /s
# and bench/bare_timer.c (built here with the same MinGW-w64 toolchain: a program
# that only waits on a high-resolution waitable timer to the show's 80 Hz
# schedule, no window) run at the same time under the same Wine session on one
# Xvfb, for RUN_SECONDS, ROUNDS times with fresh processes (the saver's seed
# comes from the clock). CPU time is read from /proc/PID/task/*/schedstat
# (nanoseconds, every thread) of each program's own process, at the window's
# start and end; the saver's figure is given as min / median / max of its ratio
# to the bare program's of the same round. The Wine server and the session's
# other processes serve both and are given apart. Then: key press to process
# gone; each episode's wall length against its schedule from the test build of
# the saver (saverprobe, which reports its episodes and takes a seed; the
# product reports nothing); and the size of QueueSaver.scr and the DLLs it
# imports.
#
#   bench/win32-bench.sh [build-dir]   (default build/win32; RUN_SECONDS=60,
#                                       ROUNDS=3, SEED=4711, EXTRAS=1)
#     BEFORE=dir with another QueueSaver.scr: its rounds alternate with this
#     one's (one saver at a time: a second instance ends at once), each beside
#     the bare program of its own round.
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
trap 'end_job "${saver:-0}"; end_job "${bare:-0}"; wineserver -k 2>/dev/null || true; stop_xvfb "$tmp/xvfb"; rm -rf "$tmp"' EXIT
# The floor, from the same compiler, flags and runtime as the saver.
i686-w64-mingw32-gcc-posix -O2 -msse2 -mfpmath=sse -static -o "$tmp/bare_timer.exe" bench/bare_timer.c -lwinmm
start_xvfb "$tmp/xvfb"
wineserver -k 2>/dev/null || true  # a session left on another display
start_wine_session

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

# One round: the bare program and a saver ($1) side by side. Appends "label
# saver_ns bare_ns wineserver_ns others_ns wall_ns" to $tmp/samples.
round() {
  local label=$1 scr=$2
  wine "$tmp/bare_timer.exe" </dev/null >/dev/null 2>&1 &
  bare=$!
  wine "$scr" /s </dev/null >/dev/null 2>&1 &
  saver=$!
  helper wininfo QueueSaverForm1 30 >/dev/null || fail "no saver window"
  sleep 3  # past start-up
  local ws s0 b0 w0 o0 t0 s1 b1 w1 o1 t1
  ws=$(server_pid)
  s0=$(cpu_ns "$saver") b0=$(cpu_ns "$bare") w0=$(cpu_ns "$ws") o0=$(others_ns "$saver" "$bare" "$ws") t0=$(date +%s%N)
  sleep "$seconds"
  s1=$(cpu_ns "$saver") b1=$(cpu_ns "$bare") w1=$(cpu_ns "$ws") o1=$(others_ns "$saver" "$bare" "$ws") t1=$(date +%s%N)
  kill -0 "$saver" 2>/dev/null || fail "the saver ended early"
  kill -0 "$bare" 2>/dev/null || fail "bare_timer ended early"
  echo "$label $((s1 - s0)) $((b1 - b0)) $((w1 - w0)) $((o1 - o0)) $((t1 - t0))" >>"$tmp/samples"
  local start
  start=$(date +%s%N)
  xdotool key x
  wait_status "$saver" 10
  echo "$label $(( ($(date +%s%N) - start) / 1000000 ))" >>"$tmp/stops"
  [ "$status" = 0 ] || fail "the saver ended with status $status"
  end_job "$bare"
}

: >"$tmp/samples"
: >"$tmp/stops"
for r in $(seq "$rounds"); do
  echo "win32-bench: round $r of $rounds: QueueSaver.scr /s beside bare_timer for ${seconds}s ..." >&2
  round this "$SCR"
  if [ -n "$before" ]; then
    echo "win32-bench: round $r of $rounds: before's QueueSaver.scr /s beside bare_timer for ${seconds}s ..." >&2
    round before "$before/QueueSaver.scr"
  fi
done

echo "show under Wine at 1280x800, 96 DPI: $rounds rounds of ${seconds}s, each with the saver and bare_timer side by side"
echo "(min / median / max over the rounds; CPU in % of one core)"
for label in this before; do
  grep -q "^$label " "$tmp/samples" || continue
  awk -v label="$label" -v name="$([ "$label" = this ] && echo "$SCR" || echo "$before/QueueSaver.scr")" '
    function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
    function triple(a, m, f) { sort(a, m); return sprintf(f " / " f " / " f, a[1], (m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2), a[m]) }
    $1 == label { n++; s[n] = 100 * $2 / $6; b[n] = 100 * $3 / $6; r[n] = $2 / $3; w[n] = 100 * $4 / $6; o[n] = 100 * $5 / $6 }
    END {
      print name " /s:"
      print "  saver process ÷ bare_timer:          " triple(r, n, "%.2f")
      print "  saver process, CPU / wall:           " triple(s, n, "%.3f") " %"
      print "  bare_timer, CPU / wall:              " triple(b, n, "%.3f") " %"
      print "  wineserver (serves both):            " triple(w, n, "%.3f") " %"
      print "  the session'"'"'s other Wine processes: " triple(o, n, "%.3f") " %"
    }' "$tmp/samples"
  echo "  key press to process gone:           $(awk -v l="$label" '$1 == l { printf "%s%s", sep, $2; sep = ", " }' "$tmp/stops") ms"
done
[ "$extras" = 1 ] || exit 0

wine "$QS_BUILD/saverprobe.exe" --seed "${SEED:-4711}" </dev/null >"$tmp/episodes" 2>/dev/null &
saver=$!
helper wininfo QueueSaverForm1 30 >/dev/null || fail "no saver window"
sleep 30
xdotool key x
wait_status "$saver" 10
[ "$status" = 0 ] || fail "saverprobe ended with status $status"
echo "saverprobe --seed ${SEED:-4711} (the same saver, reporting its episodes), 30 s:"
tr -d '\r' <"$tmp/episodes" | awk '$1 == "episode" { s = $3 / 1e6; w = $5 / 1e6; printf "  episode: scheduled %.3f s, took %.3f s (%+.1f ms)\n", s, w, (w - s) * 1000; n++ }
       END { if (n == 0) print "  (no episode ended within the run)" }'
echo "QueueSaver.scr: $(stat -c %s "$SCR") bytes; $(file -b "$SCR")"
echo "  imports: $(i686-w64-mingw32-objdump -p "$SCR" | sed -n 's/^\s*DLL Name: //p' | paste -sd' ')"
