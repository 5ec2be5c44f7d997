#!/bin/bash
# Runs the picture and sound generators again into a scratch folder and
# checks they write byte for byte what the build already holds.
# usage: test_generators.sh ART PICTURES_DIR SOUNDS SOUNDS_DIR
set -u
art=$1 pictures=$2 sounds=$3 sound_dir=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

QT_QPA_PLATFORM=offscreen "$art" "$scratch/pictures" 2>/dev/null || { echo "kolbrix-art failed"; exit 1; }
mkdir "$scratch/sounds"
"$sounds" "$scratch/sounds" || { echo "kolbrix-sounds failed"; exit 1; }

count=0
for made in "$scratch"/pictures/*; do
  if ! cmp -s "$made" "$pictures/$(basename "$made")"; then
    echo "picture differs between runs: $(basename "$made")"
    failed=1
  fi
  count=$((count + 1))
done
[ "$count" -eq 16 ] || { echo "expected 16 pictures, got $count"; failed=1; }

for name in Sonrotation.wav Songain.wav; do
  if ! cmp -s "$scratch/sounds/$name" "$sound_dir/$name"; then
    echo "sound differs between runs: $name"
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "generators reproducible"
exit "$failed"
