# Sourced by the scripts that run Windows programs under Wine.
#
# Wine's service processes stay behind after a program ends and keep the standard output and error of
# the command that started them open, so a caller that waits for the pipe to close would hang. A
# session therefore starts a persistent wineserver and the services with their output going nowhere,
# and ends them all when the script exits.

wine_session_start() { # wine_session_start PREFIX
  wine_session_prefix=$(realpath -m "$1")
  "$(dirname "${BASH_SOURCE[0]}")/wine-run" --prefix "$wine_session_prefix" --prepare
  WINEPREFIX=$wine_session_prefix wineserver -p </dev/null >/dev/null 2>&1
  "$(dirname "${BASH_SOURCE[0]}")/wine-run" --prefix "$wine_session_prefix" cmd /c exit </dev/null >/dev/null 2>&1 || true
  trap wine_session_stop EXIT
}

wine_session_stop() {
  if [ -n "${wine_session_prefix:-}" ]; then
    WINEPREFIX=$wine_session_prefix wineserver -k </dev/null >/dev/null 2>&1 || true
    WINEPREFIX=$wine_session_prefix wineserver -w </dev/null >/dev/null 2>&1 || true
    wine_session_prefix=
  fi
}
