#!/usr/bin/env bash
# A screen whose default visual is direct colour (Xvfb -cc 5), at depths 24 and
# 16: its default colormap may hold anything (there a pixel of 0 shows yellow).
# /s takes a true-colour visual of the screen with a colormap of its own; module
# mode in a window of the default visual (as a daemon's may be) and the saver's
# own -window fill that window's colormap with a ramp. Each time a screenshot of
# the window, read through its own colormap, shows the frame in the fore colour
# and black beside it, and the saver ends with status 0.
#   direct_colour.sh path/to/queuesaver path/to/frame_check path/to/x_window
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
XW=$3

# Fails unless window $1 shows the frame (frame_check with the arguments after
# $2) and black to the right of the graph, where the scene draws nothing; $2
# names the case.
expect_scene() {
  local window=$1 what=$2 ox oy colours
  shift 2
  frame_in_window "$window" "$CHECK" "$@" || { cat "$E2E_TMP/check.txt"; fail "$what: no frame in the window"; }
  read -r _ ox oy _ < <(grep '^origin ' "$E2E_TMP/check.txt")
  colours=$(convert "$E2E_TMP/shot.ppm" -crop "16x150+$((ox + 708))+$((oy + 130))" -format %c histogram:info:- |
    sed 's/^ *[0-9]*: //' | cut -d' ' -f1 | sort -u | tr -d '\n')
  [ "$colours" = "(0,0,0)" ] || fail "$what: beside the graph the window shows $colours, not black"
  echo "ok $what: the frame in the fore colour ($(grep '^origin ' "$E2E_TMP/check.txt")), black beside it"
}

for depth in 24 16; do
  start_xvfb 1920x1080 "$depth" -cc 5
  class=$(xdpyinfo | awk '/default visual id/ {id=$4} $1 == "visual" && $3 == id {getline; print $2}')
  [ "$class" = DirectColor ] || fail "the server's default visual is $class, not DirectColor"
  coarse=()
  [ "$depth" -ge 24 ] || coarse=(--coarse)

  "$QS" /s &
  pid=$!
  id=$(wait_window '^Form1$')
  expect_scene "$id" "depth $depth, /s" "${coarse[@]}"
  request_end "$pid" key x
  [ "$EXIT_STATUS" = 0 ] || fail "depth $depth: a key ended /s with status $EXIT_STATUS"

  plain_window "$XW" 1000x600
  "$QS" -window-id "$WIN" &
  pid=$!
  expect_scene "$WIN" "depth $depth, a module in a window of the default visual" "${coarse[@]}"
  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "depth $depth: SIGTERM ended the module with status $EXIT_STATUS"
  kill "$HELPER"
  wait "$HELPER" 2>/dev/null || true

  "$QS" -window &
  pid=$!
  id=$(wait_window '^Queue Saver$')
  expect_scene "$id" "depth $depth, -window" "${coarse[@]}"
  request_end "$pid" TERM
  [ "$EXIT_STATUS" = "$(signal_status TERM)" ] || fail "depth $depth: SIGTERM ended -window with status $EXIT_STATUS"

  stop_xvfb
done
