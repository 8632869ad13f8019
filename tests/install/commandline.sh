#!/usr/bin/env bash
# queuesaver's command line, as installed. --help and --version: the text on
# stdout, nothing on stderr, status 0, wherever the option stands among the
# program's own options and whatever display there is or is not (none at all, one
# that does not exist, or a live one where a saver already holds the one-instance
# claim); stdout that cannot be written gives status 1 and one line on stderr. The
# version is the project's, and the usage names every switch and option that the
# manual page describes. An unknown option, a missing or bad value or an extra
# argument is refused: a line and the usage on stderr, status 1, no window. The
# options XScreenSaver may pass to any module are accepted and ignored, and a
# command line that starts with '/' is a Windows switch, whatever follows.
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
help|-help
help|-root -h
help|--root --help
help|-window-id 0x1 --help
help|-window --help
help|-window -geometry 400x300+0+0 --help
help|-fps -delay 20000 --help
help|--help --version
help|--help -bogus
version|--version
version|-version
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
for word in /s /c /p /a -root -window-id "-window " -geometry -fps -install -visual -delay --help --version \
  XSCREENSAVER_WINDOW "queuesaver(6)"; do
  grep -qF -- "$word" "$E2E_TMP/help.txt" || fail "--help does not name $word"
done
[ "$(wc -L <"$E2E_TMP/help.txt")" -le 80 ] || fail "--help has lines wider than 80 columns"
echo "ok --version: $(cat "$E2E_TMP/version.txt"); --help: $(wc -l <"$E2E_TMP/help.txt") lines"

# Refused: case: what stderr's first line says | usage or not | arguments: the
# usage follows when the line's form is wrong, not for a bad value alone.
# Nothing else is done, so it is the same with or without a display.
refused="unknown option '-bogus'|usage|-bogus
unknown option '--bogus'|usage|--bogus
unknown option '-bogus'|usage|-root -bogus --help
unknown option '-windows'|usage|-windows
unexpected argument 'extra'|usage|-root extra
unexpected argument '/s'|usage|-window /s
-window-id needs a value|usage|-window-id
not a window id: 'abc'|line|-window-id abc
-root takes no value|usage|--root=1
-delay needs a value|usage|-root -delay
not a delay in microseconds: 'soon'|line|-delay soon
-geometry is for -window only|usage|-geometry 400x300
not a geometry (WxH+X+Y): '400x'|line|-window -geometry 400x"

check_refused() {
  local display=$1 says usage args
  while IFS='|' read -r says usage args; do
    # shellcheck disable=SC2086
    run "$display" $args
    [ "$status" = 1 ] || fail "queuesaver $args (DISPLAY $display): status $status, not 1"
    [ ! -s "$E2E_TMP/out" ] || fail "queuesaver $args (DISPLAY $display) wrote to stdout: $(cat "$E2E_TMP/out")"
    [ "$(head -n1 "$E2E_TMP/err")" = "queuesaver: $says" ] ||
      fail "queuesaver $args (DISPLAY $display) said: $(head -n1 "$E2E_TMP/err")"
    if [ "$usage" = usage ]; then
      # The usage's first lines follow, as --help starts.
      tail -n +2 "$E2E_TMP/err" | head -n4 | cmp -s - <(head -n4 "$E2E_TMP/help.txt") ||
        fail "queuesaver $args (DISPLAY $display) gave no usage: $(cat "$E2E_TMP/err")"
    else
      [ "$(wc -l <"$E2E_TMP/err")" = 1 ] || fail "queuesaver $args (DISPLAY $display) said more: $(cat "$E2E_TMP/err")"
    fi
  done <<<"$refused"
}

check_cases unset
check_cases ":4711"
check_refused unset
check_refused ":4711"
echo "ok every case with no display and with a display that does not exist"

# A command line that starts with '/' is a Windows switch: the saver for /s with
# anything behind and for /x, which here has no display to start on.
for args in "/s --help" "/x" "/S -bogus" "/"; do
  # shellcheck disable=SC2086
  run unset $args
  [ "$status" = 1 ] && grep -q 'no X display' "$E2E_TMP/err" && [ ! -s "$E2E_TMP/out" ] ||
    fail "queuesaver $args with no display: status $status, stdout $(cat "$E2E_TMP/out"), stderr $(cat "$E2E_TMP/err")"
done
echo "ok /s with anything behind it, /x and a lone / start the saver"

# On a live display where a saver holds the claim, the texts are still printed, and
# no window appears.
start_xvfb 800x600
"$program" /s &
saver=$!
wait_saver $saver >/dev/null
before=$(xwininfo -root -children | grep -c '^ *0x' || true)
check_cases "$DISPLAY"
check_refused "$DISPLAY"
after=$(xwininfo -root -children | grep -c '^ *0x' || true)
[ "$before" = "$after" ] || fail "the root's windows went from $before to $after"
kill -0 "$saver" 2>/dev/null || fail "the running saver ended"
echo "ok every case beside a running saver, no window made ($before top-level windows)"

# Accepted and ignored: full screen beside the running saver, such a start is a
# second instance and ends at once with status 0, as /s does; in module mode the
# module runs in its window until SIGTERM.
for args in "-fps" "--fps --install --visual TrueColor --delay 20000" "-visual=default -delay=0" "/s --help"; do
  # shellcheck disable=SC2086
  run "$DISPLAY" $args
  [ "$status" = 0 ] && [ ! -s "$E2E_TMP/out" ] && [ ! -s "$E2E_TMP/err" ] ||
    fail "queuesaver $args beside a running saver: status $status, $(cat "$E2E_TMP/out" "$E2E_TMP/err")"
done
"$program" -root -fps -install -visual default -delay 20000 2>"$E2E_TMP/err" &
module=$!
# The options are read before the display is opened: the module took them once
# it is connected.
wait_for 5 "the module with the ignored options to open the display" x_connected "$module"
running "$module" || fail "-root with the ignored options ended by itself: $(cat "$E2E_TMP/err")"
status=0
kill "$module"
wait "$module" || status=$?
[ "$status" = 143 ] || fail "-root with the ignored options ended with status $status on SIGTERM"
echo "ok -fps, -install, -visual and -delay are accepted and ignored, with one dash or two"
kill "$saver"
wait "$saver" 2>/dev/null || true

# Output that cannot be written is a failure, said once.
for option in --help --version; do
  status=0
  env -u DISPLAY "$program" "$option" >/dev/full 2>"$E2E_TMP/err" || status=$?
  [ "$status" = 1 ] || fail "$option > /dev/full: status $status"
  [ "$(wc -l <"$E2E_TMP/err")" = 1 ] && grep -q '^queuesaver: ' "$E2E_TMP/err" ||
    fail "$option > /dev/full: stderr $(cat "$E2E_TMP/err")"
done
echo "ok > /dev/full: status 1, $(cat "$E2E_TMP/err")"
