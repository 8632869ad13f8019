#!/usr/bin/env bash
# A desktop scale beyond any display's (Xft.dpi 5000 and 20000 at the start, and
# 5000 merged while the saver runs at 96) on a 1920 x 1080 screen: the scene is
# drawn at eight times at most and its buffer holds no more than the screen, so
# the saver's peak resident memory stays within 64 MiB; it keeps running and a
# key ends it with status 0.
#   huge_scale.sh path/to/queuesaver path/to/frame_check
source "$(dirname "$0")/lib.sh"
QS=$1
CHECK=$2
start_xvfb 1920x1080
limit_kib=$((64 * 1024))

# The peak resident memory of process $1 in KiB, as the kernel counts it.
peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$1/status"; }

# Whether the screen shows the scene larger than the screen: its lit part spans
# the screen's width, which the scene at 1:1 (700 pixels) never does.
drawn_large() {
  import -window root -depth 8 "$E2E_TMP/shot.ppm"
  [ "$(convert "$E2E_TMP/shot.ppm" -trim -format %w info:)" -ge 1900 ]
}

# Fails unless process $1 holds no more than the limit at its peak once the show
# has drawn the scene at its huge scale (its buffer made, its first frames
# drawn); then ends it with a key. $2 names the case.
expect_bounded() {
  local pid=$1 what=$2 peak
  wait_for 10 "$what: the scene drawn larger than the screen" drawn_large
  running "$pid" || { wait "$pid" && status=0 || status=$?; fail "$what: the saver ended (status $status)"; }
  peak=$(peak_kib "$pid")
  [ "$peak" -le "$limit_kib" ] || fail "$what: peak resident memory $peak KiB, more than $limit_kib KiB"
  echo "ok $what: peak resident memory $peak KiB"
  request_end "$pid" key x
  [ "$EXIT_STATUS" = 0 ] || fail "$what: a key ended the saver with status $EXIT_STATUS"
  echo "ok $what: a key ended it with status 0 in $EXIT_MS ms"
}

for dpi in 5000 20000; do
  echo "Xft.dpi: $dpi" | xrdb -merge
  "$QS" /s &
  pid=$!
  wait_saver "$pid" >/dev/null
  expect_bounded "$pid" "Xft.dpi $dpi from the start"
done

echo 'Xft.dpi: 96' | xrdb -merge
"$QS" /s &
pid=$!
wait_saver "$pid" >/dev/null
wait_scene "$pid" root
echo 'Xft.dpi: 5000' | xrdb -merge
expect_bounded "$pid" "Xft.dpi 5000 merged at 96"
