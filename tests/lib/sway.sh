# shellcheck shell=bash
# sway for the tests: a private, headless one per test (pixman renderer, no
# input devices), run by the unprivileged test user with a home and runtime
# folder of its own, and the programs under test run as that user too.
#   start_sway <<<'output HEADLESS-1 resolution 1920x1080 position 0 0'
#                          starts sway with the configuration on stdin, once it
#                          answers; exports WAYLAND_DISPLAY and SWAYSOCK. Ended
#                          with the test, or by stop_sway, after which
#                          start_sway starts another
#   start_nested_sway      a second sway inside the first, on its Wayland backend
#   as_user COMMAND...     runs a command as the compositor's user, in its session
#   spawn OUT ERR COMMAND...
#                          the same in the background; SPAWNED is its pid
#   wait_views N [SECONDS], wait_no_views SECONDS
#                          waits for N saver surfaces (views named Form1), or none
# Copies of the programs under test go to $BIN (install_bin): the build tree may
# not be readable by that user.
[ -n "${LIB_COMMON:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/common.sh"
unset DISPLAY

needs sway swaymsg grim wtype

SWAY=""
NESTED=""
BIN="$E2E_TMP/bin"
WL_HOME="$E2E_TMP/home"
chmod 755 "$E2E_TMP"
mkdir -m 755 "$BIN" "$WL_HOME"
mkdir -m 700 "$WL_HOME/run"
as_user=(env -i PATH=/usr/bin:/bin HOME="$WL_HOME" XDG_RUNTIME_DIR="$WL_HOME/run" LANG=C.UTF-8)

# sway (a nested one first) and whatever it started go before the rest.
at_exit 'end_session "$SWAY" 2'
at_exit 'end_session "$NESTED" 2'

# Copies programs into $BIN, readable by the compositor's user.
install_bin() {
  local p
  for p in "$@"; do install -m 755 "$p" "$BIN/"; done
}

as_user() { "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" "$@"; }

SPAWNED=""
spawn() {
  local out=$1 err=$2
  shift 2
  "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" "$@" >"$out" 2>"$err" &
  SPAWNED=$!
}

sway_msg() { as_user swaymsg "$@" >/dev/null; }

# A screenshot of one output (or of all with no name) as a binary PPM in $1.
shot() {
  local file=$1 output=${2:-} taken="$WL_HOME/shot.ppm"
  if [ -n "$output" ]; then
    as_user grim -t ppm -o "$output" "$taken" || fail "grim -o $output failed"
  else
    as_user grim -t ppm "$taken" || fail "grim failed"
  fi
  mv "$taken" "$file"
}

# The size of the screenshot $1, as W x H.
shot_size() { head -c 20 "$1" | tr '\n' ' ' | awk '{print $2 "x" $3}'; }

# Whether the sway of process $1, its runtime folder $2, answers: sets its
# socket's name (relative to $2) in SWAY_DISPLAY and its IPC socket in SWAY_SOCK.
SWAY_DISPLAY=""
SWAY_SOCK=""
sway_answers() {
  SWAY_DISPLAY=$(cd "$2" && ls wayland-* 2>/dev/null | grep -v lock | head -n1) || true
  SWAY_SOCK=$(ls "$2"/sway-ipc.*.sock 2>/dev/null | head -n1) || true
  [ -n "$SWAY_DISPLAY" ] && [ -n "$SWAY_SOCK" ] &&
    WAYLAND_DISPLAY=${WAYLAND_DISPLAY:-$SWAY_DISPLAY} SWAYSOCK=$SWAY_SOCK as_user swaymsg -t get_version >/dev/null 2>&1 &&
    return 0
  ended "$1" && fail "sway ended at its start: $(cat "$3")"
  return 1
}

DROPPED=""
start_sway() {
  cat >"$WL_HOME/config"
  if [ -z "$DROPPED" ]; then
    drop_to_test_user "$WL_HOME" "$BIN"
    DROPPED=1
  fi
  setsid "${as_user[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    sway -c "$WL_HOME/config" >"$E2E_TMP/sway.log" 2>&1 &
  SWAY=$!
  wait_for --log "$E2E_TMP/sway.log" 10 "sway to answer" sway_answers "$SWAY" "$WL_HOME/run" "$E2E_TMP/sway.log"
  export WAYLAND_DISPLAY=$SWAY_DISPLAY SWAYSOCK=$SWAY_SOCK
}

# Starts a second sway inside the first (start_sway), on its Wayland backend,
# with the configuration on stdin, and points WAYLAND_DISPLAY and SWAYSOCK at it;
# OUTER_SWAYSOCK keeps the first's. Each of its outputs is a window of the first,
# and goes away, as no headless output of sway 1.7 can, when that window is
# closed (close_output NAME).
OUTER_SWAYSOCK=""
start_nested_sway() {
  local run="$WL_HOME/nested"
  mkdir -m 700 "$run"
  cat >"$WL_HOME/nested.conf"
  chown -R "$(stat -c %u "$WL_HOME/run")" "$run" "$WL_HOME/nested.conf"
  OUTER_SWAYSOCK=$SWAYSOCK
  setsid "${as_user[@]}" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$WL_HOME/run/$WAYLAND_DISPLAY" WLR_BACKENDS=wayland \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$WL_HOME/nested.conf" >"$E2E_TMP/nested.log" 2>&1 &
  NESTED=$!
  wait_for --log "$E2E_TMP/nested.log" 10 "the nested sway to answer" sway_answers "$NESTED" "$run" "$E2E_TMP/nested.log"
  export WAYLAND_DISPLAY="$run/$SWAY_DISPLAY" SWAYSOCK=$SWAY_SOCK
}
close_output() { SWAYSOCK=$OUTER_SWAYSOCK as_user swaymsg "[title=\"wlroots - $1\"] kill" >/dev/null; }

# Ends the sway of start_sway and whatever it started, so that start_sway can
# start another.
stop_sway() {
  end_session "$SWAY" 2
  SWAY=""
  rm -rf "${WL_HOME:?}/run/"*
}

# The number of saver surfaces (views named Form1) the compositor shows.
views() { as_user swaymsg -t get_tree | grep -c '"name": "Form1"' || true; }
views_at_least() { [ "$(views)" -ge "$1" ]; }

wait_views() {
  poll "${2:-10}" views_at_least "$1" || fail "$(views) saver surfaces mapped after ${2:-10} s, not $1"
}

wait_no_views() { wait_for "$1" "no saver surface mapped" no_views; }
no_views() { [ "$(views)" = 0 ]; }
