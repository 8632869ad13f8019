#!/usr/bin/env bash
# queuesaver --help and --version, as installed: the text on stdout, nothing on
# stderr, status 0, wherever the option stands and whatever display there is or is
# not (none at all, one that does not exist, or a live one where a saver already
# holds the one-instance claim); stdout that cannot be written gives status 1 and
# one line on stderr. The version is the project's, and the usage names every
# switch that the manual page describes.
#   commandline.sh path/to/build-dir project-version
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1
VERSION=$2

prefix="$E2E_TMP/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
program="$prefix/bin/queuesaver"

# Runs the program with the arguments after the first, under the display setting
# $1 ("unset" or a DISPLAY value); leaves status, stdout and stderr in files.
run() {
  local display=$1
  shift
  local env_args=(env -u DISPLAY -u WAYLAND_DISPLAY)
  [ "$display" = unset ] || env_args+=("DISPLAY=$display")
  status=0
  timeout 10 "${env_args[@]}" "$program" "$@" >"$E2E_TMP/out" 2>"$E2E_TMP/err" || status=$?
}

# case: expected text | arguments
cases="help|--help
help|-h
help|/s --help
help|-root -h
help|-window-id 0x1 --help
help|-window --help
help|--help --version
version|--version
version|/c --version
version|/a --version
version|-root --version
version|--version --help"

check_cases() {
  local display=$1 expect args
  while IFS='|' read -r expect args; do
    # shellcheck disable=SC2086
    run "$display" $args
    [ "$status" = 0 ] || fail "queuesaver $args (DISPLAY $display): status $status, stderr $(cat "$E2E_TMP/err")"
    [ ! -s "$E2E_TMP/err" ] || fail "queuesaver $args (DISPLAY $display) wrote to stderr: $(cat "$E2E_TMP/err")"
    cmp -s "$E2E_TMP/out" "$E2E_TMP/$expect.txt" || fail "queuesaver $args (DISPLAY $display) printed: $(cat "$E2E_TMP/out")"
  done <<<"$cases"
}

# The texts themselves.
run unset --version
[ "$status" = 0 ] || fail "--version: status $status"
[ "$(cat "$E2E_TMP/out")" = "queuesaver $VERSION" ] || fail "--version printed: $(cat "$E2E_TMP/out")"
cp "$E2E_TMP/out" "$E2E_TMP/version.txt"
run unset --help
[ "$status" = 0 ] || fail "--help: status $status"
cp "$E2E_TMP/out" "$E2E_TMP/help.txt"
head -n1 "$E2E_TMP/help.txt" | grep -q '^Usage: queuesaver' || fail "--help does not start with a usage line"
for word in /s /c /p /a -root -window-id "-window " --help --version XSCREENSAVER_WINDOW "queuesaver(6)"; do
  grep -qF -- "$word" "$E2E_TMP/help.txt" || fail "--help does not name $word"
done
[ "$(wc -L <"$E2E_TMP/help.txt")" -le 80 ] || fail "--help has lines wider than 80 columns"
echo "ok --version: $(cat "$E2E_TMP/version.txt"); --help: $(wc -l <"$E2E_TMP/help.txt") lines"

check_cases unset
check_cases ":4711"
echo "ok every case with no display and with a display that does not exist"

# On a live display where a saver holds the claim, the texts are still printed, and
# no window appears.
start_xvfb 800x600
"$program" /s &
saver=$!
wait_window '^Form1$' >/dev/null
before=$(xwininfo -root -children | grep -c '^ *0x' || true)
check_cases "$DISPLAY"
after=$(xwininfo -root -children | grep -c '^ *0x' || true)
[ "$before" = "$after" ] || fail "the root's windows went from $before to $after"
kill -0 "$saver" 2>/dev/null || fail "the running saver ended"
kill "$saver"
wait "$saver" 2>/dev/null || true
echo "ok every case beside a running saver, no window made ($before top-level windows)"

# Output that cannot be written is a failure, said once.
for option in --help --version; do
  status=0
  env -u DISPLAY "$program" "$option" >/dev/full 2>"$E2E_TMP/err" || status=$?
  [ "$status" = 1 ] || fail "$option > /dev/full: status $status"
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] && grep -q '^queuesaver: ' "$E2E_TMP/err" ||
    fail "$option > /dev/full: stderr $(cat "$E2E_TMP/err")"
done
echo "ok > /dev/full: status 1, $(cat "$E2E_TMP/err")"
