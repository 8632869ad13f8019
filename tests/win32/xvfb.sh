#!/usr/bin/env bash
# The display the tests of QueueSaver.scr share: `xvfb.sh start|stop <build dir>`.
QS_BUILD="$2"
. "$(dirname "$0")/lib.sh"
case "$1" in
  start) start_xvfb "$QS_BUILD/xvfb"; echo "Xvfb on $DISPLAY" ;;
  stop)
    wineserver -k 2>/dev/null || true  # the display prefix's session, before its display goes
    stop_xvfb "$QS_BUILD/xvfb"
    ;;
  *) fail "usage: xvfb.sh start|stop <build dir>" ;;
esac
