#!/usr/bin/env bash
# The Windows installer under Wine, in a prefix of its own in which nothing was
# ever installed (a copy of the display prefix), on a display of its own:
# - msiexec /i QueueSaver-VERSION.msi /qn, the release build's package, succeeds;
#   its QueueSaver.scr, byte for byte the release build's, is in the system
#   folder, and "Queue Saver" of that version is among the installed programs,
#   with its uninstall; it is not made the active screen saver;
# - run from there as the system runs it, /s shows the scene and a key ends it;
# - a second install of the same package leaves one entry and the same file;
# - msiexec /x removes the file and the entry;
# - over a package of a lower version (another QueueSaver.scr), the release
#   package replaces the file and the entry, and the lower one then refuses to
#   go back over it.
#   msi-test.sh <build dir> <release build dir> <version> <package of a lower version>
QS_BUILD="$(cd "$1" && pwd)"
release="$2" version="$3" older="$4"
. "$(dirname "$0")/lib.sh"
make_work msi
export WINEPREFIX="$work/prefix"

package="$release/QueueSaver-$version.msi"
program="$release/QueueSaver.scr"
for f in "$package" "$program" "$older"; do
  [ -s "$f" ] || fail "$f is missing (the test build makes it: cmake --build --preset win32)"
done

copy_prefix "$QS_BUILD/wineprefix-display"
start_xvfb 1280x800
start_session

# Where Windows puts a 32-bit package's SystemFolder: SysWOW64 on 64-bit Windows,
# System32 on 32-bit Windows.
system=system32
[ -d "$WINEPREFIX/drive_c/windows/syswow64" ] && system=syswow64
installed="$WINEPREFIX/drive_c/windows/$system/QueueSaver.scr"
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# Runs msiexec with the switch $1 on the package $2, quiet; its status in $status.
run_msiexec() {
  status=0
  wine msiexec "$1" "$(winepath -w "$2")" /qn </dev/null >"$work/msiexec" 2>&1 || status=$?
}

# The installed programs named "Queue Saver", one line each: key|version|uninstall.
entries() {
  wine reg query "$uninstall" /s </dev/null | tr -d '\r' | awk '
    function flush() { if (name == "Queue Saver") print key "|" ver "|" un; name = ver = un = "" }
    /^HKEY/ { flush(); key = $0; next }
    $1 == "DisplayName" { name = substr($0, index($0, $3)) }
    $1 == "DisplayVersion" { ver = $3 }
    $1 == "UninstallString" { un = substr($0, index($0, $3)) }
    END { flush() }'
}

# Exactly one entry, of version $1, that uninstalls through msiexec; $2 names the step.
expect_entry() {
  entries >"$work/entries"
  [ "$(wc -l <"$work/entries")" = 1 ] || fail "$2: the installed programs hold $(wc -l <"$work/entries") entries \"Queue Saver\": $(cat "$work/entries")"
  IFS='|' read -r key shown how <"$work/entries"
  [ "$shown" = "$1" ] || fail "$2: the entry shows version '$shown', not $1"
  [[ "$how" == [Mm]si[Ee]xec.exe\ /[Xx]\{*\} ]] || fail "$2: the entry uninstalls with '$how'"
}

expect_release_file() {
  [ -f "$installed" ] || fail "$1: no QueueSaver.scr in $system: $(ls "$WINEPREFIX/drive_c/windows/$system" | grep -i queue)"
  cmp -s "$installed" "$program" || fail "$1: the installed QueueSaver.scr is not the release build's"
}

run_msiexec /i "$package"
[ "$status" = 0 ] || fail "msiexec /i ended with status $status: $(cat "$work/msiexec")"
expect_release_file "the install"
expect_entry "$version" "the install"
if wine reg query 'HKCU\Control Panel\Desktop' /v SCRNSAVE.EXE </dev/null 2>/dev/null | grep -qi queuesaver; then
  fail "the install made Queue Saver the active screen saver"
fi
echo "ok: msiexec /i put the release build's QueueSaver.scr in $system and \"Queue Saver\" $version among the installed programs ($key)"

# As the Screen Saver settings start it: the program in the system folder, /s.
wine "C:\\windows\\$system\\QueueSaver.scr" /s </dev/null >/dev/null 2>&1 &
saver=$!
helper wininfo QueueSaverForm1 20 >"$work/form1" || fail "the installed program shows no saver window: $(cat "$work/form1")"
scene_on_screen() { import -window root -depth 8 "$work/screen.ppm" && helper scenecheck "$work/screen.ppm" >"$work/scene"; }
POLL_EVERY=0.2 poll 10 scene_on_screen || fail "the installed program shows no scene within 10 s: $(cat "$work/scene")"
xdotool key x
expect_exit0 "$saver" 5 "after a key the installed program's status is not 0"
echo "ok: the installed program, run from $system with /s, showed the scene ($(cat "$work/scene")); a key ended it"

run_msiexec /i "$package"
[ "$status" = 0 ] || fail "a second msiexec /i of the same package ended with status $status: $(cat "$work/msiexec")"
expect_release_file "the second install"
expect_entry "$version" "the second install"
echo "ok: a second install of the same package left one entry and the same file"

run_msiexec /x "$package"
[ "$status" = 0 ] || fail "msiexec /x ended with status $status: $(cat "$work/msiexec")"
[ ! -e "$installed" ] || fail "msiexec /x left $installed"
[ -z "$(entries)" ] || fail "msiexec /x left the entry: $(entries)"
echo "ok: msiexec /x removed the file and the entry"

run_msiexec /i "$older"
[ "$status" = 0 ] || fail "msiexec /i of the lower version ended with status $status: $(cat "$work/msiexec")"
cmp -s "$installed" "$program" && fail "the lower version's QueueSaver.scr is the release build's: nothing to replace"
older_version=$(cut -d'|' -f2 <<<"$(entries)")
run_msiexec /i "$package"
[ "$status" = 0 ] || fail "the upgrade from $older_version ended with status $status: $(cat "$work/msiexec")"
expect_release_file "the upgrade from $older_version"
expect_entry "$version" "the upgrade from $older_version"
echo "ok: over $older_version the release package replaced the file and the entry"

run_msiexec /i "$older"
[ "$status" != 0 ] || fail "the lower version $older_version went in over $version"
expect_release_file "the refused downgrade"
expect_entry "$version" "the refused downgrade"
echo "ok: $older_version refused to go over $version (status $status) and left it as it was"
