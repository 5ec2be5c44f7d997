#!/usr/bin/env bash
# Hunts flaky tests: runs the tests of the given ctest labels N times over
# while stress-ng keeps two processors busy beside them, and prints each
# failure with its output (the tests print their seeds there), then how
# often each test failed. The logs, and what failing display cases left,
# stay in the folder it names.
# Usage: scripts/soak-tests.sh N [LABEL_REGEX]   (default: "display|package")
# BUILD names the build folder (default build-test, built if missing); JOBS
# the tests run at once (default 2, as on CI).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:?usage: scripts/soak-tests.sh N [LABEL_REGEX]}
labels=${2:-display|package}
build=${BUILD:-$root/build-test}
jobs=${JOBS:-2}
case "$runs" in '' | *[!0-9]*) echo "N must be a number: $runs" >&2; exit 2 ;; esac

bash "$root/scripts/deps.sh" test
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

logs=$(mktemp -d)
# The load: two workers that keep a processor each busy, in a session of
# their own so that they all end with this script.
setsid stress-ng --cpu 2 --timeout 0 --quiet </dev/null >"$logs/stress.log" 2>&1 &
stress=$!
trap 'kill -- -"$stress" 2>/dev/null || true; wait "$stress" 2>/dev/null || true' EXIT
echo "Load: stress-ng --cpu 2 (session $stress); logs in $logs"

failed_runs=0
: >"$logs/failures"
for run in $(seq 1 "$runs"); do
  started=$(date +%s)
  status=0
  ctest --test-dir "$build" --output-on-failure --no-label-summary -L "$labels" -LE long \
    -j"$jobs" --timeout 600 >"$logs/run-$run.log" 2>&1 || status=$?
  took=$(($(date +%s) - started))
  if [ "$status" -eq 0 ]; then
    echo "run $run/$runs: all passed ($took s)"
    continue
  fi
  failed_runs=$((failed_runs + 1))
  echo "run $run/$runs: FAILED ($took s)"
  # What the failing display cases left (screenshots, logs), before the
  # next run clears it.
  if [ -d "$build/display-failures" ]; then
    cp -r "$build/display-failures" "$logs/run-$run-display-failures"
  fi
  # The failures' list at the end of ctest's output, and each one's output.
  sed -n '/The following tests FAILED/,$p' "$logs/run-$run.log" | grep -E '^\s+[0-9]+ - ' \
    | sed -E 's/^\s+[0-9]+ - ([^ ]+).*/\1/' | tee -a "$logs/failures" | while read -r name; do
      echo "----- $name, run $run -----"
      awk -v name="$name" '
        $0 ~ ("Test +#[0-9]+: " name " ") { on = 1 }
        on && /^ *[0-9]+\/[0-9]+ Test +#/ && $0 !~ (" " name " ") { on = 0 }
        on' "$logs/run-$run.log"
    done
done

echo
if [ "$failed_runs" -eq 0 ]; then
  echo "Soak: $runs runs of the \"$labels\" tests under load, no failure"
else
  echo "Soak: $runs runs of the \"$labels\" tests under load, $failed_runs with failures:"
  sort "$logs/failures" | uniq -c | sort -rn
  exit 1
fi
