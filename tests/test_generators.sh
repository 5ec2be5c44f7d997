#!/bin/bash
# Runs the picture and sound generators again into a scratch folder and
# checks they write byte for byte what the build already holds.
# usage: test_generators.sh ART PICTURES_DIR SOUNDS SPIN.wav WIN.wav
set -u
art=$1 pictures=$2 sounds=$3 spin=$4 win=$5

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

QT_QPA_PLATFORM=offscreen "$art" "$scratch/pictures" 2>/dev/null || { echo "kolbrix-art failed"; exit 1; }
mkdir "$scratch/sounds"
"$sounds" "$scratch/sounds/spin.wav" "$scratch/sounds/win.wav" || { echo "kolbrix-sounds failed"; exit 1; }

count=0
for made in "$scratch"/pictures/*; do
  if ! cmp -s "$made" "$pictures/$(basename "$made")"; then
    echo "picture differs between runs: $(basename "$made")"
    failed=1
  fi
  count=$((count + 1))
done
# Eight pictures at two densities, and nine decoded ahead (all at 1x, and
# the icon at 2x).
[ "$count" -eq 25 ] || { echo "expected 25 picture files, got $count"; failed=1; }

for pair in "spin.wav $spin" "win.wav $win"; do
  set -- $pair
  if ! cmp -s "$scratch/sounds/$1" "$2"; then
    echo "sound differs between runs: $(basename "$2")"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "generators reproducible"
exit "$failed"
