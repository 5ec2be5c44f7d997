#!/bin/bash
# Runs the picture and sound generators again into a scratch folder and
# checks they write byte for byte what the build already holds, and that
# the pictures they draw are exactly those the build makes into resources.
# usage: test_generators.sh ART PICTURES_DIR "NAMES..." SOUNDS SPIN.wav WIN.wav
set -u
art=$1 pictures=$2 names=$3 sounds=$4 spin=$5 win=$6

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
drawn=$(cd "$scratch/pictures" && ls | sort | tr '\n' ' ')
listed=$(printf '%s\n' $names | sort | tr '\n' ' ')
if [ "$drawn" != "$listed" ]; then
  echo "the generator draws: $drawn"
  echo "the build lists:     $listed"
  failed=1
fi

check_sound() {
  if ! cmp -s "$scratch/sounds/$1" "$2"; then
    echo "sound differs between runs: $(basename "$2")"
    failed=1
  fi
}
check_sound spin.wav "$spin"
check_sound win.wav "$win"

[ "$failed" -eq 0 ] && echo "generators reproducible, $count pictures"
exit "$failed"
