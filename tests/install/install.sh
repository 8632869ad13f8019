#!/usr/bin/env bash
# Installing: cmake --install into a temporary prefix puts exactly the programs, the
# module link and the XScreenSaver entry in place; the .deb holds the same under /usr,
# with its control fields, the dependencies that dpkg-shlibdeps found for every
# library the programs load, and Qt's Wayland plugin recommended for the dialog;
# the README's sizes of the program are those of this build.
#   install.sh path/to/build-dir path/to/source-dir project-version
source "$(dirname "$0")/../e2e/lib.sh"
BUILD=$1
SRC=$2

VERSION=$3

# The files of a tree below $1, one per line and sorted; a link shows its target.
tree_files() {
  (cd "$1" && find . \( -type f -o -type l \) -printf '%P%l\n' | sort)
}

# --- cmake --install into a prefix ---
prefix="$E2E_TMP/prefix"
cmake --install "$BUILD" --prefix "$prefix" >"$E2E_TMP/install.log" 2>&1 ||
  fail "cmake --install failed: $(cat "$E2E_TMP/install.log")"

expected="bin/queuesaver
bin/queuesim
libexec/queuesaver/queuesaver-settings
libexec/xscreensaver/queuesaver../../bin/queuesaver
share/applications/screensavers/queuesaver.desktop
share/doc/queuesaver/changelog.Debian.gz
share/doc/queuesaver/copyright
share/lintian/overrides/queuesaver
share/man/man1/queuesim.1.gz
share/man/man6/queuesaver.6.gz
share/xscreensaver/config/queuesaver.xml"
actual=$(tree_files "$prefix")
[ "$actual" = "$expected" ] || fail "installed files differ: $(diff <(echo "$expected") <(echo "$actual"))"
echo "ok installed files: $(echo "$actual" | tr '\n' ' ')"

for f in bin/queuesaver bin/queuesim libexec/queuesaver/queuesaver-settings libexec/xscreensaver/queuesaver; do
  [ -x "$prefix/$f" ] || fail "$f is not executable"
done
[ "$(readlink -f "$prefix/libexec/xscreensaver/queuesaver")" = "$(readlink -f "$prefix/bin/queuesaver")" ] ||
  fail "the module link does not reach bin/queuesaver"
[ "$(stat -c %a "$prefix/share/xscreensaver/config/queuesaver.xml")" = 644 ] || fail "the XML is not mode 644"

# The entry is well-formed and names the module as the settings dialog shows it.
xml="$prefix/share/xscreensaver/config/queuesaver.xml"
cmp -s "$xml" "$SRC/xscreensaver/queuesaver.xml" || fail "installed XML differs from the source"
xmllint --noout "$xml" || fail "queuesaver.xml is not well-formed"
[ "$(xmllint --xpath 'string(/screensaver/@name)' "$xml")" = queuesaver ] || fail "XML: name is not queuesaver"
[ "$(xmllint --xpath 'string(/screensaver/@_label)' "$xml")" = "Queue Saver" ] || fail "XML: _label is not Queue Saver"
[ "$(xmllint --xpath 'string(/screensaver/command/@arg)' "$xml")" = "-root" ] || fail "XML: command arg is not -root"
desc=$(xmllint --xpath 'string(/screensaver/_description)' "$xml")
for word in "two-server queue" 17 "E[L]" "E[W]" "step graph"; do
  [[ "$desc" == *"$word"* ]] || fail "XML: the description does not mention '$word'"
done
echo "ok queuesaver.xml: name, label, -root, description"

# The MATE entry: its peers' keys, the name, and the module by its installed path.
desktop="$prefix/share/applications/screensavers/queuesaver.desktop"
desktop-file-validate "$desktop" || fail "queuesaver.desktop does not validate"
key() { sed -n "s/^$2=//p" "$1"; }
[ "$(key "$desktop" Name)" = "Queue Saver" ] || fail "desktop: Name is $(key "$desktop" Name)"
[ -n "$(key "$desktop" Comment)" ] || fail "desktop: no Comment"
[ "$(key "$desktop" Exec)" = "$prefix/libexec/xscreensaver/queuesaver -root" ] || fail "desktop: Exec is $(key "$desktop" Exec)"
[ "$(key "$desktop" TryExec)" = "$prefix/libexec/xscreensaver/queuesaver" ] || fail "desktop: TryExec is $(key "$desktop" TryExec)"
[ -x "$(key "$desktop" TryExec)" ] || fail "desktop: TryExec is not an installed program"
[ "$(key "$desktop" Categories)" = "Screensaver;" ] || fail "desktop: Categories is $(key "$desktop" Categories)"
[ "$(key "$desktop" OnlyShowIn)" = "MATE;" ] || fail "desktop: OnlyShowIn is $(key "$desktop" OnlyShowIn)"
[ "$(key "$desktop" Type)" = Application ] || fail "desktop: Type is $(key "$desktop" Type)"
echo "ok queuesaver.desktop: Queue Saver, Exec $(key "$desktop" Exec)"

# The manual pages: gzip'd without a name or time stamp, free of roff and man
# warnings, with the project's version, documenting every switch.
for page in man6/queuesaver.6 man1/queuesim.1; do
  gz="$prefix/share/man/$page.gz"
  gzip -t "$gz" || fail "$page.gz is not a good gzip file"
  [ "$(od -An -tx1 -j3 -N5 "$gz" | tr -d ' ')" = 0000000000 ] || fail "$page.gz keeps a name or a time stamp"
  zcat "$gz" >"$E2E_TMP/page"
  warnings=$(groff -ww -z -man "$E2E_TMP/page" 2>&1)
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$gz" 2>&1 >"$E2E_TMP/page.txt")
  [ -z "$warnings" ] || fail "man warns on $page: $warnings"
  tail -n1 "$E2E_TMP/page.txt" | grep -q "Queue Saver $VERSION " || fail "$page does not carry the version $VERSION"
done
echo "ok manual pages: no roff or man warnings, version $VERSION"
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man6/queuesaver.6.gz" 2>/dev/null >"$E2E_TMP/queuesaver.txt"
for switch in /s /c /p /a -root --root -window-id --window-id -h --help --version DISPLAY XSCREENSAVER_WINDOW \
  "-window, --window" -geometry -fps -install -visual -delay "EXIT STATUS" SIGTERM FILES XSCREENSAVER MATE SWAY \
  "Queue Saver\"  queuesaver -root" "exec swayidle"; do
  grep -qF -- "$switch" "$E2E_TMP/queuesaver.txt" || fail "queuesaver(6) does not mention $switch"
done
# Every option queuesim's --help names has its entry in queuesim(1).
LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/queuesim.1.gz" 2>/dev/null >"$E2E_TMP/queuesim.txt"
options=$("$prefix/bin/queuesim" --help | grep -oE -- '--[a-z][a-z0-9-]+' | sort -u)
[ -n "$options" ] || fail "queuesim --help names no option"
for option in $options; do
  grep -qE -- "^ +(-[a-z], )?$option(,| |$)" "$E2E_TMP/queuesim.txt" || fail "queuesim(1) has no entry for $option"
done
echo "ok the pages document every switch: queuesim $(echo "$options" | tr '\n' ' ')"

# The installed programs: hardened as Debian's are, and without a .comment section.
for prog in bin/queuesaver bin/queuesim libexec/queuesaver/queuesaver-settings; do
  elf="$prefix/$prog"
  readelf -h "$elf" | grep -q 'Type: *DYN' || fail "$prog is not a position-independent executable"
  readelf -lW "$elf" | grep -q GNU_RELRO || fail "$prog has no read-only relocations (-z relro)"
  readelf -dW "$elf" | grep -qE 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' || fail "$prog is not bound at start (-z now)"
  symbols=$(nm -D "$elf")
  grep -q ' U __stack_chk_fail' <<<"$symbols" || fail "$prog has no stack protector"
  grep -qE ' U __[a-z]+_chk' <<<"$symbols" || fail "$prog calls no fortified libc function"
  ! readelf -SW "$elf" | grep -q '\.comment' || fail "$prog keeps a .comment section"
done
echo "ok programs: PIE, relro, now, stack protector, fortified, no .comment"

"$prefix/bin/queuesim" --lambda 2 --mu1 1 --mu2 1 --horizon 100 --seed 1 >"$E2E_TMP/sim.txt" ||
  fail "the installed queuesim does not run"
grep -q '^E\[L\]' "$E2E_TMP/sim.txt" || fail "the installed queuesim printed no E[L]"

# --- the .deb ---
cpack --config "$BUILD/CPackConfig.cmake" -B "$E2E_TMP/pkg" >"$E2E_TMP/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$E2E_TMP/cpack.log")"
debs=("$E2E_TMP"/pkg/*.deb)
if [ "${#debs[@]}" != 1 ] || [ ! -f "${debs[0]}" ]; then fail "cpack made no single .deb: ${debs[*]}"; fi
deb=${debs[0]}
echo "ok built $(basename "$deb")"

listing=$(dpkg-deb -c "$deb")
files=$(echo "$listing" | awk '$1 !~ /^d/ { line = $6; if ($1 ~ /^l/) line = line $8; print line }' | sort)
deb_expected=$(echo "$expected" | sed 's|^|./usr/|')
[ "$files" = "$deb_expected" ] || fail ".deb files differ: $(diff <(echo "$deb_expected") <(echo "$files"))"
echo "$listing" | awk '$1 !~ /^d/ && $2 != "root/root" { bad = 1 } END { exit bad }' || fail ".deb files not owned by root"
modes=$(echo "$listing" | awk '$1 !~ /^d/ { print $1, $6 }' | sort -k2)
[ "$modes" = "-rwxr-xr-x ./usr/bin/queuesaver
-rwxr-xr-x ./usr/bin/queuesim
-rwxr-xr-x ./usr/libexec/queuesaver/queuesaver-settings
lrwxrwxrwx ./usr/libexec/xscreensaver/queuesaver
-rw-r--r-- ./usr/share/applications/screensavers/queuesaver.desktop
-rw-r--r-- ./usr/share/doc/queuesaver/changelog.Debian.gz
-rw-r--r-- ./usr/share/doc/queuesaver/copyright
-rw-r--r-- ./usr/share/lintian/overrides/queuesaver
-rw-r--r-- ./usr/share/man/man1/queuesim.1.gz
-rw-r--r-- ./usr/share/man/man6/queuesaver.6.gz
-rw-r--r-- ./usr/share/xscreensaver/config/queuesaver.xml" ] || fail ".deb modes: $modes"
echo "ok .deb files: $(echo "$files" | tr '\n' ' ')"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = queuesaver ] || fail ".deb Package: $(field Package)"
[ "$(field Section)" = x11 ] || fail ".deb Section: $(field Section)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail ".deb Architecture: $(field Architecture)"
[[ "$(field Maintainer)" == *"<"*"@"*">" ]] || fail ".deb Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail ".deb has no Description"
depends=$(field Depends)
[ -n "$depends" ] || fail ".deb has no Depends (dpkg-shlibdeps found nothing)"
echo "ok .deb Depends: $depends"
# The dialog on a session with only a Wayland compositor needs Qt's Wayland
# plugin: recommended, and a package the archive has.
[ "$(field Recommends)" = qt6-wayland ] || fail ".deb Recommends: $(field Recommends)"
apt-cache show --no-all-versions qt6-wayland >/dev/null 2>&1 || fail "the archive has no package qt6-wayland"
echo "ok .deb Recommends: $(field Recommends)"

# Every library that the programs load comes from a package that Depends names.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
for prog in bin/queuesaver bin/queuesim libexec/queuesaver/queuesaver-settings; do
  for so in $(objdump -p "$prefix/$prog" | awk '$1 == "NEEDED" { print $2 }'); do
    pkg=$(dpkg -S "/usr/lib/$multiarch/$so" 2>/dev/null || dpkg -S "/lib/$multiarch/$so" 2>/dev/null) ||
      fail "no package holds $so, which $prog needs"
    pkg=${pkg%%:*}
    pkg=${pkg%%,*}
    [[ ", $depends" == *", $pkg "* || ", $depends" == *", $pkg,"* || ", $depends" == *", $pkg" ]] ||
      fail "Depends lacks $pkg, which holds $so ($prog)"
  done
done
echo "ok Depends covers every library the programs load"

# The package's programs run as installed (stripped, under /usr's layout).
dpkg-deb -x "$deb" "$E2E_TMP/root"
"$E2E_TMP/root/usr/bin/queuesim" --lambda 2 --mu1 1 --mu2 1 --horizon 100 --seed 1 >/dev/null ||
  fail "the packaged queuesim does not run"
[ "$(readlink -f "$E2E_TMP/root/usr/libexec/xscreensaver/queuesaver")" = "$E2E_TMP/root/usr/bin/queuesaver" ] ||
  fail "the packaged module link does not reach usr/bin/queuesaver"
for prog in usr/bin/queuesaver usr/bin/queuesim usr/libexec/queuesaver/queuesaver-settings; do
  file -b "$E2E_TMP/root/$prog" | grep -q ', stripped' || fail "the packaged $prog is not stripped"
done
[ "$(sed -n 's/^Exec=//p' "$E2E_TMP/root/usr/share/applications/screensavers/queuesaver.desktop")" = \
  "/usr/libexec/xscreensaver/queuesaver -root" ] || fail "the packaged desktop entry does not run /usr's module"
[ "$(field Version)" = "$VERSION-1" ] || fail ".deb Version $(field Version), not $VERSION-1"
zcat "$E2E_TMP/root/usr/share/doc/queuesaver/changelog.Debian.gz" | head -n1 | grep -qF "queuesaver ($VERSION-1)" ||
  fail "the changelog's last entry is not $VERSION-1"
echo "ok packaged programs in place, stripped; version $(field Version)"
# The README's sizes of queuesaver: in the build tree, and installed stripped as
# the .deb holds it.
bash "$SRC/tests/readme_sizes.sh" "$SRC/README.md" tree="$BUILD/queuesaver" \
  installed="$E2E_TMP/root/usr/bin/queuesaver"

# The installed saver maps no Qt, and finds its settings program from bin/ and
# through the module link alike, under either tree.
for prog in bin/queuesaver bin/queuesim; do
  ! objdump -p "$prefix/$prog" | grep -q 'NEEDED *libQt' || fail "$prog links Qt"
done
start_xvfb 1920x1080
for run in "$prefix/bin/queuesaver" "$prefix/libexec/xscreensaver/queuesaver" "$E2E_TMP/root/usr/bin/queuesaver"; do
  "$run" /c &
  pid=$!
  wait_window '^設定$' >/dev/null
  [ "$(readlink "/proc/$pid/exe")" = "$(readlink -f "$(dirname "$(readlink -f "$run")")/../libexec/queuesaver/queuesaver-settings")" ] ||
    fail "$run /c runs $(readlink "/proc/$pid/exe")"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
done
echo "ok the installed queuesaver links no Qt and shows its dialog through libexec/queuesaver/queuesaver-settings"
