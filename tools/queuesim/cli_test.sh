#!/usr/bin/env bash
# queuesim as a script sees it: bad input gets exit status 2, nothing on stdout and
# one line on stderr naming the option, while the good forms beside it run; --json is
# always one valid JSON object (read by a strict reader), also when a run is cut short
# by --max-events or a signal; a failed write to stdout is exit status 1; the progress
# line shows on a terminal only, and not with --quiet; the figures are the same on any
# number of threads, and a signal stops them all; a sweep file gives one JSON line per
# rate set, each the run of those rates; the plot is valid SVG whose exact curve is
# E[L(t)] as the forward equations give it, drawn thin by librsvg and by Chromium; any
# servers and room run as the saver's two do, beside their exact figures.
#
#   cli_test.sh <queuesim> <json_lines> <part>
#   part: input, json, signals, write, progress, threads, sweep, svg, servers, render
set -uo pipefail

QS=$1
JSON=$2
part=$3
HERE=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run ARGS...: runs queuesim; sets rc, out, err.
run() {
  "$QS" "$@" >"$work/out" 2>"$work/err"
  rc=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

# bad NAME ARGS...: exit 2, empty stdout, one line on stderr that holds NAME and is
# not too long to read.
bad() {
  local name=$1
  shift
  run "$@"
  local shown="queuesim $(printf '%q ' "$@" | cut -c1-80)"
  [ "$rc" = 2 ] || fail "$shown: exit status $rc, expected 2"
  [ -z "$out" ] || fail "$shown: wrote to stdout: $out"
  [ "$(wc -l <"$work/err")" = 1 ] && [ -n "$err" ] || fail "$shown: stderr is not one line: $err"
  [[ "$err" == *"$name"* ]] || fail "$shown: stderr does not name $name: $err"
  [ "${#err}" -le 200 ] || fail "$shown: stderr line is ${#err} characters long"
}

# good ARGS...: exit 0, figures on stdout, nothing on stderr.
good() {
  run "$@"
  local shown="queuesim $(printf '%q ' "$@")"
  [ "$rc" = 0 ] || fail "$shown: exit status $rc: $err"
  [ -n "$out" ] || fail "$shown: nothing on stdout"
  [ -z "$err" ] || fail "$shown: wrote to stderr: $err"
}

R=(--mu1 1 --mu2 1)  # rates beside the one under test

input_checks() {
  long=$(head -c 100000 /dev/zero | tr '\0' 7)

  # Empty values are errors, not "not given".
  bad --lambda --lambda "" "${R[@]}";      good --lambda 2 "${R[@]}"
  bad --lambda --lambda= "${R[@]}";        good --lambda=2 "${R[@]}"
  bad --horizon --horizon= "${R[@]}";      good --horizon=3 "${R[@]}"
  bad --episodes --episodes "" "${R[@]}";  good --episodes 3 "${R[@]}"
  bad --seed --seed "";                    good --seed 0
  bad --max-events --max-events "";        good --max-events 10
  # A value missing at the end, an option met twice, an option unknown.
  bad --lambda "${R[@]}" --lambda
  bad --lambda --lambda 1 --lambda 2 --mu1 1 --mu2 1
  bad --json --json --json
  bad --bogus --bogus 1
  bad "'-x'" -x
  # Whole numbers: out of range, not whole, or written in hex are errors; an exponent
  # form of a whole number is fine.
  bad --episodes --episodes 9223372036854775808 "${R[@]}"
  bad --episodes --episodes 99999999999999999999999999 "${R[@]}"
  bad --episodes --episodes 1000000000001 "${R[@]}";  good --episodes 1e3 "${R[@]}" --max-events 100
  bad --episodes --episodes 0 "${R[@]}"
  bad --episodes --episodes -2 "${R[@]}"
  bad --episodes --episodes 2.5 "${R[@]}";            good --episodes 2.0 "${R[@]}"
  # Exactly whole: a value a double would round to a whole number is still refused.
  bad --episodes --episodes 0.99999999999999999999 "${R[@]}"
  bad --episodes --episodes 1.00000000000000000001 "${R[@]}"
  bad --episodes --episodes 2000000000000000000001e-21 "${R[@]}"
  bad --max-events --max-events 99999999999.9999999 "${R[@]}"
  bad --episodes --episodes 1e-1 "${R[@]}";           good --episodes 10e-1 "${R[@]}"
  good --episodes 0.3e1 "${R[@]}";                    good --max-events 1000000000000.000 "${R[@]}"
  bad --episodes --episodes 1e99999999999999999999 "${R[@]}"
  bad --episodes --episodes -0 "${R[@]}"
  # Threads: 1 to 1024, whole.
  bad --threads --threads 0 "${R[@]}";                good --threads 1 "${R[@]}"
  bad --threads --threads 1025 "${R[@]}";             good --threads 1024 "${R[@]}"
  bad --threads --threads 1.5 "${R[@]}"
  bad --threads --threads "" "${R[@]}"
  bad --threads --threads 2 --threads 2 "${R[@]}"
  # Files: a value, and no sweep with rates given or with a plot.
  bad --sweep --sweep ""
  bad --svg --svg= "${R[@]}"
  bad --sweep --sweep "$work/none" --lambda 2
  bad --sweep --sweep "$work/none" --svg "$work/plot.svg"
  bad --episodes --episodes 0x10 "${R[@]}";           good --episodes 16 "${R[@]}"
  bad --episodes --episodes many "${R[@]}"
  bad --max-events --max-events 0;                    good --max-events 1e10 "${R[@]}"
  bad --max-events --max-events 2e12
  bad --horizon --horizon 5 --episodes 3 "${R[@]}"
  # Rates: outside 1e-6..1e6 (huge, subnormal, 0, negative), not finite, not a number.
  bad --lambda --lambda 1e19 "${R[@]}"
  bad --lambda --lambda 1e-320 "${R[@]}"
  bad --lambda --lambda 1.000001e6 "${R[@]}";  good --lambda 1e6 "${R[@]}" --max-events 1000
  bad --lambda --lambda 9.99e-7 "${R[@]}";     good --lambda 1e-6 "${R[@]}"
  bad --lambda --lambda 0 "${R[@]}"
  bad --lambda --lambda -1 "${R[@]}"
  bad --mu1 --mu1 -0.5 --lambda 1 --mu2 1
  bad --mu2 --mu2 1e999 --lambda 1 --mu1 1
  bad --lambda --lambda inf "${R[@]}"
  bad --lambda --lambda nan "${R[@]}"
  bad --lambda --lambda abc "${R[@]}"
  bad --lambda --lambda 1x "${R[@]}"
  bad --lambda --lambda 0x10 "${R[@]}";   good --lambda 16 "${R[@]}"
  bad --lambda --lambda 1e "${R[@]}";     good --lambda 1e1 "${R[@]}"
  bad --lambda --lambda . "${R[@]}";      good --lambda .5 "${R[@]}"
  good --lambda +4 "${R[@]}"
  good --lambda 2.5E-1 "${R[@]}"
  good --lambda 5. "${R[@]}"
  # Blanks around a value, leading or trailing alike.
  bad --lambda --lambda " 2" "${R[@]}"
  bad --lambda --lambda "2 " "${R[@]}"
  bad --lambda --lambda=" 2" "${R[@]}"
  bad --seed --seed " 1"
  bad --seed --seed "1 "
  # Horizon: above 0 and finite.
  bad --horizon --horizon 0 "${R[@]}"
  bad --horizon --horizon -5 "${R[@]}"
  bad --horizon --horizon abc "${R[@]}"
  bad --horizon --horizon inf "${R[@]}"
  bad --horizon --horizon 1e999 "${R[@]}";  good --horizon 1e300 "${R[@]}" --max-events 100
  # Seed: digits only, within 64 bits.
  bad --seed --seed abc
  bad --seed --seed -1
  bad --seed --seed +1
  bad --seed --seed 1e3
  bad --seed --seed 18446744073709551616;  good --seed 18446744073709551615
  bad --seed --seed 12ab
  # A flag takes no value.
  bad --json --json=-1 "${R[@]}";    good --json "${R[@]}"
  bad --json --json=1 "${R[@]}"
  bad --quiet --quiet=0 "${R[@]}";   good --quiet "${R[@]}"
  bad --help --help=1
  bad --version --version=1
  # Servers: one rate each, apart by commas, 1 to 64 of them; room from their number to 1000.
  bad "--mu rate 2" --mu 1,,2 --lambda 1;      good --mu 1,2 --lambda 1
  bad "--mu rate 3" --mu 1,2, --lambda 1;      good --mu 1 --lambda 1
  bad "--mu rate 1" --mu 0,1 --lambda 1;       good --mu 1e-6,1e6 --lambda 1 --max-events 1000
  bad "--mu rate 2" --mu 1,x --lambda 1
  bad "--mu rate 2" --mu "1, 2" --lambda 1
  bad --mu --mu " 1,2" --lambda 1
  bad --mu --mu "" --lambda 1
  bad "more than 64" --mu "$(printf '1,%.0s' {1..64})1" --lambda 1
  good --mu "$(printf '1,%.0s' {1..63})1" --lambda 1 --capacity 64
  bad --capacity --mu "$(printf '1,%.0s' {1..17})1" --lambda 1
  bad --mu1 --mu 1,2 --mu1 3 --lambda 1
  bad --mu --mu 1,2 --mu 1,2 --lambda 1
  bad --capacity --capacity 2 --mu 1,2,3 --lambda 1;  good --capacity 3 --mu 1,2,3 --lambda 1
  bad --capacity --capacity 1 "${R[@]}" --lambda 1;   good --capacity 2 "${R[@]}" --lambda 1
  bad --capacity --capacity 0 --mu 1 --lambda 1;      good --capacity 1 --mu 1 --lambda 1
  bad --capacity --capacity 1001 --mu 1 --lambda 1;   good --capacity 1000 --mu 1 --lambda 1
  bad --capacity --capacity 2.5 --mu 1 --lambda 1;    good --capacity 2.5e1 --mu 1 --lambda 1
  bad --capacity --capacity "" --mu 1 --lambda 1

  # --version as queuesaver's: the program and its version, one line, and nothing else.
  run --version
  [ "$rc" = 0 ] && [ -z "$err" ] && [[ "$out" =~ ^queuesim\ [0-9]+\.[0-9]+\.[0-9]+$ ]] ||
    fail "--version: exit $rc, out '$out', err '$err'"
  run --lambda 1 --version --bogus
  [ "$rc" = 0 ] && [[ "$out" == queuesim\ * ]] || fail "--version before another argument: exit $rc, $out $err"
  # Stray arguments, empty ones included, are named with their place.
  bad stray --lambda 1 --mu1 1 --mu2 1 stray
  bad "argument 1, ''" ""
  bad "argument 3, ''" --lambda 1 "" --mu1 1 --mu2 1
  bad "argument 1, '5'" 5
  # A long value is cut in the error line.
  bad --lambda --lambda "$long" "${R[@]}"
  [[ "$err" == *"100000 bytes"* ]] || fail "a 100 kB value: the error line does not say it was cut: $err"

  # Help names the ranges and the bounds.
  run --help
  [ "$rc" = 0 ] && [ -z "$err" ] || fail "--help: exit $rc, stderr $err"
  for text in "1e-6 to 1e6" "--max-events" "default 1e10" "--quiet" "130" "--episodes" "--threads" "--sweep" \
              "--svg" "exactly whole" "--mu R1,R2" "--capacity K" "uniformly at random" "--version" "P(wait)" \
              "utilization" "offered" "one arrival clock" "whole 14 units"; do
    [[ "$out" == *"$text"* ]] || fail "--help does not say $text"
  done
}

# json NAME ARGS...: runs queuesim --json, requires exit status 0 and one JSON value,
# and leaves its scalars as path=value lines in $work/NAME.
json() {
  local name=$1
  shift
  "$QS" --json "$@" >"$work/$name.json" 2>"$work/err"
  local status=$?
  [ "$status" = 0 ] || fail "queuesim --json $*: exit status $status: $(cat "$work/err")"
  "$JSON" <"$work/$name.json" >"$work/$name" || fail "queuesim --json $*: not JSON: $(cat "$work/$name.json")"
}
# key NAME PATH: the value at PATH.
key() { sed -n "s/^$2=//p" "$work/$1"; }

json_checks() {
  json chain --lambda 2 --mu1 0.05 --mu2 9 --horizon 5000 --seed 1
  for k in lambda mu1 mu2 horizon episodes seed max_events threads truncated stopped_by episodes_run sim_time mean_l \
           mean_w time_full 'ci95.mean_l\[0\]' 'ci95.mean_l\[1\]' 'ci95.mean_w\[1\]' 'ci95.time_full\[0\]' ci_method \
           arrivals lost completions1 completions2 events theory.mean_l theory.mean_w theory.blocking episode_theory \
           batch_means.batches batch_means.batch_length batch_means.mixing_time batch_means.long_enough \
           wall_seconds events_per_second; do
    [ -n "$(key chain "$k")" ] || fail "--json has no key $k"
  done
  [ "$(key chain lambda) $(key chain mu1) $(key chain horizon) $(key chain seed)" = "2 0.05 5000 1" ] ||
    fail "--json does not echo the settings in their shortest form: $(cat "$work/chain.json")"
  [ "$(key chain truncated) $(key chain stopped_by)" = "false null" ] || fail "a whole run is marked truncated"
  # The chain's E[L] for these rates is 1.2358; the run's lands near it.
  [[ "$(key chain theory.mean_l)" == 1.235* ]] || fail "theory.mean_l $(key chain theory.mean_l)"
  awk -v l="$(key chain mean_l)" 'BEGIN { exit !(l > 1.1 && l < 1.4) }' || fail "mean_l $(key chain mean_l)"
  [ "$(key chain events)" = $(($(key chain arrivals) + $(key chain completions1) + $(key chain completions2))) ] ||
    fail "events are not arrivals plus completions: $(cat "$work/chain.json")"

  # Shortest round-trip form: 19.9 stays 19.9.
  json short --lambda 19.9 --mu1 0.1 --mu2 3e-3 --seed 2
  [ "$(key short lambda) $(key short mu1) $(key short mu2)" = "19.9 0.1 0.003" ] ||
    fail "rates not in their shortest form: $(cat "$work/short.json")"

  # Rates drawn as the saver draws them, and several episodes.
  json drawn --episodes 3 --seed 5
  [ "$(key drawn episodes) $(key drawn episodes_run) $(key drawn horizon)" = "3 3 14" ] ||
    fail "--episodes 3: $(cat "$work/drawn.json")"
  for k in episode_theory.mean_l episode_theory.arrivals episode_theory.completions1 episode_theory.completions2 \
           episode_theory.lost episode_theory.time_full 'ci95.mean_l\[0\]' 'ci95.mean_l\[1\]'; do
    [ -n "$(key drawn "$k")" ] || fail "--episodes 3 --json has no key $k"
  done
  [ "$(key drawn ci_method) $(key drawn batch_means)" = "episodes null" ] || fail "episodes: $(cat "$work/drawn.json")"
  # The interval holds the figure; a horizon too short for its batches has none.
  awk -v l="$(key chain mean_l)" -v lo="$(key chain 'ci95.mean_l\[0\]')" -v hi="$(key chain 'ci95.mean_l\[1\]')" \
    'BEGIN { exit !(lo < l && l < hi && hi - lo < 0.1) }' || fail "ci95.mean_l: $(cat "$work/chain.json")"
  json short2 --lambda 3 --mu1 1 --mu2 2 --horizon 100 --seed 1
  [ "$(key short2 batch_means.long_enough) $(key short2 ci95.mean_l) $(key short2 ci95.mean_w)" = "false null null" ] ||
    fail "batches too short: $(cat "$work/short2.json")"
  # One episode has no spread to give an interval.
  json single --lambda 3 --mu1 1 --mu2 2 --seed 1
  [ "$(key single ci95.mean_l) $(key single episodes_run)" = "null 1" ] || fail "one episode: $(cat "$work/single.json")"
  awk -v a="$(key drawn lambda)" -v b="$(key drawn mu1)" -v c="$(key drawn mu2)" \
    'BEGIN { exit !(a >= 0.01 && a < 10 && b >= 0.01 && b < 10 && c >= 0.01 && c < 10) }' ||
    fail "drawn rates out of range: $(cat "$work/drawn.json")"

  # A tiny --max-events: the figures so far, marked truncated, still JSON, exit 0.
  json cut --lambda 3 --mu1 1 --mu2 2 --horizon 1e9 --max-events 7 --seed 4
  [ "$(key cut truncated) $(key cut stopped_by) $(key cut events)" = "true max-events 7" ] ||
    fail "--max-events 7: $(cat "$work/cut.json")"
  json one --lambda 3 --mu1 1 --mu2 2 --max-events 1 --seed 4
  [ "$(key one events) $(key one truncated) $(key one arrivals)" = "1 true 1" ] ||
    fail "--max-events 1: $(cat "$work/one.json")"
  json cutEpisodes --episodes 1e12 --seed 4 --max-events 1000
  [ "$(key cutEpisodes truncated) $(key cutEpisodes events)" = "true 1000" ] ||
    fail "--episodes 1e12 --max-events 1000: $(cat "$work/cutEpisodes.json")"
  # The extremes of the rates give finite figures.
  json extremes --lambda 1e6 --mu1 1e-6 --mu2 1e-6 --horizon 1e9 --max-events 100000 --seed 8
  json extremes2 --lambda 1e-6 --mu1 1e6 --mu2 1e6 --horizon 1e9 --max-events 100000 --seed 8
  [ "$(key extremes theory.blocking | cut -c1-4)" = "0.99" ] || fail "extremes: $(cat "$work/extremes.json")"

  # The same seed gives the same run (but for the wall clock).
  json same1 --seed 42 --episodes 2
  json same2 --seed 42 --episodes 2
  diff <(grep -v -e wall_seconds -e events_per_second "$work/same1") \
       <(grep -v -e wall_seconds -e events_per_second "$work/same2") >/dev/null || fail "two runs with seed 42 differ"

  # Text output: the truncation is said.
  run --lambda 3 --mu1 1 --mu2 2 --horizon 1e9 --max-events 50 --seed 4
  [ "$rc" = 0 ] && [[ "$out" == *"truncated: --max-events 50 reached"* ]] && [[ "$out" == *"E[L]"* ]] ||
    fail "text output of a cut run: exit $rc: $out"
  # Text output: the interval beside the figure, the exact episode beside both.
  run --lambda 2 --mu1 1 --mu2 1.5 --episodes 1000 --seed 4
  [[ "$out" == *"exact episode"* ]] && grep -q "^E\[L\] *[0-9.]* ± [0-9.]* *[0-9.]* *[0-9.]*$" <<<"$out" ||
    fail "text output of episodes: $out"
}

# SIGINT and SIGTERM during a long run: the figures so far, marked truncated, within
# a second, exit status 130 and 143.
signal_run() {
  local sig=$1 expected=$2 name=$3
  shift 3
  "$QS" --lambda 5 --mu1 3 --mu2 4 --horizon 1e300 --seed 9 "$@" >"$work/$name.json" 2>"$work/err" &
  local pid=$!
  sleep 0.3
  kill "-$sig" "$pid"
  local tenths=0
  while kill -0 "$pid" 2>/dev/null && [ "$tenths" -lt 10 ]; do
    sleep 0.1
    tenths=$((tenths + 1))
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "SIG$sig: the run still goes on a second later"
    kill -KILL "$pid"
  fi
  wait "$pid"
  local status=$?
  [ "$status" = "$expected" ] || fail "SIG$sig: exit status $status, expected $expected"
  [ ! -s "$work/err" ] || fail "SIG$sig: stderr not empty (not a terminal): $(cat "$work/err")"
}
signal_checks() {
  signal_run INT 130 int --json
  "$JSON" <"$work/int.json" >"$work/int" || fail "SIGINT: not JSON: $(cat "$work/int.json")"
  [ "$(key int truncated) $(key int stopped_by)" = "true SIGINT" ] || fail "SIGINT: $(cat "$work/int.json")"
  awk -v n="$(key int events)" 'BEGIN { exit !(n > 1000) }' || fail "SIGINT: too few events: $(cat "$work/int.json")"
  awk -v l="$(key int mean_l)" 'BEGIN { exit !(l > 0) }' || fail "SIGINT: mean_l $(key int mean_l)"
  # What ran is batched: a path stopped after 0.3 s has run far past what its intervals need.
  awk -v lo="$(key int 'ci95.mean_l\[0\]')" -v hi="$(key int 'ci95.mean_l\[1\]')" -v e="$(key int theory.mean_l)" \
    'BEGIN { exit !(lo < e && e < hi) }' || fail "SIGINT: no interval about the chain's E[L]: $(cat "$work/int.json")"
  [ "$(key int batch_means.long_enough)" = true ] || fail "SIGINT: batches too short: $(cat "$work/int.json")"
  signal_run TERM 143 term
  grep -q "truncated: SIGTERM after" "$work/term.json" || fail "SIGTERM: text output: $(cat "$work/term.json")"
}

# A write that fails is exit status 1 and one line on stderr.
write_checks() {
  for args in "--lambda 1 --mu1 1 --mu2 1 --seed 1" "--json --seed 1" "--help"; do
    # shellcheck disable=SC2086
    "$QS" $args >/dev/full 2>"$work/err"
    status=$?
    [ "$status" = 1 ] || fail "queuesim $args >/dev/full: exit status $status, expected 1"
    [ "$(wc -l <"$work/err")" = 1 ] && grep -q "standard output" "$work/err" ||
      fail "queuesim $args >/dev/full: stderr: $(cat "$work/err")"
  done
}

# The progress line: on a terminal (script gives the run one), a few times a second,
# nothing of it with --quiet; stdout holds only the figures. Each run is ended after
# 0.7 s by SIGINT, whatever the machine's speed.
progress() {
  local command
  command="timeout --preserve-status -s INT 0.7 $(printf '%q ' "$QS" "$@") >$(printf '%q' "$work/progress.out")"
  script -qec "$command" /dev/null </dev/null >"$work/tty"
}
progress_checks() {
  command -v script >/dev/null || { fail "script (util-linux) is missing"; return; }
  progress --lambda 5 --mu1 3 --mu2 4 --horizon 1e300 --seed 3
  local lines wall
  lines=$(tr '\r' '\n' <"$work/tty" | grep -c "events, simulated time .*events/s, about .* left")
  [ "$lines" -ge 1 ] || fail "no progress line on a terminal: $(od -c "$work/tty" | head)"
  wall=$(sed -n 's/^wall time *\([0-9.]*\) s.*/\1/p' "$work/progress.out")
  [ -n "$wall" ] || fail "no figures after SIGINT on a terminal: $(cat "$work/progress.out")"
  awk -v n="$lines" -v w="$wall" 'BEGIN { exit !(n <= 4 * w + 1) }' ||
    fail "$lines progress lines in $wall s: more than four a second"
  ! grep -q "events/s, about" "$work/progress.out" || fail "the progress line went to stdout"
  progress --lambda 5 --mu1 3 --mu2 4 --horizon 1e300 --seed 3 --quiet
  [ ! -s "$work/tty" ] || fail "--quiet: progress line shown: $(od -c "$work/tty" | head)"
  grep -q "^wall time" "$work/progress.out" || fail "--quiet: no figures: $(cat "$work/progress.out")"
}

# Same figures, but for the threads and the wall clock.
figures() { grep -v -e '^threads=' -e '^wall_seconds=' -e '^events_per_second=' "$work/$1"; }

threads_checks() {
  local args
  for args in "--episodes 20000 --seed 11" "--episodes 20000 --seed 11 --max-events 654321" \
              "--lambda 9 --mu1 0.5 --mu2 0.5 --episodes 3000 --seed 5" "--lambda 2 --mu1 1 --mu2 1 --horizon 2000 --seed 3"; do
    # shellcheck disable=SC2086
    json one $args --threads 1
    for threads in 2 3 8; do
      # shellcheck disable=SC2086
      json many $args --threads $threads
      diff <(figures one) <(figures many) >/dev/null || fail "$args: --threads $threads differs from --threads 1"
    done
  done
  [ "$(key one truncated)" = false ] && [ "$(key many threads)" = 1 ] || fail "a path: $(cat "$work/many.json")"
  json cut --episodes 20000 --seed 11 --max-events 654321 --threads 8
  [ "$(key cut events) $(key cut stopped_by)" = "654321 max-events" ] || fail "--max-events: $(cat "$work/cut.json")"
  [ "$(key cut events)" = $(($(key cut arrivals) + $(key cut completions1) + $(key cut completions2))) ] ||
    fail "--max-events over threads: events are not arrivals plus completions"
  # A signal stops every thread: what they finished, within a second.
  for sig in INT TERM; do
    "$QS" --episodes 1e12 --seed 9 --threads 4 --json >"$work/sig.json" 2>"$work/err" &
    local pid=$! tenths=0
    sleep 0.5
    kill "-$sig" "$pid"
    while kill -0 "$pid" 2>/dev/null && [ "$tenths" -lt 10 ]; do
      sleep 0.1
      tenths=$((tenths + 1))
    done
    if kill -0 "$pid" 2>/dev/null; then
      fail "SIG$sig over threads: the run still goes on a second later"
      kill -KILL "$pid"
    fi
    wait "$pid"
    local status=$?
    [ "$status" = $([ $sig = INT ] && echo 130 || echo 143) ] || fail "SIG$sig over threads: exit status $status"
    "$JSON" <"$work/sig.json" >"$work/sig" || fail "SIG$sig over threads: not JSON: $(cat "$work/sig.json")"
    [ "$(key sig stopped_by) $(key sig threads)" = "SIG$sig 4" ] || fail "SIG$sig over threads: $(cat "$work/sig.json")"
    [ "$(key sig events)" = $(($(key sig arrivals) + $(key sig completions1) + $(key sig completions2))) ] ||
      fail "SIG$sig over threads: events are not arrivals plus completions: $(cat "$work/sig.json")"
    awk -v n="$(key sig episodes_run)" -v lo="$(key sig 'ci95.mean_l\[0\]')" -v hi="$(key sig 'ci95.mean_l\[1\]')" \
      -v e="$(key sig episode_theory.mean_l)" 'BEGIN { exit !(n > 1000 && lo < e + 0.01 && hi > e - 0.01) }' ||
      fail "SIG$sig over threads: figures $(cat "$work/sig.json")"
  done
}

sweep_checks() {
  printf '# lambda mu1 mu2\n1 1 1\n\n  2\t1   1.5  \r\n# a comment\n9 0.5 0.5\n' >"$work/rates"
  run --sweep "$work/rates" --episodes 500 --seed 6
  [ "$rc" = 0 ] && [ -z "$err" ] || fail "--sweep: exit $rc: $err"
  [ "$(wc -l <"$work/out")" = 3 ] || fail "--sweep: not one line per rate set: $out"
  local n=0 expected
  while IFS= read -r line; do
    n=$((n + 1))
    printf '%s\n' "$line" | "$JSON" >"$work/line$n" || fail "--sweep line $n is not JSON: $line"
  done <"$work/out"
  for n in 1 2 3; do
    expected=$(sed -n "$((n == 1 ? 2 : n == 2 ? 4 : 6))p" "$work/rates" | tr -d '\r')
    read -r l m1 m2 <<<"$expected"
    [ "$(key "line$n" lambda) $(key "line$n" mu1) $(key "line$n" mu2)" = "$l $m1 $m2" ] ||
      fail "--sweep line $n: rates $(key "line$n" lambda) $(key "line$n" mu1) $(key "line$n" mu2), expected $l $m1 $m2"
    # Each line is the run of its rates with the same options.
    json single --lambda "$l" --mu1 "$m1" --mu2 "$m2" --episodes 500 --seed 6
    diff <(figures single) <(figures "line$n") >/dev/null || fail "--sweep line $n is not the run of its rates"
  done
  # Bad files: exit 2, nothing on stdout, one line naming the file's fault.
  printf '1 1 1\n2 1\n' >"$work/two"
  bad "line 2" --sweep "$work/two"
  printf '1 1 1\n1 1 1\n2 1 0x3\n' >"$work/hex"
  bad "line 3: mu2" --sweep "$work/hex"
  printf '1 1 1e7\n' >"$work/big"
  bad "line 1: mu2" --sweep "$work/big"
  printf '# nothing\n\n' >"$work/empty"
  bad "no rate set" --sweep "$work/empty"
  bad --sweep --sweep "$work/missing"
  bad --sweep --sweep "$work"
  # A line of more or fewer than three rates is refused, as is one of more than lambda
  # alone when --mu gives the servers; with --mu, each lambda runs with those servers.
  printf '1 1 1\n2 1 1 5\n' >"$work/four"
  bad "line 2" --sweep "$work/four"
  printf '# lambda\n1\n2.5\n' >"$work/lambdas"
  run --sweep "$work/lambdas" --mu 1,1,1 --capacity 10 --episodes 300 --seed 6
  [ "$rc" = 0 ] && [ "$(wc -l <"$work/out")" = 2 ] || fail "--sweep with --mu: exit $rc: $out $err"
  sed -n 2p "$work/out" | "$JSON" >"$work/lambda2" || fail "--sweep with --mu: not JSON"
  json single --lambda 2.5 --mu 1,1,1 --capacity 10 --episodes 300 --seed 6
  diff <(figures single) <(figures lambda2) >/dev/null || fail "--sweep with --mu: line 2 is not the run of lambda 2.5"
  printf '1\n2 1\n' >"$work/extra"
  bad "line 2" --sweep "$work/extra" --mu 1,2
  bad "line 2" --sweep "$work/rates" --mu 1,2
  bad --capacity --sweep "$work/rates" --capacity 1
  # A failed write ends the sweep with exit status 1.
  "$QS" --sweep "$work/rates" --episodes 5 --seed 1 >/dev/full 2>"$work/err"
  [ $? = 1 ] && grep -q "standard output" "$work/err" || fail "--sweep >/dev/full: $(cat "$work/err")"
}

# E[L(t)] from an empty system on t = 0, 0.025, ..., 14, by the forward equations of the
# queue written from its description, integrated by Runge-Kutta in steps of 0.0025.
forward_equations() {
  awk -v l="$1" -v a="$2" -v b="$3" 'function deriv(p, d,   n) {
      for (n = 0; n <= 18; n++) d[n] = 0
      # states: 0 empty, 1 one at server 1, 2 one at server 2, n + 1 for n = 2..17
      d[0] += -l * p[0] + a * p[1] + b * p[2]
      d[1] += l / 2 * p[0] - (a + l) * p[1] + b * p[3]
      d[2] += l / 2 * p[0] - (b + l) * p[2] + a * p[3]
      d[3] += l * (p[1] + p[2]) - (a + b + l) * p[3] + (a + b) * p[4]
      for (n = 3; n <= 16; n++) d[n + 1] += l * p[n] - (a + b + l) * p[n + 1] + (a + b) * p[n + 2]
      d[18] += l * p[17] - (a + b) * p[18]
    }
    function mean(p,   n, m) { m = p[1] + p[2]; for (n = 2; n <= 17; n++) m += n * p[n + 1]; return m }
    BEGIN {
      for (n = 0; n <= 18; n++) p[n] = 0
      p[0] = 1; h = 0.0025
      printf "%.12f\n", mean(p)
      for (j = 1; j <= 560; j++) {
        for (s = 0; s < 10; s++) {
          deriv(p, k1); for (n = 0; n <= 18; n++) q[n] = p[n] + h / 2 * k1[n]
          deriv(q, k2); for (n = 0; n <= 18; n++) q[n] = p[n] + h / 2 * k2[n]
          deriv(q, k3); for (n = 0; n <= 18; n++) q[n] = p[n] + h * k3[n]
          deriv(q, k4); for (n = 0; n <= 18; n++) p[n] += h / 6 * (k1[n] + 2 * k2[n] + 2 * k3[n] + k4[n])
        }
        printf "%.12f\n", mean(p)
      }
    }'
}

# The points of the polyline with this id in data units, one "t L" a line, read from the
# page's pixels through the axes' ticks.
points() { python3 "$HERE/svg_check.py" points "$1" "$2"; }

svg_checks() {
  command -v xmllint >/dev/null || { fail "xmllint (libxml2-utils) is missing"; return; }
  local plot=$work/plot.svg
  json episodes --lambda 4 --mu1 1 --mu2 1.5 --episodes 4000 --seed 5 --svg "$plot"
  xmllint --noout "$plot" || fail "--svg: not well-formed XML"
  [ "$(xmllint --xpath "name(/*)" "$plot") $(xmllint --xpath "namespace-uri(/*)" "$plot")" = \
    "svg http://www.w3.org/2000/svg" ] || fail "--svg: the root is not an SVG element"
  # The exact curve: E[L(t)] on the grid, as the forward equations give it.
  points "$plot" exact >"$work/exact"
  forward_equations 4 1 1.5 >"$work/oracle"
  [ "$(wc -l <"$work/exact")" = 561 ] || fail "--svg: the exact curve has $(wc -l <"$work/exact") points, not 561"
  paste -d' ' "$work/exact" "$work/oracle" | awk '{ t = 14 * (NR - 1) / 560; d = $2 - $3
      if ((d > 1e-7 || d < -1e-7) || ($1 - t > 1e-12 || t - $1 > 1e-12)) { print "t " $1 ": " $2 " against " $3; bad = 1 } }
      END { exit bad }' >"$work/diff" || fail "--svg: the exact curve is not E[L(t)]: $(head -3 "$work/diff")"
  # The simulated mean lies about it, the stationary line at the chain's E[L].
  points "$plot" simulated | paste -d' ' - "$work/oracle" | awk '{ d = $2 - $3; if (d > 0.25 || d < -0.25) bad = 1 }
      END { exit bad || NR != 561 }' || fail "--svg: the episodes' mean L(t) is far from E[L(t)]"
  points "$plot" stationary | awk -v l="$(key episodes theory.mean_l)" '{ d = $2 - l; if (d > 1e-9 || d < -1e-9) bad = 1 }
      END { exit bad || NR != 2 }' || fail "--svg: the stationary line is not at $(key episodes theory.mean_l)"
  # Every stroke in the page's pixels: none under a transform that would scale it.
  python3 "$HERE/svg_check.py" strokes "$plot" || fail "--svg: a line is drawn under a scaling transform"
  grep -q "time t" "$plot" && grep -q "number in system L" "$plot" && grep -q "exact E\[L(t)\]" "$plot" ||
    fail "--svg: axis labels or legend missing"

  # A path: its first stretch as steps of whole numbers from 0 to 17.
  json path --lambda 3 --mu1 1 --mu2 2 --horizon 500 --seed 2 --svg "$plot"
  xmllint --noout "$plot" || fail "--svg of a path: not well-formed XML"
  points "$plot" path | awk 'NR == 1 && ($1 > 1e-9 || $1 < -1e-9 || $2 > 1e-9 || $2 < -1e-9) { bad = 1 }
      { n = int($2 + 0.5); if ($2 - n > 1e-9 || n - $2 > 1e-9 || n < 0 || n > 17 || $1 < t - 1e-9) bad = 1; t = $1 }
      END { exit bad || NR != 4001 }' || fail "--svg of a path: not 2000 steps of L from 0"

  bad --svg --svg "$work/no/such/dir/plot.svg" "${R[@]}"
  "$QS" "${R[@]}" --lambda 1 --seed 1 --svg /dev/full >/dev/null 2>"$work/err"
  [ $? = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q "plot" "$work/err" ||
    fail "--svg /dev/full: $(cat "$work/err")"
}

# Any servers and room: --mu 3,5 --capacity 17 is --mu1 3 --mu2 5 to the bit; the worked
# example's exact figures are the M/M/3/10 closed form, its run within its intervals and
# the README's table the program's own; unequal rates past 12 servers get no theory and
# say why; only whole episodes enter the means; intervals come from many chunks of one
# episode each and from a path cut short.
servers_checks() {
  local args
  for args in "--lambda 4 --episodes 3000 --seed 7" "--lambda 4 --horizon 20000 --seed 7" "--episodes 50 --seed 3" \
              "--lambda 4 --episodes 2 --max-events 123 --seed 5"; do
    # shellcheck disable=SC2086
    json pair $args --mu1 3 --mu2 5
    # shellcheck disable=SC2086
    json list $args --mu 3,5 --capacity 17
    diff <(figures pair) <(figures list) >/dev/null || fail "$args: --mu 3,5 --capacity 17 is not --mu1 3 --mu2 5"
  done
  [ "$(key list servers) $(key list capacity) $(key list 'mu\[1\]') $(key list mu2)" = "2 17 5 5" ] ||
    fail "--mu 3,5: $(cat "$work/list.json")"

  # The worked example: M/M/3/10, lambda 2.5, mu 1. The closed form: p_n = p_0 a^n / n!
  # up to 3, then p_3 (a / 3)^(n - 3), a = 2.5.
  local example=(--lambda 2.5 --mu 1,1,1 --capacity 10 --horizon 1e6 --seed 1)
  json mmc "${example[@]}"
  local name value got low high
  while read -r name value; do
    got=$(key mmc "theory.${name//[/\\[}")
    awk -v a="$got" -v b="$value" 'BEGIN { d = a - b; exit !(d < 1e-12 && d > -1e-12) }' ||
      fail "M/M/3/10: theory.$name $got, the closed form $value"
    low=$(key mmc "ci95.${name//[/\\[}\[0\]")
    high=$(key mmc "ci95.${name//[/\\[}\[1\]")
    awk -v lo="$low" -v hi="$high" -v b="$value" 'BEGIN { exit !(lo < b && b < hi) }' ||
      fail "M/M/3/10: the run's interval [$low, $high] of $name misses $value"
  done < <(awk 'BEGIN { a = 2.5; c = 3; k = 10; p[0] = 1; t = 1
      for (n = 1; n <= k; n++) { p[n] = p[n - 1] * a / (n < c ? n : c); t += p[n] }
      for (n = 0; n <= k; n++) { p[n] /= t; l += n * p[n]; if (n > c) q += (n - c) * p[n]; if (n >= c && n < k) w += p[n] }
      x = 2.5 * (1 - p[k])
      printf "mean_l %.15g\nmean_lq %.15g\nmean_w %.15g\nmean_wq %.15g\nblocking %.15g\n", l, q, l / x, q / x, p[k]
      printf "p_wait %.15g\nthroughput %.15g\np0 %.15g\nutilization[0] %.15g\n", w / (1 - p[k]), x, p[0], (l - q) / c }')
  [ "$(key mmc offered)" = $(($(key mmc arrivals) + $(key mmc lost))) ] || fail "offered is not arrivals plus lost"
  # The README shows this run's table: its rows are the program's.
  run "${example[@]}"
  local rows='^(E\[|throughput|P\(|utilization)'
  diff <(grep -E "$rows" <<<"$out") \
       <(sed -n '/^queuesim: lambda 2.5, 3 servers at mu 1, capacity 10, seed 1$/,/^wall time/p' "$HERE/../../README.md" |
         grep -E "$rows") >"$work/readme" || fail "the README's worked example is not this run's: $(cat "$work/readme")"

  # Thirteen unequal servers: no chain, the reason in the JSON and one line in the table.
  local thirteen=1,2,3,4,5,6,7,8,9,10,11,12,13
  json none --lambda 30 --mu "$thirteen" --capacity 20 --episodes 100 --seed 1
  [ "$(key none theory) $(key none episode_theory)" = "null null" ] && [[ "$(key none theory_missing)" == *"12 servers"* ]] ||
    fail "13 unequal servers: $(cat "$work/none.json")"
  run --lambda 30 --mu "$thirteen" --capacity 20 --episodes 100 --seed 1
  [ "$rc" = 0 ] && [ "$(grep -c "^no exact figures: .*12 servers" <<<"$out")" = 1 ] || fail "13 unequal servers: $out"
  # Sixty-four alike: the chain of the count, the closed form's E[L] beside the run's.
  json many --lambda 50 --mu "$(printf '1,%.0s' {1..63})1" --capacity 200 --episodes 200 --seed 1
  awk -v l="$(key many theory.mean_l)" 'BEGIN { exit !(l > 49.9 && l < 50.2) }' || fail "64 servers: $(key many theory.mean_l)"
  [ -n "$(key many episode_theory.mean_l)" ] && [ "$(key many 'utilization\[63\]')" != "" ] ||
    fail "64 servers: no episode theory or utilization: $(cat "$work/many.json" | cut -c1-300)"

  # Whole episodes only: of two episodes the second cut 5 events in, the means are the first's.
  json cut --lambda 4 --mu1 3 --mu2 5 --seed 5 --episodes 2 --max-events 123
  json first --lambda 4 --mu1 3 --mu2 5 --seed 5 --episodes 1
  [ "$(key cut episodes_run) $(key cut episodes_cut) $(key cut cut_events) $(key cut events)" = "1 1 5 123" ] ||
    fail "a cut episode: $(cat "$work/cut.json")"
  [ "$(key cut mean_l) $(key cut mean_w)" = "$(key first mean_l) $(key first mean_w)" ] ||
    fail "a cut episode enters the means: E[L] $(key cut mean_l), the whole one's $(key first mean_l)"
  json nothing --lambda 4 --mu1 3 --mu2 5 --seed 5 --max-events 44
  [ "$(key nothing episodes_run) $(key nothing mean_l) $(key nothing 'ci95.mean_l')" = "0 null null" ] ||
    fail "no whole episode: $(cat "$work/nothing.json")"

  # Each thread's chunk of one episode: the intervals merge, the same on any threads.
  json one --lambda 5000 --mu1 3000 --mu2 3000 --episodes 40 --seed 1 --threads 1
  json two --lambda 5000 --mu1 3000 --mu2 3000 --episodes 40 --seed 1 --threads 2
  awk -v lo="$(key two 'ci95.mean_l\[0\]')" -v hi="$(key two 'ci95.mean_l\[1\]')" 'BEGIN { exit !(hi - lo > 0.01) }' ||
    fail "chunks of one episode: ci95.mean_l [$(key two 'ci95.mean_l\[0\]'), $(key two 'ci95.mean_l\[1\]')]"
  diff <(figures one) <(figures two) >/dev/null || fail "chunks of one episode: --threads 2 differs from --threads 1"

  # A path cut short by --max-events: intervals from the batches of what ran.
  json short --lambda 4 --mu1 3 --mu2 5 --horizon 1e9 --max-events 4e6 --seed 1
  awk -v lo="$(key short 'ci95.mean_l\[0\]')" -v hi="$(key short 'ci95.mean_l\[1\]')" -v e="$(key short theory.mean_l)" \
    -v b="$(key short batch_means.batched_time)" -v t="$(key short sim_time)" \
    'BEGIN { exit !(lo < e && e < hi && b > 0.9 * t && b <= t) }' || fail "a path cut short: $(cat "$work/short.json")"
}

# The plot as viewers draw it: rendered by librsvg (rsvg-convert) at 1200 pixels wide,
# the exact curve is a thin red line (a column of the plot holds a few red pixels, the
# whole image well under 1 % red), as it is in headless Chromium's rendering.
render_checks() {
  command -v rsvg-convert >/dev/null || { fail "rsvg-convert (librsvg2-bin) is missing"; return; }
  local plot=$work/plot.svg
  json episodes --lambda 4 --mu1 1 --mu2 1.5 --episodes 4000 --seed 5 --svg "$plot"
  rsvg-convert -w 1200 "$plot" -o "$work/rsvg.png" || fail "rsvg-convert could not render the plot"
  local red median blue
  read -r _ red _ median _ _ _ blue < <(python3 "$HERE/svg_check.py" lines "$work/rsvg.png")
  awk -v r="$red" -v m="$median" -v b="$blue" 'BEGIN { exit !(r < 0.01 && m >= 1 && m <= 4 && b > 300) }' ||
    fail "rsvg-convert: red $red of the image, the exact curve $median pixels high in a column, blue $blue"

  local browser
  browser=$(command -v chromium || command -v chromium-browser) || { fail "chromium is missing"; return; }
  local flags=(--headless --disable-gpu --no-first-run --disable-background-networking --disable-component-update
               --disable-sync --user-data-dir="$work/chromium" --window-size=860,520 --screenshot="$work/chromium.png")
  [ "$(id -u)" = 0 ] && flags+=(--no-sandbox)
  timeout 60 "$browser" "${flags[@]}" "file://$plot" >"$work/chromium.log" 2>&1
  [ -s "$work/chromium.png" ] || { fail "chromium drew no screenshot: $(tail -3 "$work/chromium.log")"; return; }
  read -r _ red _ median _ _ _ blue < <(python3 "$HERE/svg_check.py" lines "$work/chromium.png")
  awk -v r="$red" -v m="$median" -v b="$blue" 'BEGIN { exit !(r < 0.01 && m >= 1 && m <= 3 && b > 200) }' ||
    fail "chromium: red $red of the image, the exact curve $median pixels high in a column, blue $blue"

  # A queue without a chain draws its runs alone, and says so in the legend.
  json free --lambda 30 --mu 1,2,3,4,5,6,7,8,9,10,11,12,13 --capacity 20 --episodes 200 --seed 1 --svg "$plot"
  xmllint --noout "$plot" && grep -q "no exact E\[L(t)\]" "$plot" && ! grep -q 'id="exact"' "$plot" ||
    fail "--svg without a chain: $(head -c 600 "$plot")"
  rsvg-convert -w 600 "$plot" -o "$work/free.png" || fail "rsvg-convert could not render the plot without a chain"
}

case "$part" in
  input) input_checks ;;
  json) json_checks ;;
  signals) signal_checks ;;
  write) write_checks ;;
  progress) progress_checks ;;
  threads) threads_checks ;;
  sweep) sweep_checks ;;
  svg) svg_checks ;;
  servers) servers_checks ;;
  render) render_checks ;;
  *) fail "no such part: $part" ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures queuesim check(s) failed" >&2
  exit 1
fi
echo "queuesim $part: all checks passed"
