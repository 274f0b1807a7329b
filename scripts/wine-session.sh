# Sourced by the scripts that run Windows programs under Wine.
#
# Wine's service processes stay behind after a program ends and keep the standard output and error of
# the command that started them open, so a caller that waits for the pipe to close would hang. A
# session therefore starts a persistent Wine server and the services with their output going nowhere,
# and ends them when it is the last run using the prefix.
#
# Several runs may share a prefix (two demos at once, a test run beside a demo). Each session, and each
# program started by scripts/wine-run, holds a shared lock on PREFIX.use.lock while it runs; a session
# ends the Wine server only when it can take that lock alone, so it never ends programs of another
# run. A session's lock is held by a small helper process that ends with the script, however the script
# ends, so that no other process of the run inherits it. Starts and ends are one at a time
# (PREFIX.session.lock). A server started by a session is marked (PREFIX.session-server, which holds its
# process id, for the benchmarks' count of its processor time), so that the last session out ends it
# even when the run that started it was interrupted.
#
# An interrupt may come at any moment, the session lock held or not: the stop that the exit runs takes
# the lock only when this shell does not hold it already (a second descriptor of the same lock would
# wait for the first, that is for ever).
#
#   wine_session_start PREFIX [win32|win64]   (the default: win32)
#   wine_session_stop                         (also on exit, and on an interrupt, TERM or HUP)
#   wine_session_cleanup=FUNCTION             the caller's own clean-up, run on exit before the session ends
#   wine_session_pause_point NAME             for the tests: with JUMPTASK_PAUSE_AT=NAME, writes the file
#                                             JUMPTASK_PAUSE_FILE and waits there until interrupted

wine_session_prefix=
wine_session_holder=
wine_session_mutex= # the session lock's descriptor while this shell holds the lock
wine_session_cleanup=:
wine_session_scripts=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")

wine_session_pause_point() {
  [ -n "${JUMPTASK_PAUSE_AT:-}" ] && [ "$JUMPTASK_PAUSE_AT" = "$1" ] || return 0
  : >"${JUMPTASK_PAUSE_FILE:?JUMPTASK_PAUSE_AT needs JUMPTASK_PAUSE_FILE}"
  while :; do sleep 0.1; done
}

# Takes the session lock, unless this shell holds it already.
wine_session_lock() {
  [ -z "$wine_session_mutex" ] || return 0
  local mutex
  exec {mutex}>"$wine_session_prefix.session.lock"
  flock "$mutex"
  wine_session_mutex=$mutex
}

wine_session_unlock() {
  [ -n "$wine_session_mutex" ] || return 0
  exec {wine_session_mutex}>&-
  wine_session_mutex=
}

wine_session_exit() {
  "$wine_session_cleanup"
  wine_session_stop
}
trap wine_session_exit EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

wine_session_start() {
  local architecture=${2:-win32} hold server
  wine_session_prefix=$(realpath -m "$1")
  "$wine_session_scripts/wine-run" --arch "$architecture" --prefix "$wine_session_prefix" --prepare

  wine_session_lock
  wine_session_pause_point session-locked
  # The lock passes to the helper, which inherits the descriptor and keeps it until this script ends.
  exec {hold}>"$wine_session_prefix.use.lock"
  flock --shared "$hold"
  tail --pid=$$ -f /dev/null {wine_session_mutex}>&- </dev/null >/dev/null 2>&1 &
  wine_session_holder=$!
  exec {hold}>&-
  wine_session_pause_point session-held

  # The server and the services outlive this run: they get neither lock nor output. The server stays in
  # the foreground of a session of its own, so that its process id is known; where another server
  # serves the prefix already, it ends at once.
  WINEPREFIX=$wine_session_prefix WINEARCH=$architecture setsid wineserver --foreground --persistent \
    {wine_session_mutex}>&- </dev/null >/dev/null 2>&1 &
  server=$!
  "$wine_session_scripts/wine-run" --arch "$architecture" --prefix "$wine_session_prefix" cmd /c exit \
    {wine_session_mutex}>&- </dev/null >/dev/null 2>&1 || true
  if kill -0 "$server" 2>/dev/null; then
    echo "$server" >"$wine_session_prefix.session-server"
  fi
  wine_session_unlock
  wine_session_pause_point session-started
}

wine_session_stop() {
  local alone
  [ -n "$wine_session_prefix" ] || return 0
  wine_session_lock
  wine_session_pause_point session-stopping
  if [ -n "$wine_session_holder" ]; then
    kill "$wine_session_holder" 2>/dev/null || true
    wait "$wine_session_holder" 2>/dev/null || true
    wine_session_holder=
  fi
  exec {alone}>"$wine_session_prefix.use.lock"
  if flock --exclusive --nonblock "$alone" && [ -f "$wine_session_prefix.session-server" ]; then
    WINEPREFIX=$wine_session_prefix wineserver -k {wine_session_mutex}>&- {alone}>&- </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$wine_session_prefix wineserver -w {wine_session_mutex}>&- {alone}>&- </dev/null >/dev/null 2>&1 || true
    rm -f "$wine_session_prefix.session-server"
  fi
  exec {alone}>&-
  wine_session_unlock
  wine_session_prefix=
}
