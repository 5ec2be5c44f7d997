#!/usr/bin/env bash
# The Windows game's start-up and memory under Wine, beside a bare Qt window
# showing one label built the same way (tests/windows/smoke/smoke_label):
# each started in turn on a private Xvfb, with Wine's server already
# running; the time from the start to the window mapped and drawn, and the
# program's resident memory 3 s in.
#
# usage: bench/wine_start.sh [BUILD_DIR] [RUNS]  (default build-windows, 7)
# BUILD_DIR is scripts/windows.sh's.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-windows}" && pwd)"
runs=${2:-7}
game=$(ls "$build"/cross/windows/stage/kolbrix-*/kolbrix.exe)
qt=$(bash "$root/scripts/windows-qt.sh")
cmake -S "$root/tests/windows/smoke" -B "$build/label" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr >/dev/null
cmake --build "$build/label" --target smoke_label >/dev/null
label=$build/label/smoke_label.exe

scratch=$(mktemp -d)
xvfb=""
cleanup() {
  wineserver -k 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset WAYLAND_DISPLAY
(unset DISPLAY; wineboot --init >/dev/null 2>&1; wineserver --wait)
mkfifo "$scratch/fd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$scratch/fd" >/dev/null 2>&1 &
xvfb=$!
read -r display <"$scratch/fd"
export DISPLAY=:$display
# Wine's own server and desktop process, up before the first measure.
wineserver -p
wine cmd /c exit >/dev/null 2>&1

now_ms() { date +%s%3N; }
# measure NAME EXE TITLE: prints "ms kib" for one start.
measure() {
  local exe=$1 title=$2 start pid ms="" kib
  start=$(now_ms)
  wine "$exe" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    if xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; then
      ms=$(( $(now_ms) - start ))
      break
    fi
    sleep 0.005
  done
  sleep $(awk -v ms="${ms:-0}" 'BEGIN { s = 3 - ms / 1000; print (s > 0 ? s : 0) }')
  kib=$(awk '/VmRSS/ {print $2}' /proc/"$(pgrep -n -f "$(basename "$exe")")"/status 2>/dev/null || echo "?")
  kill "$pid" 2>/dev/null || true
  pkill -f "$(basename "$exe")" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  echo "${ms:-timeout} $kib"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$scratch/game"
: >"$scratch/label"
for _ in $(seq 1 "$runs"); do
  measure "$game" Kolbrix >>"$scratch/game"
  measure "$label" "Kolbrix smoke" >>"$scratch/label"
done
for which in game label; do
  printf '%-6s start to window mapped, median ms: %s   resident memory at 3 s, median MiB: %s\n' \
    "$which" "$(cut -d' ' -f1 "$scratch/$which" | median)" \
    "$(cut -d' ' -f2 "$scratch/$which" | median | awk '{printf "%.1f", $1 / 1024}')"
done
echo "(each of $runs runs, taken in turn; $(basename "$game") $(du -h "$game" | cut -f1))"
