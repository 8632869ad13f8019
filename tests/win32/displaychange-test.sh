#!/usr/bin/env bash
# In the middle of an episode, a display change and a DPI change (the windows
# moved and sized by someone else, then told of it): each time the next
# screenshot shows the whole scene, the frame and the graph so far, long before
# the episode could have ended and drawn it anew. The DPI the message names (144)
# is not the monitor's, which the saver asks of the system: the scene stays at
# the monitor's 96 DPI.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

work="$(mktemp -d)"
trap 'end_job "${saver:-0}"; rm -rf "$work"' EXIT

# Polls the screen for up to 3 s until scenecheck finds the frame at scale $2 with
# the graph drawn; $1 names the change.
expect_scene() {
  local what=$1 scale=$2 t0
  t0=$(date +%s%3N)
  for _ in $(seq 15); do
    import -window root -depth 8 "$work/screen.ppm"
    if helper scenecheck "$work/screen.ppm" "$scale" >"$work/scene"; then
      read -r _ _ _ _ axis _ _ _ cyan <"$work/scene"
      if (( cyan > 0 )); then
        echo "ok $what: the whole scene at $scale times ($(cat "$work/scene")), seen after $(($(date +%s%3N) - t0)) ms"
        return 0
      fi
    fi
    sleep 0.2
  done
  fail "$what: no whole scene at $scale times within 3 s: $(cat "$work/scene")"
}

# A seed whose first episode has its first events within a second.
wine "$QS_BUILD/saverprobe.exe" --seed 11 >/dev/null &
saver=$!
helper wininfo QueueSaverForm1 20 >/dev/null || fail "no saver window"
expect_scene "the start" 1
helper monitors QueueSaverForm1 displaychange >/dev/null
expect_scene "a display change" 1
helper monitors QueueSaverForm1 dpichange 144 >/dev/null
expect_scene "a DPI change that names 144" 1
kill -0 "$saver" 2>/dev/null || fail "the saver ended on a change"
xdotool key x
wait_status "$saver" 3
[ "$status" = 0 ] || fail "after a key the saver's status is $status"
