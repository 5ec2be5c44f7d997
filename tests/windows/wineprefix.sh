#!/usr/bin/env bash
# The Wine prefix the Windows tests run in: made once (wineboot), its
# server kept running between the tests (each start of a program is then
# quicker), and stopped at the end.
# usage: wineprefix.sh start|stop PREFIX
set -euo pipefail
what=$1
export WINEPREFIX=$2 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
case $what in
  start)
    command -v wine >/dev/null || { echo "FAIL: no wine (bash scripts/windows.sh installs it)"; exit 1; }
    mkdir -p "$WINEPREFIX"
    # One left by a run cut short would not take the persistence asked.
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    # Kept running until the stop. Its streams are not the test's: ctest
    # would wait for it to close them.
    wineserver --persistent </dev/null >/dev/null 2>&1
    # Without 32-bit Wine it complains of syswow64 as it makes the prefix.
    wineboot --init </dev/null >"$WINEPREFIX.log" 2>&1 || { cat "$WINEPREFIX.log"; exit 1; }
    echo "Wine prefix $WINEPREFIX ready ($(wine --version))"
    ;;
  stop)
    wineserver --kill 2>/dev/null || true
    wineserver --wait 2>/dev/null || true
    ;;
  *) echo "usage: $0 start|stop PREFIX" >&2; exit 2 ;;
esac
