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

# Whether the compositor has a window named $1 with the keyboard focus: it is
# up and active.
focused_window() {
  as_user swaymsg -t get_tree | python3 -c '
import json, sys
def nodes(n):
    yield n
    for child in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(child)
sys.exit(not any(n.get("name") == sys.argv[1] and n.get("focused") for n in nodes(json.load(sys.stdin))))' "$1"
}

# Whether the output shows something else than the screenshot $1.
painted_over() {
  shot "$E2E_TMP/now.ppm" HEADLESS-1
  [ "$(compare -metric AE "$E2E_TMP/now.ppm" "$1" null: 2>&1)" != 0 ]
}

for seat in "without a keyboard" "with a keyboard"; do
  [ "$seat" = "with a keyboard" ] && input_do keyboard
  for test in "/c 設定 Escape" "/c 設定 Return" "/c 設定 space" "/a Queue_Saver Return"; do
    read -r switch title key <<<"$test"
    title=${title//_/ }
    shot "$E2E_TMP/before.ppm" HEADLESS-1
    spawn "$E2E_TMP/out" "$E2E_TMP/err" "$BIN/queuesaver" "$switch"
    pid=$SPAWNED
    wait_for --log "$E2E_TMP/err" 10 "a window named '$title' with the focus" focused_window "$title"
    # Qt has taken the window's first configure, which brings it to the front,
    # once it shows its first frame.
    wait_for --log "$E2E_TMP/err" 10 "'$title' on the screen" painted_over "$E2E_TMP/before.ppm"
    # A key whose release alone reaches Qt (always on a seat without a
    # keyboard, now and then with one, as wtype's keyboard takes the seat's
    # place) is taken by the program for the end of the key that started it for
    # 250 ms after the window came to the front: a time the program sets,
    # waited out from the window's first frame.
    sleep 0.4
    as_user wtype -k "$key"
    poll 2 gone "$pid" || fail "$switch on a seat $seat: $key did not close '$title' within 2 s"
    wait_exit "$pid" 1
    [ "$EXIT_STATUS" = 0 ] || fail "$switch on a seat $seat: status $EXIT_STATUS after $key: $(cat "$E2E_TMP/err")"
    echo "ok: $switch on a seat $seat: $key closes '$title', status 0"
  done
done
