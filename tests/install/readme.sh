#!/usr/bin/env bash
# The README's XScreenSaver steps, as a newcomer copies them: the `programs:` line the
# README gives lists the module as "Queue Saver" by XScreenSaver's own rule, the same
# as the manual page and the XML; the README's commands for a user with no
# ~/.xscreensaver and for one who has a file work, never replace that file and add
# nothing when run again; and the real daemon, given either resulting file, runs
# `queuesaver -root` from that line.
#   readme.sh path/to/build-dir path/to/source-dir
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1
SRC=$2
README="$SRC/README.md"

# --- the programs: line ---
# The lines of the README's code blocks that are a programs: entry for the module.
entries=$(awk '/^```/ { inside = !inside; next } inside && /queuesaver -root/ && /\\n\\$/' "$README")
[ -n "$entries" ] || fail "the README has no programs: line for queuesaver -root"

# The name XScreenSaver 6 lists for an entry of its programs: list: an entry is
# [-] [visual:] ["name"] command...; the quoted name when there is one, else the
# command's file name with its first letter in capitals ("queuesaver" lists as
# "Queuesaver").
listed_name() {
  local entry=$1
  entry=${entry%\\n\\}
  entry=$(sed -E 's/^[[:space:]]*-?[[:space:]]*([A-Za-z0-9_-]+:[[:space:]])?[[:space:]]*//' <<<"$entry")
  if [[ "$entry" == \"* ]]; then
    entry=${entry#\"}
    echo "${entry%%\"*}"
  else
    local program
    program=$(basename "${entry%% *}")
    echo "${program^}"
  fi
}
# The rule itself, on the entries XScreenSaver's own files hold.
for sample in '  maze -root  \n\' '- xflame -root \n\' '  GL: superquadrics -root \n\' \
  '  "Queue Saver"  queuesaver -root  \n\' '-  GL:  "Some Name" /usr/libexec/x/some -root \n\'; do
  echo "$sample -> $(listed_name "$sample")"
done >"$E2E_TMP/rule.txt"
[ "$(cut -d'>' -f2 "$E2E_TMP/rule.txt" | tr '\n' '|')" = " Maze| Xflame| Superquadrics| Queue Saver| Some Name|" ] ||
  fail "the listing rule reads: $(cat "$E2E_TMP/rule.txt")"

label=$(xmllint --xpath 'string(/screensaver/@_label)' "$SRC/xscreensaver/queuesaver.xml")
while IFS= read -r entry; do
  name=$(listed_name "$entry")
  [ "$name" = "Queue Saver" ] || fail "the README's line '$entry' lists as '$name'"
  [ "$name" = "$label" ] || fail "the README's name '$name' is not the XML's label '$label'"
done <<<"$entries"
line=$(head -n1 <<<"$entries")
echo "ok the README's programs: lines list as \"Queue Saver\": $(wc -l <<<"$entries") lines, $line"

# The manual page gives the same line.
prefix="$E2E_TMP/prefix"
chmod 755 "$E2E_TMP"
cmake --install "$BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"
squeeze() { sed -E 's/^[[:space:]]+//; s/[[:space:]]+/ /g'; }
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man6/queuesaver.6.gz" 2>/dev/null |
  grep -F 'queuesaver -root' | grep -F '\n\' | squeeze | sort -u >"$E2E_TMP/man-lines"
[ "$(cat "$E2E_TMP/man-lines")" = "$(squeeze <<<"$line")" ] ||
  fail "the manual page's programs: lines differ from the README's: $(cat "$E2E_TMP/man-lines")"
echo "ok queuesaver(6) gives the same line"

# --- the README's commands ---
# The README's sh block that holds $1.
block() {
  awk -v want="$1" '/^```sh$/ { inside = 1; text = ""; next }
    /^```$/ && inside { inside = 0; if (index(text, want)) { printf "%s", text; exit } }
    inside { text = text $0 "\n" }' "$README"
}
new_user=$(block 'test -e ~/.xscreensaver')
has_file=$(block 'cp ~/.xscreensaver')
[ -n "$new_user" ] || fail "the README has no commands for a user without ~/.xscreensaver"
[ -n "$has_file" ] || fail "the README has no commands for a user with ~/.xscreensaver"

# A user's settings as xscreensaver-settings writes them (tabs, a long programs:
# line, disabled and GL entries), with mode one so that the daemon runs entry 0.
existing_file() {
  printf '%s\n' '# XScreenSaver Preferences File' '# Written by xscreensaver-settings 6.06' '' \
    'timeout:	0:10:00' 'cycle:		0:10:00' 'lock:		False' 'mode:		one' 'selected:	0' \
    'textMode:	date' \
    'programs:								      \' \
    '				maze -root				    \n\' \
    '-				xflame -root				    \n\' \
    '  GL: 				superquadrics -root			    \n\' '' \
    'pointerHysteresis:	10'
}

user_home() {
  rm -rf "$E2E_TMP/home"
  mkdir -m 755 "$E2E_TMP/home"
  echo "$E2E_TMP/home"
}
run_in() { (cd "$1" && HOME="$1" bash -euo pipefail -c "$2"); }

# A user with none: the block makes the file; again, it leaves it as it is.
home=$(user_home)
run_in "$home" "$new_user" || fail "the new user's commands failed"
[ -f "$home/.xscreensaver" ] || fail "the new user's commands made no ~/.xscreensaver"
cp "$home/.xscreensaver" "$E2E_TMP/new.xscreensaver"
echo "changed" >>"$home/.xscreensaver"
run_in "$home" "$new_user" || fail "the new user's commands failed the second time"
[ "$(tail -n1 "$home/.xscreensaver")" = changed ] || fail "the new user's commands replaced an existing file"
grep -qxF "$line" "$E2E_TMP/new.xscreensaver" || fail "the new file lacks the README's line"
echo "ok no ~/.xscreensaver: the README's commands write one, and leave one that exists alone"

# A user with a file: the block keeps a copy and adds the one line after programs:;
# again, it adds nothing.
home=$(user_home)
existing_file >"$home/.xscreensaver"
existing_file >"$E2E_TMP/original"
run_in "$home" "$has_file" || fail "the existing user's commands failed"
cmp -s "$home/.xscreensaver.bak" "$E2E_TMP/original" || fail "the copy is not the user's file"
diff "$E2E_TMP/original" "$home/.xscreensaver" >"$E2E_TMP/diff" || true
[ "$(cat "$E2E_TMP/diff")" = "10a11
> $line" ] || fail "the user's file changed otherwise than by the line after programs:: $(cat "$E2E_TMP/diff")"
cp "$home/.xscreensaver" "$E2E_TMP/added.xscreensaver"
run_in "$home" "$has_file" || fail "the existing user's commands failed the second time"
cmp -s "$home/.xscreensaver" "$E2E_TMP/added.xscreensaver" || fail "run again, the commands changed the file"
echo "ok an existing ~/.xscreensaver: one line added after programs:, a copy kept, nothing added again"

# --- the daemon runs the module from either file ---
needs xscreensaver
start_xvfb 1024x768
stop_daemon() {
  end_session "$DAEMON"
  DAEMON=""
}

for file in new added; do
  home=$(user_home)
  mkdir -m 700 "$home/run"
  cp "$E2E_TMP/$file.xscreensaver" "$home/.xscreensaver"
  # The module found on PATH, as for an install under another prefix.
  as_user=(env HOME="$home" DISPLAY="$DISPLAY" XDG_RUNTIME_DIR="$home/run" PATH="$prefix/bin:$PATH")
  drop_to_test_user "$home"
  start_xscreensaver
  "${as_user[@]}" xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver-command -activate failed"
  saver=$(session_module "$DAEMON" 15) ||
    fail "$file file: the daemon started no queuesaver within 15 s: $(cat "$E2E_TMP/daemon.log")"
  args=$(tr '\0' ' ' <"/proc/$saver/cmdline")
  # (XScreenSaver 6 passes its modules' one-dash options with two.)
  [ "$args" = "queuesaver -root " ] || [ "$args" = "queuesaver --root " ] || fail "$file file: the daemon runs '$args'"
  echo "ok $file file: the daemon runs $args"
  stop_daemon
done
