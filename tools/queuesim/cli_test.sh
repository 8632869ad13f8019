#!/usr/bin/env bash
# queuesim as a script sees it: bad input gets exit status 2, nothing on stdout and
# one line on stderr naming the option, while the good forms beside it run; --json is
# always one valid JSON object (read by a strict reader), also when a run is cut short
# by --max-events or a signal; a failed write to stdout is exit status 1; the progress
# line shows on a terminal only, and not with --quiet; the figures are the same on any
# number of threads, and a signal stops them all; a sweep file gives one JSON line per
# rate set, each the run of those rates; the plot is valid SVG whose exact curve is
# E[L(t)] as the forward equations give it.
#
#   cli_test.sh <queuesim> <json_lines> <part>
#   part: input, json, signals, write, progress, threads, sweep, svg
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
              "--svg" "exactly whole"; do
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

case "$part" in
  input) input_checks ;;
  json) json_checks ;;
  signals) signal_checks ;;
  write) write_checks ;;
  progress) progress_checks ;;
  threads) threads_checks ;;
  sweep) sweep_checks ;;
  svg) svg_checks ;;
  *) fail "no such part: $part" ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures queuesim check(s) failed" >&2
  exit 1
fi
echo "queuesim $part: all checks passed"
