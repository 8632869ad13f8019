#!/usr/bin/env bash
# Checks that every C and C++ file of the tree keeps the format .clang-format
# gives (clang-format 14, as Debian 12 ships it) and that no line of them is longer
# than its 120 columns. Prints each file and line out of format and fails.
#
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    format the files in place
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: scripts/check-format.sh [--fix]" >&2; exit 2 ;;
esac

command -v clang-format >/dev/null || { echo "check-format: clang-format is not installed (scripts/setup.sh --tests)" >&2; exit 1; }

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- '*.c' '*.cpp' '*.h')
else
  mapfile -t files < <(find src tests tools bench -name '*.c' -o -name '*.cpp' -o -name '*.h' | sort)
fi
[ "${#files[@]}" -gt 0 ] || { echo "check-format: no source files found" >&2; exit 1; }

if [ "$fix" = 1 ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

status=0
clang-format --dry-run --Werror "${files[@]}" || status=1
limit=$(sed -n 's/^ColumnLimit: *//p' .clang-format)
# Characters, not bytes: the texts in Japanese count as the columns they take.
perl -CSD -ne 'if (length($_) - 1 > '"${limit:-120}"') { printf "%s:%d: %d columns\n", $ARGV, $., length($_) - 1; $bad = 1 } close ARGV if eof; END { exit($bad ? 1 : 0) }' "${files[@]}" || status=1
[ "$status" = 0 ] && echo "check-format: ${#files[@]} files in format"
exit "$status"
