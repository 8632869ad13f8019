# shellcheck shell=bash
# Wine for the tests: quiet, in a prefix of the test's choosing (WINEPREFIX),
# its session brought up on the test's display and ended with the test.
#   copy_prefix FROM              makes WINEPREFIX a fresh copy of the prefix
#                                 FROM, its system folder (nine tenths of it, and
#                                 only read by Wine) hard-linked, so that a copy
#                                 costs little; WINEPREFIX must lie on FROM's
#                                 file system
#   start_wine_session PROGRAM    brings the prefix's session up on DISPLAY,
#                                 detached (its service processes would otherwise
#                                 keep the test's output open for as long as the
#                                 session lasts), by running PROGRAM, a Windows
#                                 program that opens a window and ends; the
#                                 session is ended (wineserver -k) with the test
[ -n "${LIB_COMMON:-}" ] || . "$(dirname "${BASH_SOURCE[0]}")/common.sh"

export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LC_ALL=C.UTF-8

copy_prefix() {
  local system=drive_c/windows/system32
  [ -d "$WINEPREFIX" ] && { wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"; }
  mkdir "$WINEPREFIX"
  tar -C "$1" --exclude="./$system" -cf - . | tar -C "$WINEPREFIX" -xf -
  cp -al "$1/$system" "$WINEPREFIX/$system"
}

start_wine_session() {
  at_exit "WINEPREFIX='$WINEPREFIX' wineserver -k 2>/dev/null || true"
  setsid -w wine "$1" </dev/null >/dev/null 2>&1 || true
}
