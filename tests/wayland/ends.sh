#!/usr/bin/env bash
# The cursor hidden over the Wayland saver (queuesaver /s on a headless sway),
# and each way of ending it, as on X: a key (wtype), a button, the wheel, a pointer move after the latch (the
# first move only latches) and the compositor's close request (swaymsg kill) end it with status 0, SIGTERM, SIGINT and
# SIGHUP by that signal within 100 ms; a compositor that does not answer gives up the start after 3 s
# (signals still end it) and a stopped one under the show delays no signal; a
# second /s, /c or /a for the same compositor and user ends at once with
# status 0 and leaves the first running; without WAYLAND_DISPLAY it is an X
# program (here: no X display, status 1); the settings dialog without Qt's
# Wayland plugin says so in one line; a compositor killed under it gives one
# line and status 1.
#   ends.sh <queuesaver> <wayland_probe> <frame_check> <input_device>
source "$(dirname "$0")/lib.sh"
install_bin "$1" "$(dirname "$1")/queuesaver-settings"
start_sway <<'CFG'
output HEADLESS-1 resolution 1280x720 position 0 0
CFG
start_input "$4"
CHECK=$3

# Starts the saver and waits until its surface is up; sets SAVER.
SAVER=""
start_saver() {
  spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/queuesaver" /s
  SAVER=$SPAWNED
  wait_views 1
  # Past the start: the first present is up, and input is read.
  LOOKS=0
  POLL_EVERY=0.1 poll 10 first_frame || fail "no whole scene on HEADLESS-1: $(cat "$E2E_TMP/check")"
}
first_frame() {
  running "$SAVER" || fail "the saver ended at start: $(cat "$E2E_TMP/err")"
  output_shows_frame "$CHECK" HEADLESS-1 ""
}

# How many white pixels a screenshot with the cursors drawn holds: the cursor's,
# since the scene has none (its colours are warm, cyan and black).
white_pixels() {
  as_user grim -c -t ppm "$WL_HOME/cursor.ppm" || fail "grim -c failed"
  convert "$WL_HOME/cursor.ppm" -fill black +opaque white -fill white -opaque white -format '%[fx:int(mean*w*h+0.5)]' info:
}

# Waits until the saver ends by itself and checks its status.
expect_end() {
  wait_exit "$SAVER" 5
  [ "$EXIT_STATUS" = 0 ] || fail "$1: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
  [ ! -s "$E2E_TMP/err" ] || fail "$1: errors: $(cat "$E2E_TMP/err")"
  echo "ok: $1 ends it with status 0"
}

# The cursor is hidden over the saver's surface, and back once it ends.
input_do move 300 200
[ "$(white_pixels)" -gt 0 ] || fail "no cursor on the screen before the saver"
start_saver
[ "$(white_pixels)" = 0 ] || fail "the cursor shows over the saver"
request_end "$SAVER" TERM
[ "$(white_pixels)" -gt 0 ] || fail "no cursor on the screen after the saver"
echo "ok: the cursor is hidden while it runs"

# The seat has a keyboard only while wtype's virtual one lives, and wtype types
# at once: its key goes down before the saver can bind the new keyboard, and the
# saver hears of it as a key held at the keyboard's enter, which counts.
start_saver
as_user wtype a
expect_end "a key"

start_saver
sway_msg seat - cursor press button1
sway_msg seat - cursor release button1
expect_end "a button"

start_saver
input_do wheel
expect_end "the wheel"

start_saver
sway_msg seat - cursor move 40 30
# A check that nothing happens for a time: the first move only latches.
expect_running "$SAVER" 0.5 "the first pointer move ended the saver: it only latches"
sway_msg seat - cursor move 1 0
expect_end "a pointer move after the latch"

start_saver
sway_msg '[app_id=queuesaver] kill'
expect_end "the compositor's close request"

for signal in TERM INT HUP; do
  start_saver
  request_end "$SAVER" "$signal"
  [ "$EXIT_STATUS" = "$(signal_status "$signal")" ] || fail "SIG$signal: status $EXIT_STATUS: $(cat "$E2E_TMP/err")"
  [ "$EXIT_MS" -le 100 ] || fail "SIG$signal took $EXIT_MS ms to end it, more than 100"
  echo "ok: SIG$signal ends it by that signal (status $EXIT_STATUS) in $EXIT_MS ms"
done

# The settings dialog with only the compositor to show it on and no Qt Wayland
# plugin (qt6-wayland is not installed here): one line and status 1, as with no
# display at all, not Qt's abort.
if ls /usr/lib/*/qt6/plugins/platforms/libqwayland* >/dev/null 2>&1; then
  echo "ok: (Qt's Wayland plugin is installed here: the dialog would open on the compositor; not run)"
else
  as_user "$BIN/queuesaver" /c >"$E2E_TMP/out4" 2>"$E2E_TMP/err4" && status=0 || status=$?
  [ "$status" = 1 ] && [ "$(wc -l <"$E2E_TMP/err4")" = 1 ] && grep -q "no Wayland platform plugin" "$E2E_TMP/err4" ||
    fail "/c on the compositor without Qt's Wayland plugin: status $status, $(cat "$E2E_TMP/err4")"
  echo "ok: /c on the compositor without Qt's Wayland plugin: status 1, $(cat "$E2E_TMP/err4")"
fi

# A compositor that does not answer: stopped, it takes the connection and says
# nothing. The start gives up after 3 s with one line and status 1; an end
# signal meanwhile ends it at once, by that signal; and stopped while the show
# runs, an end signal still ends it within 100 ms.
kill -STOP "$SWAY"
started=$(now_ms)
timeout 10 "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$BIN/queuesaver" /s >"$E2E_TMP/out5" 2>"$E2E_TMP/err5" && status=0 ||
  status=$?
took=$(($(now_ms) - started))
[ "$status" = 1 ] && [ "$(wc -l <"$E2E_TMP/err5")" = 1 ] && grep -q "did not answer" "$E2E_TMP/err5" ||
  fail "with the compositor stopped: status $status after $took ms, $(cat "$E2E_TMP/err5")"
[ "$took" -ge 2900 ] && [ "$took" -le 4500 ] || fail "with the compositor stopped it gave up after $took ms, not 3 s"
# The earlier start's connection waits in the stopped compositor's backlog too.
listening="$WL_HOME/run/$WAYLAND_DISPLAY"
waiting=$(socket_backlog "$listening")
spawn "$E2E_TMP/out5" "$E2E_TMP/err5" "$BIN/queuesaver" /s
SAVER=$SPAWNED
backlog_above() { [ "$(socket_backlog "$listening")" -gt "$waiting" ]; }
wait_for 5 "the saver's connection in the stopped compositor's backlog" backlog_above
request_end "$SAVER" TERM
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] && [ "$EXIT_MS" -le 100 ] ||
  fail "SIGTERM while waiting for the stopped compositor: status $EXIT_STATUS after $EXIT_MS ms"
kill -CONT "$SWAY"
echo "ok: a stopped compositor: one line and status 1 after $took ms; SIGTERM meanwhile ends it by that signal"
start_saver
kill -STOP "$SWAY"
# The show's requests wait for the stopped compositor.
requests_wait() { [ "$(unread_for "$SAVER")" -gt 0 ]; }
wait_for 5 "the show's requests to wait for the stopped compositor" requests_wait
request_end "$SAVER" TERM
kill -CONT "$SWAY"
[ "$EXIT_STATUS" = "$(signal_status TERM)" ] && [ "$EXIT_MS" -le 100 ] ||
  fail "SIGTERM with the compositor stopped under the show: status $EXIT_STATUS after $EXIT_MS ms: $(cat "$E2E_TMP/err")"
echo "ok: SIGTERM with the compositor stopped under the show ends it by that signal in $EXIT_MS ms"

# One instance per compositor and user: a second /s, the settings dialog and
# the password message beside a running saver all end at once with status 0
# (the dialogs claim the compositor the saver runs on).
start_saver
first=$SAVER
for switch in /s /c /a; do
  spawn "$E2E_TMP/out2" "$E2E_TMP/err2" "$BIN/queuesaver" $switch
  wait_exit "$SPAWNED" 2
  [ "$EXIT_STATUS" = 0 ] && [ ! -s "$E2E_TMP/err2" ] ||
    fail "$switch beside the saver: status $EXIT_STATUS: $(cat "$E2E_TMP/err2")"
  kill -0 "$first" 2>/dev/null || fail "$switch beside the saver ended it"
done
echo "ok: a second /s, /c and /a on the same compositor end at once with status 0"

# Forced onto X: without WAYLAND_DISPLAY the saver is an X program.
"${as_user[@]}" "$BIN/queuesaver" /s >"$E2E_TMP/out3" 2>"$E2E_TMP/err3" && status=0 || status=$?
[ "$status" = 1 ] && grep -q "no X display" "$E2E_TMP/err3" ||
  fail "without WAYLAND_DISPLAY and DISPLAY: status $status, $(cat "$E2E_TMP/err3")"
kill -0 "$first" 2>/dev/null || fail "an X start ended the Wayland saver"
echo "ok: without WAYLAND_DISPLAY it runs on X (none here: status 1)"

# The compositor goes away under it.
kill -KILL "$SWAY"
wait "$SWAY" 2>/dev/null || true
SWAY=""
wait_exit "$first" 5
[ "$EXIT_STATUS" = 1 ] || fail "with the compositor killed the status is $EXIT_STATUS, not 1"
[ "$(wc -l <"$E2E_TMP/err")" = 1 ] && grep -q "lost the connection to the Wayland compositor" "$E2E_TMP/err" ||
  fail "with the compositor killed it says: $(cat "$E2E_TMP/err")"
echo "ok: a compositor killed under it: one line, status 1"
