#!/usr/bin/env bash
# headless_show writes the frames asked for, as PPM files of the screen's size, the
# same frames for the same seed and other frames for another, and refuses bad input.
#   frames.sh path/to/headless_show
set -euo pipefail
SHOW=$1
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

header() { head -n 3 "$1" | tr '\n' ' '; }
header_bytes() { head -n 3 "$1" | wc -c; }

mkdir "$TMP/a" "$TMP/b" "$TMP/c" "$TMP/hi"
"$SHOW" --seed 7 --size 800x400 --frames-at event:3,episode:1,event:5 --out "$TMP/a" >"$TMP/a.txt"
"$SHOW" --seed 7 --size 800x400 --frames-at event:3,episode:1,event:5 --out "$TMP/b" >"$TMP/b.txt"
"$SHOW" --seed 8 --size 800x400 --frames-at event:3 --out "$TMP/c" >/dev/null
cat "$TMP/a.txt"
grep -q '^event 3 episode 1 .*: .*/event-000003.ppm$' "$TMP/a.txt" || fail "event 3 not reported"
grep -q '^event 5 episode 1 ' "$TMP/a.txt" || fail "event 5 not reported"
grep -q ' ends-episode: ' "$TMP/a.txt" || fail "the end of episode 1 not reported"
[ "$(ls "$TMP/a" | wc -l)" = 3 ] || fail "expected three frames, got: $(ls "$TMP/a")"
for f in "$TMP"/a/*.ppm; do
  [ "$(header "$f")" = "P6 800 400 255 " ] || fail "bad header in $f: $(header "$f")"
  [ "$(stat -c %s "$f")" = $(($(header_bytes "$f") + 800 * 400 * 3)) ] || fail "bad size of $f"
  cmp -s "$f" "$TMP/b/$(basename "$f")" || fail "the same seed gave another $(basename "$f")"
done
cmp -s "$TMP/a/event-000003.ppm" "$TMP/c/event-000003.ppm" && fail "another seed gave the same frame"
# The frame holds the scene: some pixels are not black.
[ "$(tail -c +"$(($(header_bytes "$TMP/a/event-000003.ppm") + 1))" "$TMP/a/event-000003.ppm" | tr -d '\0' | wc -c)" -gt 1000 ] || fail "the frame is black"

# At 144 dpi the same screen size has one and a half device pixels per logical one.
"$SHOW" --seed 7 --size 1200x600 --dpi 144 --frames-at event:2 --out "$TMP/hi" >/dev/null
[ "$(header "$TMP/hi/event-000002.ppm")" = "P6 1200 600 255 " ] || fail "bad header at 144 dpi"

# Bad input: a message and status 2; an unwritable directory: status 1.
for args in "--size 800x400 --frames-at event:1" "--seed 1" "--seed x --frames-at event:1" \
  "--seed 1 --frames-at event:0" "--seed 1 --frames-at frame:3" "--seed 1 --size 800 --frames-at event:1" \
  "--seed 1 --dpi 0 --frames-at event:1" "--seed 1 --frames-at" "--seed 1 --frames-at event:1 --bogus 1"; do
  set +e
  # shellcheck disable=SC2086
  "$SHOW" $args >/dev/null 2>"$TMP/err.txt"
  status=$?
  set -e
  [ "$status" = 2 ] || fail "'$args' gave status $status"
  grep -q '^headless_show: ' "$TMP/err.txt" || fail "'$args' gave no message"
done
set +e
"$SHOW" --seed 1 --frames-at event:1 --out "$TMP/missing/dir" >/dev/null 2>"$TMP/err.txt"
status=$?
set -e
[ "$status" = 1 ] || fail "an unwritable directory gave status $status"
grep -q 'cannot write' "$TMP/err.txt" || fail "no message for an unwritable directory"
echo "ok"
