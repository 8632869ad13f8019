#!/usr/bin/env bash
# Prepares the Wine prefix of the build tree for the tests, once: quiet and
# headless to set up, used on a display without a window manager, and with its UI
# fonts linked to a CJK font so that Japanese text has glyphs (as Windows links
# its UI fonts to its Japanese fonts).
#
#   wineprefix.sh <build dir> <stamp file>
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
unset DISPLAY

wineboot -i >/dev/null 2>&1 || fail "wineboot could not set up $WINEPREFIX"
link='wqy-microhei.ttc,WenQuanYi Micro Hei'
key='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
for face in 'Tahoma' 'MS Shell Dlg' 'MS Shell Dlg 2' 'Microsoft Sans Serif' 'Segoe UI' 'MS UI Gothic'; do
  wine reg add "$key" /v "$face" /t REG_MULTI_SZ /d "$link" /f >/dev/null 2>&1 || fail "could not link $face"
done
# The test display has no window manager: Wine is told so, and places and
# withdraws its windows itself instead of waiting for a manager that never answers.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 ||
  fail "could not set Wine's X11 driver"
wineserver -w
touch "$2"
