#!/usr/bin/env bash
# Makes the README's screenshot from a seeded headless run at 1920 x 1080: the
# frame after event 192 of seed 8 (fourteen customers in the system), cropped to the
# scene with a margin, as PNG.
#   screenshot.sh path/to/headless_show docs/screenshot.png
set -euo pipefail
SHOW=$1
OUT=$2
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
line=$("$SHOW" --seed 8 --size 1920x1080 --dpi 96 --frames-at event:192 --out "$TMP" | grep '^event 192 ')
origin=$(sed -E 's/.* origin ([-0-9.]+),([-0-9]+) .*/\1 \2/' <<<"$line")
read -r ox oy <<<"$origin"
x=$(printf '%.0f' "$ox")
convert "$TMP/event-000192.ppm" -crop "780x340+$((x - 40))+$((oy - 10))" +repage "$OUT"
echo "$line"
