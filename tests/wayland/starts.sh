#!/usr/bin/env bash
# Every output covered at once: ten starts of queuesaver /s on a sway with two
# outputs of different sizes, the second made before the start or just after
# it, the scene's output the smaller or the larger. In the frames the compositor
# shows from the exec on (copied every 30 ms, so that between copies it may scan
# a full-screen surface out, as between screenshots), every output is black and
# the scene's shows its whole static frame and none of the desktop's grey within
# 1 s; then a key or a pointer move (after the first, which latches) ends it
# within 300 ms with status 0.
#   starts.sh <queuesaver> <wayland_probe> <frame_check> <input_device> <cover_watch>
source "$(dirname "$0")/lib.sh"
install_bin "$1" "$3" "$5"

# Waits up to $2 seconds for a line starting with $1 in the watch's report.
watch_says() {
  POLL_EVERY=0.01 poll "$2" watch_said "$1" ||
    fail "round $round: the watch said no '$1' within $2 s: $(cat "$E2E_TMP/watch" "$E2E_TMP/watch.err")"
}
watch_said() {
  grep "^$1" "$E2E_TMP/watch" >/dev/null && return 0
  grep "^not covered" "$E2E_TMP/watch" >/dev/null && fail "round $round ($second made $when the start): $(cat "$E2E_TMP/watch")"
  return 1
}

# Makes the second output, of size $1.
second_output() {
  sway_msg create_output
  sway_msg output HEADLESS-2 resolution "$1"
}

for round in $(seq 1 10); do
  # Rounds 1-5: the scene's output 1280x800 beside a 1920x1080 one; 6-10 the
  # other way round. Odd rounds make the second output before the start, even
  # ones just after it; every round on a sway of its own, so every output is new.
  if [ "$round" -le 5 ]; then first=1280x800 second=1920x1080; else first=1920x1080 second=1280x800; fi
  when=before
  [ $((round % 2)) = 0 ] && when=after
  start_sway <<CFG
output HEADLESS-1 resolution $first position 0 0
CFG
  start_input "$4"
  input_do keyboard
  input_do move 400 300
  [ "$when" = before ] && second_output "$second"
  rm -f "$E2E_TMP/watch" # the last round's report, which the wait could read first
  spawn "$E2E_TMP/watch" "$E2E_TMP/watch.err" "$BIN/cover_watch" --outputs 2 --every 30 --within 1000 \
    --check "$BIN/frame_check" --keep -- "$BIN/queuesaver" /s
  watch=$SPAWNED
  watch_says started 5
  [ "$when" = after ] && second_output "$second"
  watch_says covered 5
  # Ends it: odd rounds by a key, even ones by a pointer move after the latch.
  if [ $((round % 2)) = 1 ]; then
    how="a key"
    asked=$(now_ms)
    input_do key a
  else
    how="a pointer move"
    input_do move 1 0
    asked=$(now_ms)
    input_do move 1 0
  fi
  watch_says ended 2
  read -r _ status at < <(grep '^ended' "$E2E_TMP/watch")
  [ "$status" = 0 ] || fail "round $round: $how ended it with status $status"
  [ $((at - asked)) -le 300 ] || fail "round $round: $how took $((at - asked)) ms to end it (more than 300)"
  wait "$watch" 2>/dev/null || true
  echo "ok: round $round (the scene's output $first, a $second one made $when the start):" \
    "$(grep '^covered' "$E2E_TMP/watch") ms, $how ended it in $((at - asked)) ms"
  stop_sway
done
