#!/usr/bin/env bash
# Every host of the Linux saver beside its floor and its peers, all at once:
# each row runs on a display server of its own, every row of a round in the
# same window of wall time, so the machine's load falls on all of them alike.
#
#   bench/hosts-bench.sh [build-dir]     (default build/linux)
#     RUN_SECONDS=60  the window        ROUNDS=3  rounds per size, fresh servers each
#     SIZES="1920x1080 3840x2160"       STARTS=3  queuesaver /s starts per host a round
#     WARMUP=5        seconds after the starts left out of the window
#     BEFORE=dir      another build's queuesaver /s beside this one's, on both hosts
#     SEEDED=1        x11_show and wayland_show with the round's seed (SEED=1, then
#                     SEED+1, ...): the same shows on every run of the bench
#     RAW=file        every run's figures, one line each, for other sums
#     FROM=file       prints the table of a RAW file again, and runs nothing
#     HACKS=dir       where XScreenSaver's modules are (/usr/libexec/xscreensaver)
#
# Rows on X, each on an Xvfb of its own: queuesaver /s; the X floor
# (request_floor 56 31: a ppoll wait and one 56 x 31 put a step, an animation
# step's present); XScreenSaver's deco, greynetic and starfish with -root, at
# their own defaults; and bare_sleep, the 80 Hz schedule alone with no server.
# On Wayland, each on a headless sway of its own (pixman renderer, run as an
# unprivileged user when this runs as root, as the tests do): queuesaver /s; the
# Wayland floor (wl_floor 56 31: one small rectangle damaged and committed a
# step, the same wait); and sway alone, with no client.
#
# Columns, each min / median / max over the row's runs (ROUNDS, times STARTS
# for the saver):
#   CPU          the client's time on a CPU over wall time, from
#                /proc/PID/task/*/schedstat (every thread) at the window's ends
#   server       the same of its Xvfb or sway
#   both         the two together
#   x floor      client and server together over the floor's client and server
#                of the same host, size and round
#   wake-ups/s   the client's voluntary context switches (each a sleep that
#                ended: a wake-up), summed over its threads; preemptions are
#                left out, since they count the machine's load, not the program
#   server w/s   the same of its server
#   sent/s       X: bytes the client wrote (/proc/PID/io wchar: every write and
#                writev, which is how Xlib and XCB send requests; pixels that
#                go through shared memory are not in it). Wayland: buffers
#                committed (commits that carried a newly attached buffer),
#                counted by wl_count.so loaded into the client with LD_PRELOAD
#   peak RSS     the client's VmHWM at the window's end
# Needs Xvfb, sway and XScreenSaver's modules (scripts/setup.sh --tests) and a
# build with the targets queuesaver, request_floor, bare_sleep, wl_floor and
# wl_count (and x11_show, wayland_show for SEEDED=1).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/linux}")
seconds=${RUN_SECONDS:-60}
rounds=${ROUNDS:-3}
sizes=${SIZES:-1920x1080 3840x2160}
starts=${STARTS:-3}
warmup=${WARMUP:-5}
before=${BEFORE:-}
seeded=${SEEDED:-0}
seed=${SEED:-1}
raw=${RAW:-}
from=${FROM:-}
raw_header=$(printf 'size\thost\tkey\tround\tlabel\twall_us\tcpu_ns\twakeups\tsent\tvmhwm_kb\tserver_cpu_ns\tserver_wakeups')
hacks=${HACKS:-/usr/libexec/xscreensaver}

say() { echo "hosts-bench: $*" >&2; }
die() {
  say "$*"
  exit 1
}

# The table of the runs in file $1: one line per row and size, in the order the
# rows were added.
table() {
  awk -F'\t' '
  { n = ++count[$1, $2, $5]; s = $1 SUBSEP $2 SUBSEP $5
    if (!(s in seen)) { seen[s] = 1; order[++rows] = s }
    wall = $6 / 1e6; key[s] = $3
    cpu[s, n] = 100 * $7 / 1e9 / wall; srv[s, n] = 100 * $11 / 1e9 / wall
    tot[s, n] = ($7 + $11) / wall; rnd[s, n] = $4
    wake[s, n] = $8 / wall; swake[s, n] = $12 / wall; sent[s, n] = $9 / wall; rss[s, n] = $10 / 1024
    if ($3 == "floor") floor[$1, $2, $4] = ($7 + $11) / wall }
  function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  function mid(a, m) { return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2 }
  function triple(a, m, f,   b, i) { for (i = 1; i <= m; i++) b[i] = a[i]; sort(b, m); return sprintf(f " / " f " / " f, b[1], mid(b, m), b[m]) }
  function pick(from, s, m, to,   i) { for (i = 1; i <= m; i++) to[i] = from[s, i] }
  END {
    print "| screen | host | program | n | CPU % | server CPU % | both % | x floor | wake-ups/s | server wake-ups/s | sent/s | peak RSS MiB |"
    print "|---|---|---|---|---|---|---|---|---|---|---|---|"
    for (o = 1; o <= rows; o++) {
      s = order[o]; split(s, part, SUBSEP); m = count[s]
      delete v; pick(cpu, s, m, v); c = part[3] == "sway alone" ? "-" : triple(v, m, "%.3f")
      delete v; pick(srv, s, m, v); sv = part[2] == "none" ? "-" : triple(v, m, "%.3f")
      delete v; for (i = 1; i <= m; i++) v[i] = 100 * tot[s, i] / 1e9; both = triple(v, m, "%.3f")
      delete v; k = 0; for (i = 1; i <= m; i++) { f = floor[part[1], part[2], rnd[s, i]]; if (f > 0) v[++k] = tot[s, i] / f }
      fl = part[2] == "none" || k == 0 ? "-" : triple(v, k, "%.2f")
      delete v; pick(wake, s, m, v); w = part[3] == "sway alone" ? "-" : triple(v, m, "%.0f")
      delete v; pick(swake, s, m, v); sw = part[2] == "none" ? "-" : triple(v, m, "%.0f")
      delete v; pick(sent, s, m, v)
      if (part[2] == "x") { for (i = 1; i <= m; i++) v[i] /= 1000; se = triple(v, m, "%.1f") " kB" }
      else if (part[2] == "wayland" && part[3] != "sway alone") se = triple(v, m, "%.1f") " buffers"
      else se = "-"
      delete v; pick(rss, s, m, v); rs = part[3] == "sway alone" ? "-" : triple(v, m, "%.1f")
      printf "| %s | %s | %s | %d | %s | %s | %s | %s | %s | %s | %s | %s |\n", part[1], part[2] == "none" ? "-" : (part[2] == "x" ? "X" : "Wayland"),
        part[3], m, c, sv, both, fl, w, sw, se, rs
    }
  }' "$1"
}

if [ -n "$from" ]; then
  [ "$(head -n1 "$from")" = "$raw_header" ] || die "FROM: $from is no RAW file of this script"
  table <(tail -n +2 "$from")
  exit 0
fi
for t in queuesaver request_floor bare_sleep wl_floor wl_count.so; do
  [ -e "$build/$t" ] || die "$build/$t is missing; build it first (cmake --build --preset linux)"
done
if [ "$seeded" = 1 ]; then
  for t in x11_show wayland_show; do [ -x "$build/$t" ] || die "$build/$t is missing; build it first"; done
fi
[ -z "$before" ] || [ -x "$before/queuesaver" ] || die "$before/queuesaver is missing"
for p in Xvfb sway swaymsg; do command -v $p >/dev/null || die "$p is not installed (scripts/setup.sh --tests)"; done
for h in deco greynetic starfish; do
  [ -x "$hacks/$h" ] || die "$hacks/$h is missing (scripts/setup.sh --tests installs xscreensaver-data-extra)"
done
[[ "$seconds" =~ ^[0-9]+$ && "$rounds" =~ ^[1-9][0-9]*$ && "$starts" =~ ^[1-9][0-9]*$ && "$warmup" =~ ^[0-9]+$ ]] ||
  die "RUN_SECONDS, ROUNDS, STARTS and WARMUP are whole numbers (ROUNDS and STARTS at least 1)"
for size in $sizes; do [[ "$size" =~ ^[1-9][0-9]*x[1-9][0-9]*$ ]] || die "SIZES: $size is not WIDTHxHEIGHT"; done

unset DISPLAY WAYLAND_DISPLAY XSCREENSAVER_WINDOW SWAYSOCK
tmp=$(mktemp -d)
chmod 755 "$tmp"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
servers=() # every server of the round, as "pid kind"
clients=() # every client of the round
stop_round() {
  local i pid kind
  for ((i = ${#clients[@]} - 1; i >= 0; i--)); do
    kill "${clients[i]}" 2>/dev/null || true
    wait "${clients[i]}" 2>/dev/null || true
  done
  for ((i = ${#servers[@]} - 1; i >= 0; i--)); do
    read -r pid kind <<<"${servers[i]}"
    # A sway leads a session of its own (setsid), and ends with all it started.
    if [ "$kind" = sway ]; then kill -TERM -- "-$pid" 2>/dev/null || true; else kill "$pid" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
  done
  clients=()
  servers=()
}
trap 'stop_round; rm -rf "$tmp"' EXIT

# The programs the compositors' user runs, where that user can read them.
bin=$tmp/bin
mkdir -m 755 "$bin" "$bin/before"
install -m 755 "$build/queuesaver" "$build/wl_floor" "$build/wl_count.so" "$bin/"
[ "$seeded" != 1 ] || install -m 755 "$build/wayland_show" "$bin/"
[ -z "$before" ] || install -m 755 "$before/queuesaver" "$bin/before/"
# sway refuses root: as root, the compositors and their clients run as nobody.
as_user=()
[ "$(id -u)" != 0 ] || as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)

# Starts an Xvfb of size $1 for row $2 (its display number comes in $tmp/xfd.$2).
start_xvfb() {
  : >"$tmp/xfd.$2"
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp -noreset 3>"$tmp/xfd.$2" </dev/null >/dev/null 2>"$tmp/server.$2.log" &
  servers+=("$! xvfb")
  server_pid[$2]=$!
}

# Starts a headless sway with one output of size $1 for row $2, in a home and
# runtime folder of its own ($tmp/wl.$2).
start_sway() {
  local home=$tmp/wl.$2
  mkdir -p "$home/run"
  chmod 700 "$home/run"
  printf 'output HEADLESS-1 resolution %s position 0 0\nxwayland disable\n' "$1" >"$home/config"
  [ "$(id -u)" != 0 ] || chown -R 65534:65534 "$home"
  setsid "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$home/config" </dev/null >"$tmp/server.$2.log" 2>&1 &
  servers+=("$! sway")
  server_pid[$2]=$!
}

# Waits until row $1's server takes clients; sets its display in display[$1].
wait_server() {
  local i=$1 home=$tmp/wl.$1
  for _ in $(seq 1 400); do
    kill -0 "${server_pid[i]}" 2>/dev/null || die "the server of ${label[i]} ended at start: $(cat "$tmp/server.$i.log")"
    if [ "${host[i]}" = x ]; then
      [ -s "$tmp/xfd.$i" ] && { display[i]=":$(head -n1 "$tmp/xfd.$i")"; return 0; }
    else
      local f socket="" ipc=""
      for f in "$home"/run/wayland-*; do [[ "$f" == *.lock ]] || [ ! -S "$f" ] || socket=${f##*/}; done
      for f in "$home"/run/sway-ipc.*.sock; do [ ! -S "$f" ] || ipc=$f; done
      if [ -n "$socket" ] && [ -n "$ipc" ] &&
        "${as_user[@]}" env -i PATH=/usr/bin:/bin SWAYSOCK="$ipc" swaymsg -t get_version >/dev/null 2>&1; then
        display[i]=$socket
        return 0
      fi
    fi
    sleep 0.05
  done
  die "the server of ${label[i]} did not start within 20 s: $(cat "$tmp/server.$i.log")"
}

# Starts row $1's client.
start_client() {
  local i=$1 home=$tmp/wl.$1
  # shellcheck disable=SC2086  # the command's words
  if [ "${host[i]}" != wayland ]; then
    DISPLAY=${display[i]:-} ${command[i]} </dev/null >/dev/null 2>>"$tmp/client.$i.log" &
  else
    "${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" LANG=C.UTF-8 \
      WAYLAND_DISPLAY="${display[i]}" LD_PRELOAD="$bin/wl_count.so" WL_COUNT_FILE="$home/counts" \
      ${command[i]} </dev/null >/dev/null 2>>"$tmp/client.$i.log" &
  fi
  clients+=($!)
  client_pid[i]=$!
}

# Whether process $1 runs (an ended one not yet reaped does not).
alive() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

# What process $1 has used so far, as "cpu_ns voluntary_switches written_bytes
# vmhwm_kb"; zeros for no process (0).
usage_of() {
  [ "$1" != 0 ] || { echo "0 0 0 0"; return 0; }
  awk '
    FILENAME ~ /schedstat$/ { cpu += $1; next }
    FILENAME ~ /\/task\/[0-9]+\/status$/ { if ($1 == "voluntary_ctxt_switches:") vol += $2; next }
    FILENAME ~ /\/io$/ { if ($1 == "wchar:") wchar = $2; next }
    $1 == "VmHWM:" { hwm = $2 }
    END { printf "%.0f %.0f %.0f %.0f\n", cpu, vol, wchar, hwm }' \
    /proc/"$1"/task/*/schedstat /proc/"$1"/task/*/status /proc/"$1"/io /proc/"$1"/status 2>/dev/null
}

# Buffers row $1's Wayland client has committed so far (0 on X).
buffers_of() {
  local file=$tmp/wl.$1/counts
  if [ "${host[$1]}" = wayland ] && [ -s "$file" ]; then od -An -t u8 -N 16 "$file" | awk '{print $2}'; else echo 0; fi
}

# Row $1's figures now: "wall_us client... server...".
snapshot() {
  local i=$1 t
  t=${EPOCHREALTIME/./}
  echo "$t $(usage_of "${client_pid[i]}") $(usage_of "${server_pid[i]}") $(buffers_of "$i")"
}

# The rows of one round: label, host (x, wayland, none), key (for the sums) and
# command (empty: the server alone).
rows() {
  local r=$1 _
  label=() host=() key=() command=()
  add() { label+=("$1"); host+=("$2"); key+=("$3"); command+=("$4"); }
  for _ in $(seq 1 "$starts"); do add "queuesaver /s" x saver "$build/queuesaver /s"; done
  add "floor: request_floor 56 31" x floor "$build/request_floor 56 31"
  add "deco -root" x deco "$hacks/deco -root"
  add "greynetic -root" x greynetic "$hacks/greynetic -root"
  add "starfish -root" x starfish "$hacks/starfish -root"
  add "bare_sleep (no server)" none bare "$build/bare_sleep"
  if [ -n "$before" ]; then for _ in $(seq 1 "$starts"); do add "before: queuesaver /s" x before "$before/queuesaver /s"; done; fi
  [ "$seeded" != 1 ] || add "x11_show --seed N /s" x seeded "$build/x11_show --seed $((seed + r - 1)) /s"
  for _ in $(seq 1 "$starts"); do add "queuesaver /s" wayland saver "$bin/queuesaver /s"; done
  add "floor: wl_floor 56 31" wayland floor "$bin/wl_floor 56 31"
  add "sway alone" wayland alone ""
  if [ -n "$before" ]; then for _ in $(seq 1 "$starts"); do add "before: queuesaver /s" wayland before "$bin/before/queuesaver /s"; done; fi
  [ "$seeded" != 1 ] || add "wayland_show --seed N" wayland seeded "$bin/wayland_show --seed $((seed + r - 1))"
}

# Row $1's process $2 has ended before the window's end: tells how in $notes
# (the row's run is left out of the table).
ended_early() {
  local i=$1 status=0 which=client
  [ "$2" = "${client_pid[i]}" ] || which=server
  wait "$2" || status=$?
  echo "${label[i]} on ${host[i]} at $size, round $r: its $which ended early with status $status;" \
    "the client said: $(tr '\n' ' ' <"$tmp/client.$i.log" 2>/dev/null) the server said: $(tail -n3 "$tmp/server.$i.log" 2>/dev/null | tr '\n' ' ')" >>"$notes"
}

# One round at one size: every row at once. Appends a line per row to $samples.
samples=$tmp/samples
notes=$tmp/notes
: >"$samples"
: >"$notes"
loads=()
round() {
  local size=$1 r=$2 i
  rows "$r"
  server_pid=() client_pid=() display=()
  for i in "${!label[@]}"; do
    case ${host[i]} in
      x) start_xvfb "$size" "$i" ;;
      wayland) start_sway "$size" "$i" ;;
      *) server_pid[i]=0 ;;
    esac
  done
  for i in "${!label[@]}"; do [ "${host[i]}" = none ] || wait_server "$i"; done
  for i in "${!label[@]}"; do
    if [ -n "${command[i]}" ]; then start_client "$i"; else client_pid[i]=0; fi
  done
  sleep "$warmup"
  local begin=() end=()
  for i in "${!label[@]}"; do begin[i]=$(snapshot "$i"); done
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  sleep "$seconds"
  for i in "${!label[@]}"; do end[i]=$(snapshot "$i"); done
  loads+=("$(cut -d' ' -f1 /proc/loadavg)")
  local pid lost
  for i in "${!label[@]}"; do
    lost=0
    for pid in "${client_pid[i]}" "${server_pid[i]}"; do
      [ "$pid" = 0 ] || alive "$pid" || { ended_early "$i" "$pid"; lost=1; }
    done
    [ "$lost" = 0 ] || continue
    # Fields 1-10 at the window's start, 11-20 at its end: wall_us, the client's
    # cpu_ns wake-ups written vmhwm_kb, the server's the same, buffers committed.
    echo "${begin[i]} ${end[i]}" | awk -v size="$size" -v host="${host[i]}" -v k="${key[i]}" -v r="$r" \
      -v label="${label[i]}" '{ printf "%s\t%s\t%s\t%s\t%s\t%.0f\t%.0f\t%.0f\t%.0f\t%.0f\t%.0f\t%.0f\n", size, host, k, r,
        label, $11 - $1, $12 - $2, $13 - $3, (host == "wayland" ? $20 - $10 : $14 - $4), $15, $16 - $6, $17 - $7 }' >>"$samples"
  done
  stop_round
}

say "load average $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) CPUs at the start"
for size in $sizes; do
  for r in $(seq 1 "$rounds"); do
    say "$size, round $r of $rounds: every row for ${seconds}s ..."
    round "$size" "$r"
  done
done
[ -z "$raw" ] || { printf '%s\n' "$raw_header"; cat "$samples"; } >"$raw"

table "$samples"
echo
echo "Each cell: min / median / max over the row's runs (n): $rounds round(s) of ${seconds}s per size, every row at once,"
echo "each on a display server of its own; x floor: client and server CPU over the same host's floor's of the same round."
printf '%s\n' "${loads[@]}" | sort -n | awk -v cpus="$(nproc)" '{v[NR] = $1} END {printf "Load average (1 min) during the windows: %s to %s, on %d CPUs.\n", v[1], v[NR], cpus}'
# The seeded shows' episodes against their schedule, what else the programs
# said, and the runs left out.
cat "$tmp"/client.*.log 2>/dev/null | awk -F'[ =]' '/^episode / { e = ($5 / $3 - 1) * 100; if (e < 0) e = -e; n++; sum += e; if (e > max) max = e }
  END { if (n) printf "The seeded shows'"'"' episodes against their schedule: %d, |wall / scheduled - 1| mean %.3f %%, worst %.3f %%\n", n, sum / n, max }'
said=$(cat "$tmp"/client.*.log 2>/dev/null | grep -v '^episode ' | sort | uniq -c || true)
[ -z "$said" ] || printf 'The programs said:\n%s\n' "$said"
[ ! -s "$notes" ] || { echo "Left out of the table:"; cat "$notes"; }
