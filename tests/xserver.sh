# shellcheck shell=bash
# Starting X servers for the tests, the same for the Linux saver's tests and for
# the Windows program's under Wine. The sourcing script provides fail().
#   start_x_server DIR COMMAND...  runs COMMAND (an X server with its arguments:
#                                  Xvfb, Xephyr, perhaps behind setsid) on a
#                                  display number the server picks itself
#                                  (-displayfd: no clash with any other server or
#                                  test running at the same time), waits up to
#                                  20 s for it to take connections and exports
#                                  DISPLAY. The server's pid is in X_SERVER_PID
#                                  and DIR/pid, its number in DIR/display, what
#                                  it printed in DIR/log.
#   stop_x_server DIR              ends the server started with DIR.

X_SERVER_PID=""

start_x_server() {
  local dir=$1 n=""
  shift
  mkdir -p "$dir"
  rm -f "$dir/pid"
  # The file is there, empty, before the server starts: the loop below reads it
  # at once, and the server's own redirection happens in its process, later.
  : >"$dir/display"
  "$@" -displayfd 3 3>"$dir/display" </dev/null >"$dir/log" 2>&1 &
  X_SERVER_PID=$!
  echo "$X_SERVER_PID" >"$dir/pid"
  for _ in $(seq 200); do
    n=$(head -n1 "$dir/display" || true)
    [ -n "$n" ] && break
    kill -0 "$X_SERVER_PID" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || fail "$* did not start: $(cat "$dir/log")"
  export DISPLAY=":$n"
}

stop_x_server() {
  local dir=$1
  [ -f "$dir/pid" ] && kill "$(cat "$dir/pid")" 2>/dev/null || true
  rm -f "$dir/display" "$dir/pid"
}
