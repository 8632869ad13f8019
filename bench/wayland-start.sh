#!/usr/bin/env bash
# Exec to every output covered, on a headless sway (pixman renderer): the time
# from the exec of queuesaver /s until, in the frames the compositor shows
# (tests/wayland/cover_watch copies every output's next frame, one after the
# other), every output is black and the scene's output shows its whole static
# frame (frame_check) and none of the desktop's grey. Two outputs of different
# sizes, the scene's the smaller or the larger, the second made before the start
# or just after it; every start on a sway of its own, so every output is new.
# Beside it, what sway itself costs: bare_cover, which only puts a black pixel
# on a full-screen surface of each output, measured the same way (all black).
# Prints the median and the worst of each row. With BEFORE=another build dir
# its queuesaver gets rows of its own; EVERY=MS spaces the copies (0: back to
# back), so that between them sway may scan a full-screen surface out, as it
# does between screenshots.
#
#   bench/wayland-start.sh [build-dir]   (default build/linux; STARTS=20, EVERY=0)
#
# Run as root, sway and the programs run as user 65534, as in the tests.
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/linux}")
starts=${STARTS:-20}
every=${EVERY:-0}
for t in queuesaver cover_watch frame_check bare_cover; do
  [ -x "$build/$t" ] || { echo "wayland-start: $build/$t is missing; build it first" >&2; exit 1; }
done
source tests/wayland/lib.sh
install_bin "$build/queuesaver" "$build/cover_watch" "$build/frame_check" "$build/bare_cover"
programs=("queuesaver:$BIN/queuesaver /s" "bare_cover:$BIN/bare_cover")
if [ -n "${BEFORE:-}" ]; then
  mkdir -m 755 "$BIN/before"
  install -m 755 "$(realpath "$BEFORE")/queuesaver" "$BIN/before/"
  programs+=("queuesaver before:$BIN/before/queuesaver /s")
fi

# One start: prints the milliseconds to covered, or "-" when not within 5 s.
one() {
  local first=$1 second=$2 when=$3 name=$4 command=$5 scene=() watch out
  start_sway <<CFG
output HEADLESS-1 resolution $first position 0 0
CFG
  [ "$when" = before ] && { sway_msg create_output; sway_msg output HEADLESS-2 resolution "$second"; }
  [ "$name" = bare_cover ] && scene=(--scene none) || scene=(--check "$BIN/frame_check")
  out="$E2E_TMP/watch"
  # shellcheck disable=SC2086
  spawn "$out" "$E2E_TMP/watch.err" "$BIN/cover_watch" --outputs 2 --every "$every" "${scene[@]}" -- $command
  watch=$SPAWNED
  for _ in $(seq 1 500); do grep -q started "$out" && break; sleep 0.01; done
  [ "$when" = after ] && { sway_msg create_output; sway_msg output HEADLESS-2 resolution "$second"; }
  wait "$watch" 2>/dev/null || true
  awk '/^covered/ {print $2; found=1} END {if (!found) print "-"}' "$out"
  stop_sway
}

rows=()
for layout in 1280x800:1920x1080 1920x1080:1280x800; do
  first=${layout%:*} second=${layout#*:}
  for when in before after; do
    for program in "${programs[@]}"; do
      name=${program%%:*} command=${program#*:}
      echo "wayland-start: $name, $first with $second made $when, $starts starts ..." >&2
      for _ in $(seq 1 "$starts"); do one "$first" "$second" "$when" "$name" "$command"; done >"$E2E_TMP/times"
      rows+=("$(printf '%-18s | %-9s | %-9s | %-6s | %s' "$name" "$first" "$second" "$when" \
        "$(sort -n "$E2E_TMP/times" | awk '$1 != "-" {v[n++]=$1} $1 == "-" {missed++}
          END {printf "%6s ms | %6s ms | %d of %d", n ? v[int((n-1)/2)] : "-", n ? v[n-1] : "-", missed + 0, n + missed}')")")
    done
  done
done

echo
printf '%-18s | %-9s | %-9s | %-6s | %9s | %9s | %s\n' "program" "scene's" "second" "made" "median" "worst" "not covered in 5 s"
printf '%s\n' "-------------------+-----------+-----------+--------+-----------+-----------+-------------------"
printf '%s\n' "${rows[@]}"
echo
echo "From the exec to the first frames of every output that show it covered; copies every ${every} ms (0: back to back)."
