#!/usr/bin/env bash
# The real MATE screen saver runs the installed module from its desktop entry:
# mate-screensaver, in a D-Bus session of its own (dbus-run-session) and set to the
# one theme "screensavers-queuesaver", lists "Queue Saver" from
# share/applications/screensavers/queuesaver.desktop; `mate-screensaver-command
# --activate` runs the entry's Exec line and the scene's frame is drawn in the saver's
# window; `--deactivate` ends the module within 1 s of the saver's SIGTERM, and
# nothing of it is left. Then
# the real mate-screensaver-preferences, which starts the module on its preview
# area and sizes the area (480 x 300), shows the whole scene there within a second
# of the area's last size.
#   mate.sh path/to/build-dir path/to/frame_check
#
# mate-screensaver runs only modules that lie in /usr/libexec/xscreensaver (or
# /usr/lib/xscreensaver), so the module is installed under the prefix /usr of a
# private mount namespace: a tmpfs over /usr/libexec/xscreensaver holding the
# system's modules and this one, seen by nothing outside this test. Run as root, the
# saver and its commands run as the unprivileged test user, with a home of their own.
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1
CHECK=$2
MODULE_DIR=/usr/libexec/xscreensaver

needs mate-screensaver mate-screensaver-command mate-screensaver-preferences dbus-run-session gsettings unshare

# The test runs again inside its own mount namespace, where the module directory is
# a private copy.
if [ "${QS_MATE_NAMESPACE:-}" != 1 ]; then
  [ "$(id -u)" = 0 ] || { echo "SKIP: needs root for a private mount namespace"; exit 77; }
  # lib.sh's temporary folder of this outer run is not used.
  exec env QS_MATE_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
fi

# The saver's and the preferences' sessions go before the X server.
SAVER_SESSION=""
PREFS_SESSION=""
at_exit 'end_session "$SAVER_SESSION"'
at_exit 'end_session "$PREFS_SESSION"'

# The install: the package's layout under /usr, staged in a folder, with the module
# directory of this namespace holding the system's modules and the staged link.
chmod 755 "$E2E_TMP"
stage="$E2E_TMP/stage"
DESTDIR="$stage" cmake --install "$BUILD" --prefix /usr >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
# With the package installed here, the copy holds its link already: the staged one
# takes its place.
mkdir -p "$E2E_TMP/modules"
cp -a "$MODULE_DIR/." "$E2E_TMP/modules/" 2>/dev/null || true
mount --bind "$E2E_TMP/modules" "$MODULE_DIR" || fail "cannot mount over $MODULE_DIR in this namespace"
ln -sfn "$stage/usr/bin/queuesaver" "$MODULE_DIR/queuesaver"
desktop="$stage/usr/share/applications/screensavers/queuesaver.desktop"
[ -f "$desktop" ] || fail "no desktop entry installed"
grep -qx "Exec=$MODULE_DIR/queuesaver -root" "$desktop" || fail "the desktop entry's Exec: $(grep ^Exec "$desktop")"

HOME_DIR="$E2E_TMP/home"
mkdir -m 755 "$HOME_DIR"
mkdir -m 700 "$HOME_DIR/run"
start_xvfb 1280x1024
as_user=(env -i PATH="$PATH" HOME="$HOME_DIR" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$HOME_DIR/run"
  XDG_DATA_DIRS="$stage/usr/share:/usr/share" XDG_CONFIG_HOME="$HOME_DIR/.config" GSETTINGS_BACKEND=keyfile)
drop_to_test_user "$HOME_DIR"

# The saver's settings: this one theme, no lock, no idle start.
for setting in "mode 'single'" "themes ['screensavers-queuesaver']" "lock-enabled false" \
  "idle-activation-enabled false"; do
  # shellcheck disable=SC2086
  "${as_user[@]}" gsettings set org.mate.screensaver $setting || fail "gsettings set $setting"
done

# The session: the bus, the saver, and the modules it starts, ended together.
setsid "${as_user[@]}" dbus-run-session -- sh -c 'echo "$DBUS_SESSION_BUS_ADDRESS" >"$HOME/bus"; exec mate-screensaver --no-daemon --debug' \
  > >(stamp_lines >"$E2E_TMP/saver.log") 2>&1 &
SAVER_SESSION=$!

bus=""
answers() {
  if [ -s "$HOME_DIR/bus" ]; then
    bus=$(cat "$HOME_DIR/bus")
    "${as_user[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" mate-screensaver-command --query >"$E2E_TMP/query.log" 2>&1 &&
      return 0
  fi
  ended "$SAVER_SESSION" && fail "mate-screensaver ended: $(tail -20 "$E2E_TMP/saver.log")"
  return 1
}
poll 10 answers || fail "mate-screensaver did not answer within 10 s: $(tail -20 "$E2E_TMP/saver.log")"
command=("${as_user[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" mate-screensaver-command)

"${command[@]}" --activate >"$E2E_TMP/command.log" 2>&1 ||
  fail "mate-screensaver-command --activate: $(cat "$E2E_TMP/command.log")"

saver=$(session_module "$SAVER_SESSION" 10) ||
  fail "mate-screensaver started no queuesaver within 10 s: $(tail -30 "$E2E_TMP/saver.log")"
echo "module: $(tr '\0' ' ' <"/proc/$saver/cmdline")"
[ "$(tr '\0' ' ' <"/proc/$saver/cmdline")" = "$MODULE_DIR/queuesaver -root " ] ||
  fail "the module does not run the entry's Exec line"
window=$(tr '\0' '\n' <"/proc/$saver/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
[ -n "$window" ] || fail "mate-screensaver set no XSCREENSAVER_WINDOW"
echo "saver's window: $window, $(window_size "$window")"

passed=0
frame_in_window "$window" "$CHECK" && passed=1
cat "$E2E_TMP/check.txt"
[ "$passed" = 1 ] || tail -30 "$E2E_TMP/saver.log"
[ "$passed" = 1 ] || fail "no screenshot of the saver's window showed the scene's frame (last check above)"
echo "ok frame found in mate-screensaver's window on screenshot $SHOT"
if [ -n "${QS_E2E_SCREENSHOT:-}" ]; then convert "$E2E_TMP/shot.ppm" "$QS_E2E_SCREENSHOT"; fi
children=$(xwininfo -children -id "$window" | awk '/ child(ren)?[:.]$/ { print $1 }')
[ "$children" = 0 ] || fail "the saver's window has child windows: $(xwininfo -children -id "$window")"
running "$saver" || fail "the module ended by itself"

asked=$(now_ms)
"${command[@]}" --deactivate >"$E2E_TMP/command.log" 2>&1 ||
  fail "mate-screensaver-command --deactivate: $(cat "$E2E_TMP/command.log")"
# mate-screensaver sends the module SIGTERM as it writes "stopping job".
expect_module_gone "$saver" --deactivate "$asked" "$E2E_TMP/saver.log" "stopping job"
# Nothing of the module is left: no process, and no window of its own on the screen.
! pgrep -s "$SAVER_SESSION" -x queuesaver >/dev/null || fail "a queuesaver still runs after --deactivate"
hidden() { ! viewable "$window"; }
poll 5 hidden || fail "the saver's window is still shown"
"${command[@]}" --query >"$E2E_TMP/query.log" 2>&1 || true
grep -qi 'inactive' "$E2E_TMP/query.log" || fail "the saver is not inactive: $(cat "$E2E_TMP/query.log")"
echo "ok $(head -1 "$E2E_TMP/query.log")"

# --- The preferences' preview ---
# mate-screensaver-preferences starts the selected theme's module on its preview
# area and sizes the area afterwards: the scene must be whole in it within a
# second of the area's last size.
setsid "${as_user[@]}" DBUS_SESSION_BUS_ADDRESS="$bus" mate-screensaver-preferences >"$E2E_TMP/prefs.log" 2>&1 &
PREFS_SESSION=$!
preview=""
previews() {
  preview=$(pgrep -s "$PREFS_SESSION" -x queuesaver | head -n1) && return 0
  ended "$PREFS_SESSION" && fail "mate-screensaver-preferences ended: $(tail -20 "$E2E_TMP/prefs.log")"
  return 1
}
POLL_EVERY=0.01 poll 15 previews || fail "the preferences started no queuesaver within 15 s: $(tail -20 "$E2E_TMP/prefs.log")"
started=$(now_ms)
echo "preview module: $(tr '\0' ' ' <"/proc/$preview/cmdline")"
window=$(tr '\0' '\n' <"/proc/$preview/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
[ -n "$window" ] || window=$(tr '\0' '\n' <"/proc/$preview/cmdline" | sed -n '/^-window-id$/{n;p}')
[ -n "$window" ] || fail "no window named for the preview module"
# Every size the window takes, and the first whole scene after the last of them:
# watched for 5 s, a check that no later size comes within that time.
last="" sized=$started seen=""
while [ $(($(now_ms) - started)) -lt 5000 ]; do
  size=$(window_size "$window")
  if [ "$size" != "$last" ]; then
    echo "$(($(now_ms) - started)) ms: the preview is $size"
    last=$size sized=$(now_ms) seen=""
  fi
  if [ -z "$seen" ]; then
    import -window "$window" -depth 8 "$E2E_TMP/shot.ppm" 2>/dev/null || true
    if "$CHECK" "$E2E_TMP/shot.ppm" --scaled >"$E2E_TMP/check.txt" 2>&1; then seen=$(now_ms); fi
  fi
  sleep 0.05
done
cat "$E2E_TMP/check.txt"
[ -n "$seen" ] || fail "the preview at $last never showed the whole scene"
echo "ok the preview at $last shows the whole scene $((seen - sized)) ms after it took that size"
(( seen - sized <= 1000 )) || fail "the preview showed the scene only $((seen - sized)) ms after it was sized"
