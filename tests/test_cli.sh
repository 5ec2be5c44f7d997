#!/bin/bash
# The command line, with no display at hand: help and version print and exit
# 0, a wrong option or argument says what is wrong and exits 2, and a missing
# or unreachable display (X or Wayland, from the environment or Qt's own
# options) gets one plain message and exit 2, never Qt's abort and its core.
# usage: test_cli.sh KOLBRIX VERSION
set -u
kolbrix=$(realpath "$1") version=$2
[ -x "$kolbrix" ] || { echo "FAIL: no program at $1"; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A core dump would land here, where the program runs.
ulimit -c unlimited 2>/dev/null
cd "$scratch" || exit 1

no_display='aucun écran n.est disponible.*Kolbrix: no display available'
# Each case: environment | arguments | exit status | stdout pattern | stderr pattern
# ("-" for an empty stream). The environment starts from none: no DISPLAY, no
# WAYLAND_DISPLAY, no QT_QPA_PLATFORM.
cases=(
  "|--help|0|^Usage: kolbrix \[options\].*--version.*--check-sounds|-"
  "|-h|0|^Usage: kolbrix \[options\]|-"
  "|--help-all|0|^Usage: kolbrix \[options\]|-"
  "|--version|0|^kolbrix $version\$|-"
  "|-v|0|^kolbrix $version\$|-"
  "DISPLAY=:987|--version|0|^kolbrix $version\$|-"
  "|--bogus|2|-|Unknown option 'bogus'.*kolbrix --help"
  "|-platform|2|-|Missing value after '-platform'"
  "|surplus|2|-|argument inattendu : surplus.*kolbrix --help"
  "||2|-|$no_display.*DISPLAY n'est pas défini"
  "DISPLAY=:987||2|-|$no_display.*:987"
  "DISPLAY=:987 QT_QPA_PLATFORM=xcb||2|-|$no_display.*:987"
  "DISPLAY=:987|-display :988|2|-|$no_display.*:988"
  "|--display=:989|2|-|$no_display.*:989"
  "WAYLAND_DISPLAY=wayland-987||2|-|$no_display.*DISPLAY n'est pas défini"
  "WAYLAND_DISPLAY=wayland-987 QT_QPA_PLATFORM=wayland||2|-|$no_display.*Wayland .*wayland-987"
  "|-platform wayland|2|-|$no_display.*Wayland .*wayland-0"
)

for case in "${cases[@]}"; do
  IFS='|' read -r vars args want_rc want_out want_err <<<"$case"
  read -ra env_vars <<<"$vars"
  read -ra argv <<<"$args"
  label="${vars:+$vars }kolbrix${args:+ $args}"
  env -i HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 PATH=/usr/bin:/bin \
    "${env_vars[@]}" "$kolbrix" "${argv[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null
  rc=$?
  # Each stream on one line, so a pattern can span its lines.
  out=$(paste -sd' ' "$scratch/out") err=$(paste -sd' ' "$scratch/err")
  [ "$rc" -eq "$want_rc" ] || fail "$label: exit $rc, want $want_rc; stderr: $err"
  for stream in out err; do
    want=want_$stream
    text=${!stream}
    if [ "${!want}" = - ]; then
      [ -z "$text" ] || fail "$label: unexpected std$stream: $text"
    elif ! grep -Eq -- "${!want}" <<<"$text"; then
      fail "$label: std$stream does not match '${!want}': $text"
    fi
  done
  if compgen -G "$scratch/core*" >/dev/null; then
    fail "$label: left a core dump"
    rm -f "$scratch"/core*
  fi
done

[ "$failed" -eq 0 ] && echo "command line: ${#cases[@]} cases ok"
exit "$failed"
