#!/usr/bin/env bash
# The win32 preset configures and QueueSaver.scr builds on a machine without
# Wine: PATH here holds every program of the usual one but Wine's.
#
#   nowine-build-test.sh <source dir> <scratch build dir>
set -euo pipefail
source_dir="$1" build="$2"
rm -rf "$build"
mkdir -p "$build/bin"
IFS=: read -r -a dirs <<<"$PATH"
for dir in "${dirs[@]}"; do
  [ -d "$dir" ] || continue
  for program in "$dir"/*; do
    name="${program##*/}"
    case "$name" in wine*) continue ;; esac
    [ -x "$program" ] && [ ! -e "$build/bin/$name" ] && ln -s "$program" "$build/bin/$name"
  done
done
export PATH="$build/bin"
if command -v wine >/dev/null; then echo "FAIL: wine is still on PATH" >&2; exit 1; fi
cd "$source_dir"
cmake --preset win32 -B "$build/tree" >"$build/configure.log" 2>&1 || {
  cat "$build/configure.log" >&2
  echo "FAIL: the win32 preset does not configure without Wine" >&2
  exit 1
}
grep -q 'Wine not found' "$build/configure.log" || { echo "FAIL: the configuration found a Wine" >&2; exit 1; }
cmake --build "$build/tree" --target QueueSaver -j 2 >"$build/build.log" 2>&1 || {
  tail -n 40 "$build/build.log" >&2
  echo "FAIL: QueueSaver.scr does not build without Wine" >&2
  exit 1
}
file -b "$build/tree/QueueSaver.scr" | grep -q 'PE32 executable (GUI) Intel 80386' ||
  { echo "FAIL: not a PE32 GUI program: $(file -b "$build/tree/QueueSaver.scr")" >&2; exit 1; }
echo "ok: configured and built QueueSaver.scr with no Wine on PATH"
rm -rf "$build"
