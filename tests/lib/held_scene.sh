# shellcheck shell=bash
# The probes that hold a seeded show at a chosen event (the Linux saver's and the
# .scr's under Wine), and what the tests check once one holds.
#   wait_held REPORT SECONDS PID ERRORS [WHAT]
#                                  waits up to SECONDS for "held" in the probe's
#                                  REPORT while the probe, process PID, runs; a
#                                  failure shows the report and the probe's
#                                  ERRORS, after WHAT and a colon when given;
#                                  REPORT must not hold an earlier probe's
#                                  report, which the wait may read before the
#                                  probe's output has emptied it
#   check_held_scene REPORT EVENT  the probe's report (its "scene ..." line) says
#                                  it held at EVENT, after a run that leaves traces
#                                  when the drawing is wrong, with no stray ink
#                                  and nothing missing; value NAME then reads it
#   check_clean_hold REPORT EVENT  the same for any run: held at EVENT, no stray
#                                  ink, nothing missing
#   check_screen_is_frame DIR      a screenshot (DIR/screen.ppm) equals the probe's
#                                  frame buffer, written to DIR/frame.ppm, 1920 x 1080
#   check_primary_is_frame DIR GEOMETRY WHAT
#                                  the primary monitor's part (GEOMETRY, WxH+X+Y)
#                                  of a screenshot (DIR/screen.ppm, that part in
#                                  DIR/primary.ppm) equals the frame buffer
#                                  DIR/frame.ppm, and the rest is black
#   check_kept_schedule S SPEED    the hold came no sooner than the show's schedule
#                                  puts its event, S seconds of show time after the
#                                  start, on a clock running SPEED times real time:
#                                  the show never runs ahead of its pace
# The last present may still be on its way to the server: the screen checks look
# again for up to 3 s.
[ -n "${LIB_COMMON:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/common.sh"

wait_held() {
  local report=$1 seconds=$2 pid=$3 errors=$4 what=${5:+$5: }
  poll "$seconds" probe_held "$report" "$pid" "$errors" "$what" ||
    fail "${what}no hold within $seconds s: $(tr -d '\r' <"$report"; cat "$errors")"
}
probe_held() {
  has_line "$1" held && return 0
  ended "$2" && ! has_line "$1" held && fail "${4}the probe ended before the hold: $(tr -d '\r' <"$1"; cat "$3")"
  return 1
}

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

SCREEN_DIFFER=""
SCREEN_TRIES=0
check_screen_is_frame() {
  local dir=$1
  [ "$(head -c 17 "$dir/frame.ppm" | tr '\n' ' ')" = "P6 1920 1080 255 " ] || fail "the frame buffer is not 1920 x 1080"
  SCREEN_TRIES=0
  POLL_EVERY=0.1 poll 3 screen_equals_frame "$dir" ||
    fail "the screen differs from the frame buffer in $SCREEN_DIFFER pixels"
  echo "the screen shows the frame buffer exactly (try $SCREEN_TRIES)"
}
screen_equals_frame() {
  SCREEN_TRIES=$((SCREEN_TRIES + 1))
  import -window root -depth 8 "$1/screen.ppm"
  SCREEN_DIFFER=$(compare -metric AE "$1/screen.ppm" "$1/frame.ppm" null: 2>&1) || SCREEN_DIFFER=${SCREEN_DIFFER:-error}
  [ "$SCREEN_DIFFER" = 0 ]
}

SCREEN_LIT=""
check_primary_is_frame() {
  local dir=$1 geometry=$2 what=$3
  POLL_EVERY=0.1 poll 3 primary_is_frame "$dir" "$geometry" && return 0
  [ "$SCREEN_DIFFER" = 0 ] || fail "$what: the primary monitor ($geometry) differs from the frame buffer in $SCREEN_DIFFER pixels"
  fail "$what: there is ink outside the primary monitor ($geometry)"
}
primary_is_frame() {
  local dir=$1 geometry=$2 pw ph px py
  IFS='x+' read -r pw ph px py <<<"$geometry"
  import -window root -depth 8 "$dir/screen.ppm"
  convert "$dir/screen.ppm" -crop "$geometry" +repage "$dir/primary.ppm"
  SCREEN_DIFFER=$(compare -metric AE "$dir/primary.ppm" "$dir/frame.ppm" null: 2>&1) || SCREEN_DIFFER=${SCREEN_DIFFER:-error}
  SCREEN_LIT=$(convert "$dir/screen.ppm" -fill black -draw "rectangle $px,$py $((px + pw - 1)),$((py + ph - 1))" \
    -format '%[fx:maxima.r+maxima.g+maxima.b]' info:)
  [ "$SCREEN_DIFFER" = 0 ] && [ "$SCREEN_LIT" = 0 ]
}

check_kept_schedule() {
  local scheduled=$1 speed=$2
  awk -v s="$(value seconds)" -v k="$speed" -v t="$scheduled" 'BEGIN { exit !(s * k >= t) }' ||
    fail "held after $(value seconds) s at $speed times real speed: ahead of the show's $scheduled s"
}
