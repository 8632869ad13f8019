#!/usr/bin/env bash
# One saver per X server however the display is named: with the saver running
# on one name of a server that also takes TCP connections, a second one on any
# other name of it (:N, :N.0, unix:N, localhost:N, 127.0.0.1:N, the host's name)
# ends at once and silently, whichever name came first. Module mode keeps its
# claim per window: a module on a window of that server runs beside it, and a
# second module on that window by another name of the server ends at once.
#
# The test runs in a network namespace of its own, where only the loopback is
# up (the host's name is given its addresses there), so the server's TCP port is
# reachable from nowhere else.
#   server_names.sh path/to/queuesaver path/to/frame_check path/to/x_window
if [ -z "${QS_OWN_NETWORK:-}" ]; then
  if [ "$(id -u)" = 0 ]; then
    exec env QS_OWN_NETWORK=1 unshare --net bash "$0" "$@"
  fi
  exec env QS_OWN_NETWORK=1 unshare --net --map-root-user bash "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3

ip link set lo up
host=$(hostname)
for address in $(getent ahostsv4 "$host" | awk '{print $1}' | sort -u); do
  ip -4 addr show dev lo | grep -q "inet $address/" || ip addr add "$address/32" dev lo
done
# Listening on TCP as well.
start_xvfb 1280x720 -listen tcp
n=${DISPLAY#:}
names=(":$n" ":$n.0" "unix:$n" "localhost:$n" "127.0.0.1:$n" "$host:$n")
for name in "${names[@]}"; do
  DISPLAY=$name xdpyinfo >/dev/null 2>&1 || fail "the server does not answer on $name"
done

for first in ":$n" "localhost:$n" "$host:$n"; do
  DISPLAY=$first "$QS" /s &
  saver=$!
  wait_saver $saver >/dev/null
  for name in "${names[@]}"; do
    for switch in /s /p; do
      DISPLAY=$name "$QS" $switch 4711 >"$E2E_TMP/out" 2>&1 &
      expect_exit0 $! 2 "beside a saver on $first, '$switch' on $name did not end at once with status 0"
      [ ! -s "$E2E_TMP/out" ] || fail "beside a saver on $first, '$switch' on $name was not silent: $(cat "$E2E_TMP/out")"
    done
  done
  kill -0 $saver 2>/dev/null || fail "the saver on $first ended"
  [ "$(xdotool search --onlyvisible --name '^Form1$' | wc -l)" = 1 ] || fail "not exactly one saver window beside $first"
  if [ "$first" = "localhost:$n" ]; then
    plain_window "$XW" 320x200
    DISPLAY=$first "$QS" -window-id "$WIN" &
    module=$!
    # The module runs: its frame is in the window.
    wait_scene $module "$WIN" --scaled
    running $module || fail "a module on $WIN through $first was kept out by the saver's claim"
    for name in ":$n" "127.0.0.1:$n" "$host:$n"; do
      DISPLAY=$name "$QS" -window-id "$WIN" >"$E2E_TMP/out" 2>&1 &
      expect_exit0 $! 2 "a second module on $WIN through $name did not end at once with status 0"
      [ ! -s "$E2E_TMP/out" ] || fail "a second module on $WIN through $name was not silent: $(cat "$E2E_TMP/out")"
    done
    request_end $module TERM
    [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "the module ended with status $EXIT_STATUS"
    kill "$HELPER"
  fi
  request_end $saver TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "the saver on $first ended with status $EXIT_STATUS"
  wait_no_window '^Form1$'
  echo "ok with the saver on $first, a second one on ${names[*]} ends at once"
done
