#!/usr/bin/env bash
# Runs the explorer (random play of the real window against its model) from
# N fresh seeds, JOBS at a time, and prints each failure with its seed and
# shrunk sequence. Each run plays 250 sequences of 400 events.
# usage: scripts/explore.sh N [BUILD_DIR] [JOBS]   (BUILD_DIR: build-test)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:?usage: scripts/explore.sh N [BUILD_DIR] [JOBS]}
build=${2:-$root/build-test}
jobs=${3:-$(nproc)}
explorer="$build/bin/test_explorer"
[ -x "$explorer" ] || { echo "no $explorer: build the tests first (bash scripts/test.sh)" >&2; exit 2; }
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
one() {
  local n=$1 home
  home=$(mktemp -d)
  if QT_QPA_PLATFORM=offscreen HOME="$home" "$explorer" --gtest_filter='Explorer.NoOrder*' \
      >"$logs/$n.log" 2>&1; then
    rm -f "$logs/$n.log"
  fi
  rm -rf "$home"
}
export -f one
export explorer logs
seq 1 "$runs" | xargs -P "$jobs" -I{} bash -c 'one {}'
failed=$(ls "$logs" | wc -l)
for f in "$logs"/*.log; do
  [ -e "$f" ] || continue
  grep -v '^This plugin' "$f" | sed -n '/^explorer: /p;/Failure/,/replay:/p'
done
echo "explorer: $runs runs from fresh seeds, $failed failed"
[ "$failed" -eq 0 ]
