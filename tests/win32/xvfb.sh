#!/usr/bin/env bash
# The display the tests of QueueSaver.scr share: `xvfb.sh start|stop <build dir>`.
# Those tests, one at a time, run Wine in the fixture's own copies of the build's
# display prefixes (beside the display in <build dir>/xvfb), for Wine writes into
# a prefix it runs in (its registry, its devices), and the other tests copy the
# build's prefixes while these run.
QS_BUILD="$2"
. "$(dirname "$0")/lib.sh"
prefixes=(wineprefix-display wineprefix-144)
case "$1" in
  start)
    # Detached, and left running when this script ends: the stop ends it.
    # shellcheck disable=SC2046  # the command, word by word
    start_x_server "$QS_BUILD/xvfb" setsid $(xvfb_command 1280x800 24)
    disown "$X_SERVER_PID"
    for p in "${prefixes[@]}"; do WINEPREFIX="$QS_BUILD/xvfb/$p" copy_prefix "$QS_BUILD/$p"; done
    echo "Xvfb on $DISPLAY"
    ;;
  stop)
    for p in "${prefixes[@]}"; do  # the sessions, before their display goes
      WINEPREFIX="$QS_BUILD/xvfb/$p" wineserver -k 2>/dev/null || true
      rm -rf "${QS_BUILD:?}/xvfb/$p"
    done
    stop_x_server "$QS_BUILD/xvfb"
    ;;
  *) fail "usage: xvfb.sh start|stop <build dir>" ;;
esac
