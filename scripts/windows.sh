#!/usr/bin/env bash
# Builds Kolbrix for 64-bit Windows and runs its Windows tests under Wine:
# the unit and window tests, the executable's resources, the command line,
# and the setup program and the zip played on a private X server.
#
# usage: scripts/windows.sh [BUILD_DIR]   (default build-windows)
# The Windows Qt comes from scripts/windows-qt.sh (built once, then cached);
# the build-time generators (pictures, sounds, odds, icon) from a native
# build in BUILD_DIR/host. KOLBRIX_JOBS sets the build jobs (default nproc).
# Leaves BUILD_DIR/cross/windows/kolbrix-VERSION-setup.exe and the zip.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=${1:-$root/build-windows}
mkdir -p "$build"
build="$(cd "$build" && pwd)"
jobs=${KOLBRIX_JOBS:-$(nproc)}

bash "$root/scripts/deps.sh" test
qt=$(bash "$root/scripts/windows-qt.sh")

cmake -S "$root" -B "$build/host" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build/host" -j"$jobs" --target kolbrix-art kolbrix-sounds kolbrix-odds kolbrix-faces kolbrix-ico

cmake -S "$root" -B "$build/cross" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" -DCMAKE_PREFIX_PATH="$qt" \
  -DQT_HOST_PATH=/usr -DKOLBRIX_HOST_TOOLS="$build/host/tools" -DBUILD_TESTING=ON >/dev/null
cmake --build "$build/cross" -j"$jobs"
cd "$build/cross"
# The random exploration of the same game runs on Linux; under Wine, many
# times slower, the sequences it once found (explorer_findings).
ctest --output-on-failure --no-label-summary -L windows -LE explorer -j2 --timeout 900
