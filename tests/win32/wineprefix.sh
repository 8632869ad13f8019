#!/usr/bin/env bash
# Prepares the build tree's two Wine prefixes for the tests, once. Wine picks a
# display driver per prefix session, when its first program starts, so programs
# that run headless (the unit tests, run by CTest under Wine) and programs shown
# on the test display must not share one:
#   wineprefix          headless, for the unit tests;
#   wineprefix-display  for QueueSaver.scr and its helpers on Xvfb: a display
#                       without a window manager, and UI fonts linked to a CJK
#                       font so that Japanese text has glyphs (as Windows links
#                       its UI fonts to its Japanese fonts);
#   wineprefix-144      the same with the display at 144 DPI (150 %);
#   wineprefix-dual     the same for a display of two monitors (Xephyr's two
#                       screens joined by Xinerama).
# The others are copies of the first whose system folder (nine tenths of it, and
# only read by Wine) is hard-linked, so they cost little space.
#
#   wineprefix.sh <build dir> <stamp file>
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
unset DISPLAY
headless="$QS_BUILD/wineprefix"

WINEPREFIX="$headless" wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up $headless"
WINEPREFIX="$headless" wineserver -w

export WINEPREFIX="$QS_BUILD/wineprefix-display"
copy_prefix "$headless"
link='wqy-microhei.ttc,WenQuanYi Micro Hei'
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in 'Tahoma' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' 'Segoe UI' 'MS UI Gothic'; do
  wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d "$link" /f >/dev/null 2>&1 || fail "could not link $face"
done
# With no window manager to answer, Wine places and withdraws its windows itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
  fail "could not set Wine's X11 driver"
wineserver -w

export WINEPREFIX="$QS_BUILD/wineprefix-dual"
copy_prefix "$QS_BUILD/wineprefix-display"
wineserver -w

export WINEPREFIX="$QS_BUILD/wineprefix-144"
copy_prefix "$QS_BUILD/wineprefix-display"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1 ||
  fail "could not set the display to 144 DPI"
wineserver -w
touch "$2"
