#!/usr/bin/env bash
# No other user can keep the saver from running. Any local user may bind any name
# in the abstract socket namespace, the saver's claim "queuesaver-<uid>-<server>"
# among them. With a private runtime directory the claim lives there, out of
# other users' reach; without one a name held by another user (nobody, 65534,
# when the test runs as root), or by a socket that never says who holds it,
# counts as no instance of ours: /s runs, unguarded, and a key ends it with 0.
# Our own claim keeps a second instance out either way, the dialog's too (the
# claim handed over to the settings program).
#   foreign_claim.sh path/to/queuesaver path/to/hold_name
source "$(dirname "$0")/lib.sh"
QS=$1
HOLD=$2
start_xvfb 1280x800
name="queuesaver-$(id -u)-:${DISPLAY#:}"

# Starts hold_name (through the command prefix in the array "holder") on the
# claim's name, with its arguments after the name, and waits until it holds it.
hold() {
  rm -f "$E2E_TMP/hold" # the last holder's word, which the wait could read first
  "${holder[@]}" "$HOLD" "$name" "$@" >"$E2E_TMP/hold" 2>&1 &
  held_by=$!
  wait_for 5 "hold_name to hold $name" holds
}
holds() {
  has_line "$E2E_TMP/hold" held && return 0
  ended "$held_by" && fail "hold_name ended: $(cat "$E2E_TMP/hold")"
  return 1
}

# Fails unless the saver started with the command after $1 and $2 runs with its
# window shown and a key then ends it with 0; with $2 "alone" a second /s beside
# it must end at once and silently with 0 (the claim held), with "unguarded"
# nothing more is asked. $1 names the case.
expect_runs() {
  local what=$1 guard=$2
  shift 2
  "$@" /s &
  local first=$!
  wait_saver "$first" >/dev/null
  if [ "$guard" = alone ]; then
    "$@" /s >"$E2E_TMP/out" 2>&1 &
    expect_exit0 $! 2 "$what: a second instance did not end at once with status 0"
    [ ! -s "$E2E_TMP/out" ] || fail "$what: a second instance was not silent: $(cat "$E2E_TMP/out")"
  fi
  xdotool key x
  expect_exit0 "$first" 2 "$what: a key did not end the saver"
  echo "ok $what: the saver runs ($guard), and a key ends it with status 0"
}

without_dir=(env -u XDG_RUNTIME_DIR "$QS")
with_dir=("$QS")

# Our own claims, in the abstract namespace and in the runtime directory; the
# dialog holding the claim it was handed.
expect_runs "no runtime directory" alone "${without_dir[@]}"
for place in without_dir with_dir; do
  declare -n run=$place
  "${run[@]}" /c >/dev/null 2>&1 &
  dialog=$!
  wait_window '^設定$' >/dev/null
  "${run[@]}" /s >"$E2E_TMP/out" 2>&1 &
  expect_exit0 $! 2 "$place: the saver beside the dialog did not end at once with status 0"
  kill "$dialog"
  wait "$dialog" 2>/dev/null || true
  echo "ok $place: the dialog holds the claim handed over to it"
  unset -n run
done

# A name held by a socket of our own user that never listens: who holds it
# cannot be asked, so it keeps nothing out.
holder=()
hold silent
expect_runs "a name bound and never listening, no runtime directory" unguarded "${without_dir[@]}"
kill "$held_by"
wait "$held_by" 2>/dev/null || true

# Another user's holder.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null &&
  setpriv --reuid=$TEST_USER --regid=$TEST_USER --clear-groups test -x "$HOLD"; then
  holder=(setpriv "--reuid=$TEST_USER" "--regid=$TEST_USER" --clear-groups)
  for how in listening silent; do
    hold ${how/listening/}
    expect_runs "user $TEST_USER holding $name ($how), no runtime directory" unguarded "${without_dir[@]}"
    expect_runs "user $TEST_USER holding $name ($how), a runtime directory" alone "${with_dir[@]}"
    kill "$held_by"
    wait "$held_by" 2>/dev/null || true
  done
else
  echo "not root: another user's holder not tried"
fi
