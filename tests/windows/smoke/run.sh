#!/usr/bin/env bash
# Builds the smoke programs with the Windows Qt (scripts/windows-qt.sh) and
# cmake/mingw-w64.cmake, checks they need only Windows' own DLLs, runs the
# QtTest and GoogleTest ones under Wine on the offscreen platform, and shows
# the label one under Wine on a private Xvfb (windows platform plugin),
# keeping a screenshot of it.
#
# usage: tests/windows/smoke/run.sh [BUILD_DIR]   (default build-windows-smoke)
# Needs Xvfb, xwininfo and ImageMagick (scripts/deps.sh test).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/../../.." && pwd)
build=${1:-$root/build-windows-smoke}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in Xvfb xwininfo import convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/deps.sh test)"
done

qt=$(bash "$root/scripts/windows-qt.sh")
echo "Qt: $qt"
mkdir -p "$build"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; fail "configure"; }
cmake --build "$build" --parallel "${KOLBRIX_JOBS:-$(nproc)}"

# -static: every DLL named is one of Windows' own.
for exe in smoke_test smoke_gtest smoke_label; do
  dlls=$(x86_64-w64-mingw32-objdump -p "$build/$exe.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z' | sort -u)
  others=$(printf '%s\n' "$dlls" | grep -vxE '(kernel32|user32|gdi32|advapi32|shell32|ole32|oleaut32|uuid|comdlg32|imm32|winmm|ws2_32|uxtheme|dwmapi|version|netapi32|userenv|setupapi|shlwapi|mpr|wtsapi32|crypt32|msvcrt|shcore|comctl32|winspool|rpcrt4|usp10|d3d9|d3d11|dxgi|dwrite|authz|bcrypt|ntdll|secur32|api-ms-win-[a-z0-9-]+)\.dll' || true)
  [ -z "$others" ] || fail "$exe.exe needs DLLs that Windows does not have: $others"
  echo "$exe.exe: $(du -h "$build/$exe.exe" | cut -f1), needs $(printf '%s\n' "$dlls" | paste -sd' ')"
done

scratch=$(mktemp -d)
xvfb_pid=""
cleanup() {
  WINEPREFIX=$scratch/wine wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
# A Wine of its own, without the Mono and Gecko installers' dialogs. Wine
# hands QT_* and HOME to Windows programs only as WINEQT_* and WINEHOME.
# Without a console Qt's messages and QtTest's log go to OutputDebugString,
# which Wine drops: they are sent to stdout and stderr instead. The
# offscreen platform finds fonts only in QT_QPA_FONTDIR.
export WINEPREFIX=$scratch/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'
unset DISPLAY WAYLAND_DISPLAY
# The prefix is made once, quietly (without 32-bit Wine it complains of
# syswow64 as it does so).
wineboot --init >"$scratch/wineboot.log" 2>&1 || { cat "$scratch/wineboot.log"; fail "wineboot"; }
wineserver --wait

echo "== smoke_test.exe (offscreen)"
WINEQT_QPA_PLATFORM=offscreen wine "$build/smoke_test.exe" || fail "smoke_test.exe exited $?"
echo "== smoke_gtest.exe"
wine "$build/smoke_gtest.exe" || fail "smoke_gtest.exe exited $?"

echo "== smoke_label.exe (windows platform plugin on Xvfb)"
# Wine's desktop process, started without a display above, would keep
# windows off the X server.
wineserver --kill
wineserver --wait || true
mkfifo "$scratch/displayfd"
Xvfb -displayfd 3 -screen 0 640x360x24 -nolisten tcp 3>"$scratch/displayfd" >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display <"$scratch/displayfd" || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=:$display
wine "$build/smoke_label.exe" >"$scratch/label.log" 2>&1 &
# The window, once mapped (Wine's first start makes its prefix first).
geometry=""
for _ in $(seq 1 600); do
  if info=$(xwininfo -name "Kolbrix smoke" 2>/dev/null) && printf '%s\n' "$info" | grep -q 'Map State: IsViewable'; then
    geometry=$(printf '%s\n' "$info" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h "+" x "+" y}')
    break
  fi
  sleep 0.2
done
[ -n "$geometry" ] || fail "no window 'Kolbrix smoke' on the X server: $(cat "$scratch/label.log")"
# Let the first paint land: wait until the window's area is no longer one colour.
colours=0
for _ in $(seq 1 100); do
  import -window root "$scratch/shot.png"
  colours=$(convert "$scratch/shot.png" -crop "$geometry" +repage -format '%k' info:)
  [ "$colours" -gt 2 ] && break
  sleep 0.1
done
cp "$scratch/shot.png" "$build/smoke_label.png"
[ "$colours" -gt 2 ] || fail "the label window ($geometry) shows $colours colour(s): nothing drawn"
echo "window $geometry, $colours colours; screenshot: $build/smoke_label.png"
echo "smoke: all passed"
