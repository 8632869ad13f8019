#!/usr/bin/env bash
# The settings dialog and the password message on Wayland (Qt's Wayland
# plugin, no X display): Escape closes the dialog and Return or Space its
# focused default button, Return closes the message, each with status 0, for a
# key typed with wtype on a seat that has a keyboard and on one that has none
# (there wtype's keyboard comes with its key, and Qt hears only its release).
#   dialogs.sh <queuesaver> <wayland_probe> <frame_check> <input_device> <cover_watch>
source "$(dirname "$0")/lib.sh"
ls /usr/lib/*/qt6/plugins/platforms/libqwayland* >/dev/null 2>&1 ||
  fail "Qt's Wayland plugin is not installed (scripts/setup.sh --tests installs qt6-wayland)"
install_bin "$1" "$(dirname "$1")/queuesaver-settings"
start_sway <<'CFG'
output HEADLESS-1 resolution 1280x720 position 0 0
CFG
start_input "$4"

# Waits up to 10 s for a window named $1.
wait_window_named() {
  for _ in $(seq 1 200); do
    as_user swaymsg -t get_tree | grep -qF "\"name\": \"$1\"" && return 0
    sleep 0.05
  done
  fail "no window named '$1' within 10 s: $(cat "$E2E_TMP/err")"
}

for seat in "without a keyboard" "with a keyboard"; do
  [ "$seat" = "with a keyboard" ] && input_do keyboard
  for test in "/c 設定 Escape" "/c 設定 Return" "/c 設定 space" "/a Queue_Saver Return"; do
    read -r switch title key <<<"$test"
    title=${title//_/ }
    spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/queuesaver" "$switch"
    pid=$SPAWNED
    wait_window_named "$title"
    # The window's first moments pass (a key's end then is the start's own).
    sleep 0.4
    as_user wtype -k "$key"
    for _ in $(seq 1 100); do running "$pid" && sleep 0.02; done
    running "$pid" && fail "$switch on a seat $seat: $key did not close '$title' within 2 s"
    wait_exit "$pid" 1
    [ "$EXIT_STATUS" = 0 ] || fail "$switch on a seat $seat: status $EXIT_STATUS after $key: $(cat "$E2E_TMP/err")"
    echo "ok: $switch on a seat $seat: $key closes '$title', status 0"
  done
done
