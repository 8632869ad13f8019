#!/usr/bin/env bash
# The real XScreenSaver daemon runs the installed module: with a test ~/.xscreensaver
# whose only program is queuesaver -root, `xscreensaver-command -activate` starts the
# module in the daemon's window and the scene's frame is drawn there; `-deactivate`
# ends the module within 1 s of the daemon's SIGTERM.
#   xscreensaver.sh path/to/build-dir path/to/frame_check [depth]
# With QS_E2E_SCREENSHOT=file.png the screenshot that passed is kept there. The
# display is 24 bits deep unless a depth is given (16: the daemon's window is
# 16-bit true colour, and the frame is checked with that display's coarser
# colours).
#
# The daemon launches no module as root, so run as root it and xscreensaver-command
# run as the unprivileged test user, over an installed copy that this user can read.
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1
CHECK=$2
DEPTH=${3:-24}
coarse=()
[ "$DEPTH" -ge 24 ] || coarse=(--coarse)

needs xscreensaver xscreensaver-command

chmod 755 "$E2E_TMP"
prefix="$E2E_TMP/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
module="$prefix/libexec/xscreensaver/queuesaver"

HOME_DIR="$E2E_TMP/home"
mkdir -m 755 "$HOME_DIR"
mkdir -m 700 "$HOME_DIR/run"
cat >"$HOME_DIR/.xscreensaver" <<EOF
mode:		one
selected:	0
lock:		False
splash:		False
fade:		False
unfade:		False
timeout:	1:00:00
cycle:		0:00:00
dpmsEnabled:	False
grabDesktopImages: False
programs:	\\
		$module -root		\\n\\

EOF
# No reset between the readiness probe's connection and the daemon's: a server
# that resets when its last client goes may refuse the daemon for that moment.
start_xvfb 1280x1024 "$DEPTH"
as_user=(env HOME="$HOME_DIR" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$HOME_DIR/run")
drop_to_test_user "$HOME_DIR"
start_xscreensaver

"${as_user[@]}" xscreensaver-command -activate >"$E2E_TMP/command.log" 2>&1 ||
  fail "xscreensaver-command -activate: $(cat "$E2E_TMP/command.log")"

# The module: the queuesaver process in the daemon's session.
saver=$(session_module "$DAEMON" 10) ||
  fail "the daemon started no queuesaver within 10 s: $(cat "$E2E_TMP/daemon.log")"
echo "module: $(tr '\0' ' ' <"/proc/$saver/cmdline")"
window=$(tr '\0' '\n' <"/proc/$saver/environ" | sed -n 's/^XSCREENSAVER_WINDOW=//p')
[ -n "$window" ] || fail "the daemon set no XSCREENSAVER_WINDOW"
echo "daemon's window: $window, $(window_size "$window"), depth $(xwininfo -id "$window" | awk '/Depth:/ {print $2}')"

# The scene in the daemon's window.
passed=0
frame_in_window "$window" "$CHECK" "${coarse[@]}" && passed=1
cat "$E2E_TMP/check.txt"
[ "$passed" = 1 ] || cat "$E2E_TMP/daemon.log"
[ "$passed" = 1 ] || fail "no screenshot of the daemon's window showed the scene's frame (last check above)"
echo "ok frame found in the daemon's window on screenshot $SHOT"
if [ -n "${QS_E2E_SCREENSHOT:-}" ]; then convert "$E2E_TMP/shot.ppm" "$QS_E2E_SCREENSHOT"; fi
# The module draws into the daemon's window itself and makes no window inside it.
children=$(xwininfo -children -id "$window" | awk '/ child(ren)?[:.]$/ { print $1 }')
[ "$children" = 0 ] || fail "the daemon's window has child windows: $(xwininfo -children -id "$window")"
running "$saver" || fail "the module ended by itself"

asked=$(now_ms)
"${as_user[@]}" xscreensaver-command -deactivate >"$E2E_TMP/command.log" 2>&1 ||
  fail "xscreensaver-command -deactivate: $(cat "$E2E_TMP/command.log")"
# The daemon ends xscreensaver-gfx, which sends the module SIGTERM ("killing pid")
# and exits without waiting for it: a module that has ended but is not yet reaped
# counts as gone. On a loaded machine the daemon's own part may take seconds.
expect_module_gone "$saver" -deactivate "$asked" "$E2E_TMP/daemon.log" "killing pid $saver "
grep -i 'queuesaver\|deactivat\|killing' "$E2E_TMP/daemon.log" || true
