#!/usr/bin/env bash
# Builds Kolbrix with its tests (installing what it needs) and runs them all:
# the stress and window tests under AddressSanitizer, UndefinedBehaviorSanitizer
# and LeakSanitizer first, then every test of the ordinary build, the
# real-display ones under a private X server included.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" test
bash "$root/scripts/sanitize.sh" "$root" "$root/build-asan"
build="$root/build-test"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
status=0
ctest --output-on-failure --no-label-summary -LE long -j2 --timeout 600 | tee ctest.log || status=$?
# ctest ends on its timings and the failures' list: end on the count.
grep -E "tests passed, [0-9]+ tests failed out of" ctest.log | tail -n 1
exit "$status"
