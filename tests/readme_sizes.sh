#!/usr/bin/env bash
# The README's sizes of the programs are the build's, wherever its sentences
# stand: every size in bytes in a sentence (or table row) that names
# `QueueSaver.scr` is that file's, and in one that names `queuesaver` it is the
# Linux program's in the build tree when "build tree" follows it, installed
# (--strip, as the .deb holds it) when "installed" does. Each size given here
# must be stated at least once, and each within 2 % of the build's: close enough
# for a figure measured on an earlier build, and stale once the program has grown
# or shrunk by more.
#   readme_sizes.sh README.md tree=build/linux/queuesaver installed=prefix/bin/queuesaver
#   readme_sizes.sh README.md scr=build/win32/QueueSaver.scr
set -euo pipefail
README=$1
shift
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

declare -A actual
for pair in "$@"; do
  kind=${pair%%=*}
  file=${pair#*=}
  [ -f "$file" ] || fail "no $file to hold the README's $kind size against"
  actual[$kind]=$(stat -c %s "$file")
done

# kind, the size stated and its sentence, a line each: sentences are cut at a
# full stop followed by a blank, within paragraphs and table rows (code blocks
# are left out).
stated=$(awk '
  function flush(   n, i, s, k, rest, size, after) {
    n = split(unit, parts, /\. /)
    for (i = 1; i <= n; i++) {
      s = parts[i]
      k = s ~ /QueueSaver\.scr/ ? "scr" : s ~ /`queuesaver`/ ? "linux" : ""
      rest = s
      while (k != "" && match(rest, /[0-9][0-9,]* bytes/)) {
        size = substr(rest, RSTART, RLENGTH - 6)
        rest = substr(rest, RSTART + RLENGTH)
        gsub(",", "", size)
        if (k == "scr") { print "scr", size, s; continue }
        after = rest
        sub(/[,;)].*/, "", after)
        print (after ~ /build tree/ ? "tree" : after ~ /installed/ ? "installed" : "unclear"), size, s
      }
    }
    unit = ""
  }
  /^```/ { flush(); code = !code; next }
  code { next }
  /^[[:space:]]*$/ { flush(); next }
  /^\|/ { flush(); unit = $0; flush(); next }
  { unit = unit " " $0 }
  END { flush() }
' "$README")

for kind in "${!actual[@]}"; do
  grep -q "^$kind " <<<"$stated" || fail "the README states no $kind size (the build's: ${actual[$kind]} bytes)"
done
while read -r kind size sentence; do
  [ -n "$kind" ] || continue
  [ "$kind" != unclear ] || fail "a size with neither \"build tree\" nor \"installed\" after it: $size bytes in: $sentence"
  [ -n "${actual[$kind]:-}" ] || continue # another build's
  want=${actual[$kind]}
  # Within 2 %: |stated - actual| * 50 <= actual.
  diff=$((size > want ? size - want : want - size))
  [ $((diff * 50)) -le "$want" ] ||
    fail "the README states $size bytes for the $kind size, the build's is $want bytes, in: $sentence"
  echo "ok $kind: the README's $size bytes, the build's $want bytes"
done <<<"$stated"
