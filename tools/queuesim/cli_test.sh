#!/usr/bin/env bash
# queuesim as a script sees it: bad input gets exit status 2, nothing on stdout and
# one line on stderr naming the option, while the good forms beside it run; --json is
# always one valid JSON object (read by a strict reader), also when a run is cut short
# by --max-events or a signal; a failed write to stdout is exit status 1; the progress
# line shows on a terminal only, and not with --quiet.
#
#   cli_test.sh <queuesim> <json_lines> <part>    part: input, json, signals, write, progress
set -uo pipefail

QS=$1
JSON=$2
part=$3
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
  for text in "1e-6 to 1e6" "--max-events" "default 1e10" "--quiet" "130" "--episodes"; do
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
  for k in lambda mu1 mu2 horizon episodes seed max_events truncated stopped_by episodes_run sim_time mean_l mean_w \
           time_full arrivals lost completions1 completions2 events theory.mean_l theory.mean_w theory.blocking \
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

case "$part" in
  input) input_checks ;;
  json) json_checks ;;
  signals) signal_checks ;;
  write) write_checks ;;
  progress) progress_checks ;;
  *) fail "no such part: $part" ;;
esac

if [ "$failures" -gt 0 ]; then
  echo "$failures queuesim check(s) failed" >&2
  exit 1
fi
echo "queuesim $part: all checks passed"
