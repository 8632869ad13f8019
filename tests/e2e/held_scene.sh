# shellcheck shell=bash
# What the clean-scene tests check once a probe holds its show, the same for the
# Linux saver and for the .scr under Wine. The sourcing test provides fail().
#   check_held_scene REPORT EVENT  the probe's report (its "scene ..." line) says
#                                  it held at EVENT, after a run that leaves traces
#                                  when the drawing is wrong, with no stray ink
#                                  and nothing missing; value NAME then reads it
#   check_clean_hold REPORT EVENT  the same for any run: held at EVENT, no stray
#                                  ink, nothing missing
#   check_screen_is_frame DIR      a screenshot (DIR/screen.ppm) equals the probe's
#                                  frame buffer, written to DIR/frame.ppm, 1920 x 1080
#   check_kept_schedule S SPEED    the hold came no sooner than the show's schedule
#                                  puts its event, S seconds of show time after the
#                                  start, on a clock running SPEED times real time:
#                                  the show never runs ahead of its pace

held_line=""
value() { sed -n "s/.* $1=\([0-9.]*\).*/\1/p" <<<"$held_line"; }

check_clean_hold() {
  local report=$1 event=$2
  held_line=$(grep '^scene ' "$report")
  [ "$(value event)" = "$event" ] || fail "held at event $(value event), not $event"
  [ "$(value stray)" = 0 ] || fail "$(value stray) device pixels of stray ink: $(grep '^stray at' "$report")"
  [ "$(value lost_elsewhere)" = 0 ] || fail "$(value lost_elsewhere) device pixels missing: $(grep '^lost at' "$report")"
}

check_held_scene() {
  check_clean_hold "$@"
  (( $(value episode) >= 2 )) || fail "held in episode $(value episode): fewer episodes than the seed gives"
  (( $(value busy) >= 20 )) || fail "only $(value busy) completions left a queue"
  (( $(value level) >= 3 )) || fail "only $(value level) in the system at the hold"
}

# The last present may still be on its way to the server: look again for a moment.
check_screen_is_frame() {
  local dir=$1 try differ=""
  [ "$(head -c 17 "$dir/frame.ppm" | tr '\n' ' ')" = "P6 1920 1080 255 " ] || fail "the frame buffer is not 1920 x 1080"
  for try in 1 2 3 4 5; do
    import -window root -depth 8 "$dir/screen.ppm"
    differ=$(compare -metric AE "$dir/screen.ppm" "$dir/frame.ppm" null: 2>&1) && break
    sleep 0.5
  done
  [ "$differ" = 0 ] || fail "the screen differs from the frame buffer in $differ pixels"
  echo "the screen shows the frame buffer exactly (try $try)"
}

check_kept_schedule() {
  local scheduled=$1 speed=$2
  awk -v s="$(value seconds)" -v k="$speed" -v t="$scheduled" 'BEGIN { exit !(s * k >= t) }' ||
    fail "held after $(value seconds) s at $speed times real speed: ahead of the show's $scheduled s"
}
