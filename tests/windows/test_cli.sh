#!/usr/bin/env bash
# The Windows program's command line, under Wine with no display: help and
# version print in UTF-8 and exit 0, a wrong option or argument says so and
# exits 2, a platform Qt has no module for gets the plain sentence and exit
# 2; --check-sounds finds the sounds beside the program in a folder whose
# path has a space and a letter beyond ASCII, and fails for a copy with none
# or with sounds that are not sounds.
# usage: test_cli.sh KOLBRIX.EXE VERSION SOUND_DIR
# (run by ctest with the Wine prefix's variables, tests/windows/wine.cmake)
set -u
kolbrix=$(realpath "$1") version=$2 sounds=$3
[ -f "$kolbrix" ] || { echo "FAIL: no program at $1"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Windows programs print \r\n: compared line by line without the \r, each
# stream on one line.
flat() { tr -d '\r' <"$1" | paste -sd' '; }

# Each case: arguments | exit status | stdout pattern | stderr pattern ("-": empty).
no_display='aucun écran n.est disponible.*Kolbrix: no display available\.$'
cases=(
  "--help|0|^Usage: kolbrix \[options\].*--version.*--check-sounds.*Affiche où chaque son du jeu serait lu|-"
  "--version|0|^kolbrix $version\$|-"
  "-v|0|^kolbrix $version\$|-"
  "--bogus|2|-|Unknown option 'bogus'.*kolbrix --help en dit plus"
  "écran|2|-|argument inattendu : écran.*kolbrix --help"
  "-platform nosuch|2|-|$no_display"
)
for case in "${cases[@]}"; do
  IFS='|' read -r args want_rc want_out want_err <<<"$case"
  read -ra argv <<<"$args"
  label="kolbrix.exe $args"
  wine "$kolbrix" "${argv[@]}" >"$scratch/out" 2>"$scratch/err" </dev/null
  rc=$?
  out=$(flat "$scratch/out") err=$(flat "$scratch/err")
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
  # Text that is not UTF-8 (the ANSI code page's) would not read as such.
  iconv -f UTF-8 -t UTF-8 "$scratch/out" "$scratch/err" >/dev/null 2>&1 \
    || fail "$label: printed text that is not UTF-8"
done

# A player's folder: a space and a letter beyond ASCII in its path.
played="$scratch/Jeux à essayer/Kolbrix"
mkdir -p "$played" "$scratch/alone" "$scratch/garbled"
cp "$kolbrix" "$sounds/Sonrotation.wav" "$sounds/Songain.wav" "$played/"
cp "$kolbrix" "$scratch/alone/"
cp "$kolbrix" "$scratch/garbled/"
for s in Sonrotation.wav Songain.wav; do
  printf 'RIFF\0\0\0\0WAVEnot a wave at all' >"$scratch/garbled/$s"
done
check() { # check FOLDER WANT_RC PATTERN COUNT: --check-sounds from the copy in FOLDER
  local label="$1/kolbrix.exe --check-sounds"
  wine "$1/kolbrix.exe" --check-sounds >"$scratch/out" 2>"$scratch/err" </dev/null
  local rc=$?
  local out
  out=$(flat "$scratch/out")
  [ "$rc" -eq "$2" ] || fail "$label: exit $rc, want $2; stdout: $out; stderr: $(flat "$scratch/err")"
  [ "$(tr -d '\r' <"$scratch/out" | grep -Ec -- "$3")" -eq "$4" ] \
    || fail "$label: not $4 lines matching '$3': $out"
}
# The folder as Windows names it (Wine's drive Z: is this machine's root),
# written as Qt writes paths.
windows_folder=$(winepath -w "$played" 2>/dev/null | sed 's|\\|/|g; s/\./\\./g')
check "$played" 0 "^$windows_folder/Son(rotation|gain)\\.wav\$" 2
check "$scratch/alone" 1 "^missing: Son(rotation|gain)\\.wav\$" 2
check "$scratch/garbled" 1 "^not a sound the game plays: " 2

[ "$failed" -eq 0 ] && echo "command line under Wine: ${#cases[@]} cases, --check-sounds from three folders ok"
exit "$failed"
