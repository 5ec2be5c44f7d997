#!/bin/bash
# The command line, with no display at hand: help and version print and exit
# 0, a wrong option or argument says what is wrong and exits 2, and a missing
# or unreachable display (X or Wayland, from the environment or Qt's own
# options), or a platform Qt has no module for, gets one plain message with
# Qt's reason and exit 2, never Qt's abort and its core. A platform named on
# the command line that needs no display starts; --check-sounds fails when a
# sound is missing.
# usage: test_cli.sh KOLBRIX VERSION [QT_PLATFORM_PLUGIN_FOLDER]
set -u
kolbrix=$(realpath "$1") version=$2 platform_plugins=${3:-}
[ -x "$kolbrix" ] || { echo "FAIL: no program at $1"; exit 1; }

scratch=$(mktemp -d)
pid=
trap '[ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null; rm -rf "$scratch"' EXIT
mkdir -m 700 "$scratch/runtime"
mkdir "$scratch/empty"
# Copies of the program alone, with no sounds beside them; beside the second
# a qt.conf points Qt at a plugin folder with nothing in it, as if no
# platform module were installed.
mkdir "$scratch/alone" "$scratch/noplugins"
cp "$kolbrix" "$scratch/alone/kolbrix"
cp "$kolbrix" "$scratch/noplugins/kolbrix"
printf '[Paths]\nPlugins=%s\n' "$scratch/empty" >"$scratch/noplugins/qt.conf"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# A core dump would land here, where the program runs.
ulimit -c unlimited 2>/dev/null
cd "$scratch" || exit 1

# The program in a bare environment: no DISPLAY, no WAYLAND_DISPLAY, no
# QT_QPA_PLATFORM, no XDG_SESSION_TYPE unless given.
# It replaces the shell it runs in, so that "bare ... &" gives its own pid.
bare() {
  exec env -i HOME="$scratch" XDG_RUNTIME_DIR="$scratch/runtime" LANG=C.UTF-8 PATH=/usr/bin:/bin "$@"
}
no_core() {
  if compgen -G "$scratch/core*" >/dev/null; then
    fail "$1: left a core dump"
    rm -f "$scratch"/core*
  fi
}

# Qt's reasons first, as Qt gives them (the display it could not connect
# to, the platform modules it tried, in its order), then the sentence, last.
no_display='aucun écran n.est disponible.*Kolbrix: no display available\.$'
# Each case: environment | arguments | exit status | stdout pattern | stderr pattern
# ("-" for an empty stream). "noplugins/kolbrix" first in the environment
# runs that copy instead.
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
  "||2|-|could not connect to display .*\"xcb\".*$no_display"
  "DISPLAY=:987||2|-|display :987.*\"xcb\".*$no_display"
  "DISPLAY=:987 QT_QPA_PLATFORM=xcb||2|-|display :987.*$no_display"
  "DISPLAY=:987|-display :988|2|-|display :988.*$no_display"
  "|--display :989|2|-|display :989.*$no_display"
  "WAYLAND_DISPLAY=wayland-987||2|-|wl_display.*\"wayland\".*display .*\"xcb\".*$no_display"
  "WAYLAND_DISPLAY=wayland-987 QT_QPA_PLATFORM=wayland||2|-|wl_display.*\"wayland\".*$no_display"
  "WAYLAND_DISPLAY=wayland-987 XDG_SESSION_TYPE=wayland||2|-|\"wayland\".*\"xcb\".*$no_display"
  "XDG_SESSION_TYPE=wayland||2|-|wl_display.*\"wayland\".*display .*\"xcb\".*$no_display"
  "DISPLAY=:987 XDG_SESSION_TYPE=wayland||2|-|\"wayland\".*display :987.*$no_display"
  "|-platform wayland|2|-|wl_display.*\"wayland\".*$no_display"
  "|-platform wayland -platformpluginpath $scratch/empty|2|-|\"wayland\".*$no_display"
  "QT_QPA_PLATFORM_PLUGIN_PATH=$scratch/empty|-platform wayland|2|-|\"wayland\".*$no_display"
  "|-platform nosuch|2|-|find the Qt platform plugin \"nosuch\".*$no_display"
  "DISPLAY=:987|-platform nosuch|2|-|find the Qt platform plugin \"nosuch\".*$no_display"
  "noplugins/kolbrix DISPLAY=:987||2|-|find the Qt platform plugin \"xcb\".*$no_display"
  "noplugins/kolbrix|-platform wayland|2|-|find the Qt platform plugin \"wayland\".*$no_display"
  "noplugins/kolbrix|-platform offscreen|2|-|find the Qt platform plugin \"offscreen\".*$no_display"
)

for case in "${cases[@]}"; do
  IFS='|' read -r vars args want_rc want_out want_err <<<"$case"
  read -ra env_vars <<<"$vars"
  read -ra argv <<<"$args"
  program=$kolbrix
  if [ "${env_vars[0]:-}" = noplugins/kolbrix ]; then
    program=$scratch/noplugins/kolbrix
    env_vars=("${env_vars[@]:1}")
  fi
  label="${vars:+$vars }kolbrix${args:+ $args}"
  (bare "${env_vars[@]}" "$program" "${argv[@]}") >"$scratch/out" 2>"$scratch/err" </dev/null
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
  # Qt's own last words would mean its abort was not turned into ours.
  if grep -q "Reinstalling the application" <<<"$err"; then
    fail "$label: Qt's fatal message shown: $err"
  fi
  no_core "$label"
done

# Platforms that need no display start when named: the program runs until
# it has set up its close on SIGTERM (after its window is made), then ends
# on a TERM as at a session's end, with exit 0.
platforms=(offscreen minimal)
if [ -n "$platform_plugins" ] && [ -e "$platform_plugins/libqvnc.so" ]; then
  # Any free port, not 5900, which something else may hold.
  platforms+=(vnc:port=0)
else
  echo "note: no vnc platform module here, not tried"
fi
catches_term() {
  local mask
  mask=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null) || return 1
  [ -n "$mask" ] && (( 0x$mask & (1 << 14) ))
}
for platform in "${platforms[@]}"; do
  label="kolbrix -platform $platform"
  bare "$kolbrix" -platform "$platform" >"$scratch/out" 2>"$scratch/err" </dev/null &
  pid=$!
  for _ in $(seq 3000); do
    catches_term "$pid" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  rc=$? pid=
  err=$(paste -sd' ' "$scratch/err")
  [ "$rc" -eq 0 ] || fail "$label: exit $rc, want 0; stderr: $err"
  if grep -Eq "aucun écran|no display" <<<"$err"; then
    fail "$label: refused: $err"
  fi
  no_core "$label"
done

# --check-sounds from the lone copy, which has no sounds beside it nor in
# ../share/games/kolbrix: each is said missing, and the exit status says so.
label="alone/kolbrix --check-sounds"
(bare "$scratch/alone/kolbrix" --check-sounds) >"$scratch/out" 2>"$scratch/err" </dev/null
rc=$?
out=$(paste -sd' ' "$scratch/out")
[ "$rc" -eq 1 ] || fail "$label: exit $rc, want 1; stdout: $out"
grep -q "^missing: " "$scratch/out" || fail "$label: no sound said missing: $out"

# A copy whose sounds beside it are not sounds at all: each is said so,
# and the exit status says so too.
label="garbled/kolbrix --check-sounds"
mkdir -p "$scratch/garbled"
cp "$kolbrix" "$scratch/garbled/"
for s in Sonrotation.wav Songain.wav; do
  printf 'RIFF\0\0\0\0WAVEnot a wave at all' >"$scratch/garbled/$s"
done
(bare "$scratch/garbled/kolbrix" --check-sounds) >"$scratch/out" 2>"$scratch/err" </dev/null
rc=$?
out=$(paste -sd' ' "$scratch/out")
[ "$rc" -eq 1 ] || fail "$label: exit $rc, want 1; stdout: $out"
[ "$(grep -c '^not a sound the game plays: ' "$scratch/out")" -eq 2 ] \
  || fail "$label: garbage not said to be no sound: $out"

[ "$failed" -eq 0 ] && echo "command line: ${#cases[@]} cases, ${#platforms[@]} platforms, --check-sounds ok"
exit "$failed"
