#!/usr/bin/env bash
# Builds Kolbrix with its tests (installing what it needs) and runs them all:
# the stress and window tests under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer first, then every test of the ordinary build, the
# real-display ones under a private X server included; then the Windows
# build's tests under Wine (scripts/windows.sh).
#
# It builds in build-test and build-asan inside the checkout, or inside
# KOLBRIX_BUILD_DIR when that is set. A checkout that may not be written to
# (no write permission on its folder, even for root, or a read-only mount)
# is left as it is: the build folders then go to the user's cache folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

writable() { [ -w "$1" ] && [ -n "$(find "$1" -maxdepth 0 -perm /222)" ]; }
if [ -n "${KOLBRIX_BUILD_DIR:-}" ]; then
  base=$KOLBRIX_BUILD_DIR
elif writable "$root"; then
  base=$root
else
  # One folder per checkout, kept from run to run so a rebuild is quick.
  base=${XDG_CACHE_HOME:-${HOME:-/nonexistent}/.cache}/kolbrix/build-$(printf '%s' "$root" | sha256sum | cut -c1-12)
  if ! mkdir -p "$base" 2>/dev/null || ! writable "$base"; then
    base=$(mktemp -d "${TMPDIR:-/tmp}/kolbrix-build.XXXXXX")
  fi
  echo "$root may not be written to: building in $base"
fi
mkdir -p "$base"
base="$(cd "$base" && pwd)"

bash "$root/scripts/deps.sh" test
bash "$root/scripts/sanitize.sh" "$root" "$base/build-asan"
build="$base/build-test"
# Everything, said outright: a missing test library fails here, loudly.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON -DKOLBRIX_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
status=0
ctest --output-on-failure --no-label-summary -LE long -j2 --timeout 600 | tee ctest.log || status=$?
# Then the Windows game, cross-built and played under Wine; its Qt is built
# once (about 20 minutes on two cores) and kept in the cache folder.
# KOLBRIX_WINDOWS=0 leaves it out.
if [ "${KOLBRIX_WINDOWS:-1}" != 0 ]; then
  bash "$root/scripts/windows.sh" "$base/build-windows" 2>&1 | tee "$build/windows.log" \
    || status=$((status ? status : 1))
fi
# ctest ends on its timings and the failures' list: end on the counts.
grep -E "tests passed, [0-9]+ tests failed out of" ctest.log | tail -n 1 | sed 's/^/Linux: /'
if [ "${KOLBRIX_WINDOWS:-1}" != 0 ]; then
  grep -E "tests passed, [0-9]+ tests failed out of" "$build/windows.log" | tail -n 1 \
    | sed 's/^/Windows: /' | grep . || echo "Windows: not built (see $build/windows.log)"
fi
exit "$status"
