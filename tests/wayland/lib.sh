# shellcheck shell=bash
# Shared helpers of the Wayland tests: a private sway per test (headless backend,
# pixman renderer, no input devices) run by an unprivileged user with its own
# HOME and XDG_RUNTIME_DIR, and the programs under test run as that user too.
#   source lib.sh; start_sway <<<'output HEADLESS-1 resolution 1920x1080 position 0 0'
# Copies of the programs under test go to $BIN (the build tree may not be
# readable by that user). as_user runs a command as the compositor's user, sway_msg
# and shot talk to the compositor.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"
unset DISPLAY

for program in sway swaymsg grim wtype; do
  command -v $program >/dev/null || fail "$program is not installed (scripts/setup.sh --tests installs it)"
done

SWAY=""
BIN="$E2E_TMP/bin"
WL_HOME="$E2E_TMP/home"
chmod 755 "$E2E_TMP"
mkdir -m 755 "$BIN" "$WL_HOME"
mkdir -m 700 "$WL_HOME/run"
as_user=(env -i PATH=/usr/bin:/bin HOME="$WL_HOME" XDG_RUNTIME_DIR="$WL_HOME/run" LANG=C.UTF-8)

# sway (a nested one first) and whatever it started go first, then the rest.
NESTED=""
sway_cleanup() {
  end_session "$NESTED" 100
  end_session "$SWAY" 100
  e2e_cleanup
}
trap sway_cleanup EXIT

# Copies programs into $BIN, readable by the compositor's user.
install_bin() {
  local p
  for p in "$@"; do install -m 755 "$p" "$BIN/"; done
}

# Runs a command as the compositor's user, in its session.
as_user() { "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" SWAYSOCK="$SWAYSOCK" "$@"; }

# Starts a command as that user in the background, its output in $1 and its
# errors in $2, and sets SPAWNED to its pid (the command's own: signals reach it).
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

# Starts sway with the configuration on stdin and waits for its sockets; exports
# WAYLAND_DISPLAY and SWAYSOCK for as_user. After stop_sway it starts another.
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
  local n
  for n in $(seq 1 200); do
    WAYLAND_DISPLAY=$(cd "$WL_HOME/run" && ls wayland-* 2>/dev/null | grep -v lock | head -n1) || true
    SWAYSOCK=$(ls "$WL_HOME"/run/sway-ipc.*.sock 2>/dev/null | head -n1) || true
    if [ -n "$WAYLAND_DISPLAY" ] && [ -n "$SWAYSOCK" ] && as_user swaymsg -t get_version >/dev/null 2>&1; then
      export WAYLAND_DISPLAY SWAYSOCK
      return 0
    fi
    kill -0 "$SWAY" 2>/dev/null || fail "sway ended at start: $(cat "$E2E_TMP/sway.log")"
    sleep 0.05
  done
  fail "sway did not start within 10 s: $(cat "$E2E_TMP/sway.log")"
}

# Starts a second sway inside the first (start_sway), on its Wayland backend,
# with the configuration on stdin, and points WAYLAND_DISPLAY and SWAYSOCK at it;
# OUTER_SWAYSOCK keeps the first's. Each of its outputs is a window of the first,
# and goes away, as no headless output of sway 1.7 can, when that window is
# closed (close_output NAME).
OUTER_SWAYSOCK=""
start_nested_sway() {
  local run="$WL_HOME/nested" n
  mkdir -m 700 "$run"
  cat >"$WL_HOME/nested.conf"
  chown -R "$(stat -c %u "$WL_HOME/run")" "$run" "$WL_HOME/nested.conf"
  OUTER_SWAYSOCK=$SWAYSOCK
  setsid "${as_user[@]}" XDG_RUNTIME_DIR="$run" WAYLAND_DISPLAY="$WL_HOME/run/$WAYLAND_DISPLAY" WLR_BACKENDS=wayland \
    WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$WL_HOME/nested.conf" >"$E2E_TMP/nested.log" 2>&1 &
  NESTED=$!
  for n in $(seq 1 200); do
    local display sock
    display=$(cd "$run" && ls wayland-* 2>/dev/null | grep -v lock | head -n1) || true
    sock=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n1) || true
    if [ -n "$display" ] && [ -n "$sock" ] && SWAYSOCK=$sock as_user swaymsg -t get_version >/dev/null 2>&1; then
      export WAYLAND_DISPLAY="$run/$display" SWAYSOCK=$sock
      return 0
    fi
    kill -0 "$NESTED" 2>/dev/null || fail "the nested sway ended at start: $(cat "$E2E_TMP/nested.log")"
    sleep 0.05
  done
  fail "the nested sway did not start within 10 s: $(cat "$E2E_TMP/nested.log")"
}
close_output() { SWAYSOCK=$OUTER_SWAYSOCK as_user swaymsg "[title=\"wlroots - $1\"] kill" >/dev/null; }

# Ends the sway of start_sway and whatever it started, so that start_sway can
# start another.
stop_sway() {
  end_session "$SWAY" 100
  SWAY=""
  rm -rf "${WL_HOME:?}/run/"*
}

# Waits up to $2 seconds (default 10) until $1 views named Form1 are mapped.
wait_views() {
  local want=$1 seconds=${2:-10} deadline have=0
  deadline=$(($(now_ms) + seconds * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    have=$(as_user swaymsg -t get_tree | grep -c '"name": "Form1"' || true)
    [ "$have" -ge "$want" ] && return 0
    sleep 0.05
  done
  fail "$have saver surfaces mapped after ${seconds}s, not $want"
}

# The screenshot of output $2 equals the probe's frame buffer $1 pixel for pixel.
# The last present may still be on its way: look again for a moment.
screen_is_frame() {
  local frame=$1 output=$2 try differ=""
  for try in 1 2 3 4 5; do
    shot "$E2E_TMP/screen-$output.ppm" "$output"
    differ=$(compare -metric AE "$E2E_TMP/screen-$output.ppm" "$frame" null: 2>&1) && break
    sleep 0.3
  done
  [ "$differ" = 0 ] || fail "output $output differs from the frame buffer in $differ pixels:" \
    "$(convert "$E2E_TMP/screen-$output.ppm" "$frame" -compose difference -composite -depth 8 txt:- |
      grep -v '#000000' | sed -n '2,6p' | cut -d' ' -f1 | tr '\n' ' ')(screen: $(convert \
      "$E2E_TMP/screen-$output.ppm" -depth 8 txt:- | grep -v '#000000' | sed -n '2,3p' | tr -s ' ' | tr '\n' ' '))"
}

# Output $2 shows the scene's whole static frame (frame_check $1 passes on its
# screenshot), at size $3 (W x H) when given: looked at up to 10 times 0.2 s
# apart, as a change may still be on its way; fails saying $4 otherwise. Sets
# LOOKS to the number of looks it took.
LOOKS=""
frame_on() {
  local check=$1 output=$2 size=${3:-} why=$4 shot="$E2E_TMP/frame-$2.ppm"
  for LOOKS in $(seq 1 10); do
    shot "$shot" "$output"
    { [ -z "$size" ] || [ "$(shot_size "$shot")" = "$size" ]; } && "$check" "$shot" >"$E2E_TMP/check" && return 0
    sleep 0.2
  done
  fail "$why: $output shows $(shot_size "$shot"), $(cat "$E2E_TMP/check")"
}

# Output $1 is black all over: one colour, (0, 0, 0). With $2 tries (1 unless
# given) 0.2 s apart, an output that has just come may turn black meanwhile.
output_black() {
  local colours try
  for try in $(seq 1 "${2:-1}"); do
    [ "$try" = 1 ] || sleep 0.2
    shot "$E2E_TMP/black-$1.ppm" "$1"
    colours=$(convert "$E2E_TMP/black-$1.ppm" -format %c histogram:info:- | awk '{print $3}' | sort -u | tr '\n' ' ')
    [ "$colours" = "#000000 " ] && return 0
  done
  fail "output $1 is not all black: $colours"
}

# The size of output $1's screenshot, as W x H.
shot_size() { head -c 20 "$1" | tr '\n' ' ' | awk '{print $2 "x" $3}'; }

# A headless sway has no pointer and no keyboard, so its seat offers none:
# input_device ($1) makes a pointer at once, and a keyboard on "keyboard",
# which live until the test ends. Commands to it (see input_device.cpp) go
# through input_do, which waits for its answer.
start_input() {
  install_bin "$1"
  mkfifo -m 666 "$E2E_TMP/input.in"
  "${as_user[@]}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$BIN/input_device" <"$E2E_TMP/input.in" \
    >"$E2E_TMP/input.out" 2>"$E2E_TMP/input.err" &
  exec 5>"$E2E_TMP/input.in"
  for _ in $(seq 1 100); do
    grep -q ready "$E2E_TMP/input.out" && return 0
    sleep 0.05
  done
  fail "no input device: $(cat "$E2E_TMP/input.err")"
}
input_do() {
  local before
  before=$(grep -c ok "$E2E_TMP/input.out" || true)
  echo "$*" >&5
  for _ in $(seq 1 100); do
    [ "$(grep -c ok "$E2E_TMP/input.out" || true)" -gt "$before" ] && return 0
    sleep 0.02
  done
  fail "the input device did not do '$*': $(cat "$E2E_TMP/input.err")"
}

# Waits up to $1 seconds until no saver surface is mapped.
wait_no_views() {
  local seconds=$1 deadline
  deadline=$(($(now_ms) + seconds * 1000))
  while [ "$(now_ms)" -lt "$deadline" ]; do
    as_user swaymsg -t get_tree | grep -q '"name": "Form1"' || return 0
    sleep 0.05
  done
  fail "a saver surface is still mapped after ${seconds}s"
}
