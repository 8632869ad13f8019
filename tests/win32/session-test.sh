#!/usr/bin/env bash
# The session changing under /s, told as the system tells a window registered
# for session notices (posted by a helper: Wine sends none): the session locking,
# logging off or its console or remote connection going ends the saver with
# status 0 and the screen-saving switch restored; the session unlocking, logging
# on or a connection coming leaves it running, and a key then ends it. The same
# for the session's end told alone, without the question before it: its end
# (WM_ENDSESSION TRUE) ends the saver, its end called off (FALSE) does not.
QS_BUILD="$1"
. "$(dirname "$0")/lib.sh"
use_fixture_display

start_saver() {
  [ "$(helper ssactive 0)" = 0 ] || fail "could not switch screen saving off"
  wine "$SCR" /s &
  saver=$!
  wait_form1 "$saver"
}

# change: what the session does; ends: whether the saver ends on it.
cases=(
  "lock yes" "logoff yes" "console-disconnect yes" "remote-disconnect yes"
  "unlock no" "logon no" "console-connect no" "remote-connect no"
  "endsession yes" "endsession-cancelled no"
)
for c in "${cases[@]}"; do
  read -r change ends <<<"$c"
  start_saver
  helper sessionpost QueueSaverForm1 "$change" >/dev/null || fail "$change: no saver window to tell"
  if [ "$ends" = yes ]; then
    expect_exit0 "$saver" 2 "after the session's $change the saver's status is not 0"
    [ "$(helper ssactive)" = 0 ] || fail "after the session's $change the switch was not restored"
    echo "ok: the session's $change ended the saver with status 0, the switch restored"
  else
    # A check that nothing happens for a time: the saver runs on.
    expect_running "$saver" 2 "the session's $change ended the saver"
    xdotool key x
    expect_exit0 "$saver" 2 "after the session's $change a key did not end the saver with status 0"
    echo "ok: the session's $change left the saver running; a key then ended it with status 0"
  fi
done
