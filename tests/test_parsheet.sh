#!/bin/bash
# The par sheet program prints the README's block under "The rules and the
# odds", to the character: the README is the one copy of what it prints.
# usage: test_parsheet.sh README PARSHEET
set -u
readme=$1 parsheet=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

awk '/^## The rules and the odds/ {in_section = 1}
     in_section && /^```/ {if (in_block) exit; in_block = 1; next}
     in_block' "$readme" >"$scratch/readme.txt"
[ -s "$scratch/readme.txt" ] || { echo "FAIL: no par sheet block in $readme"; exit 1; }
"$parsheet" >"$scratch/out.txt" || { echo "FAIL: $parsheet exited $?"; exit 1; }
if ! diff -u "$scratch/readme.txt" "$scratch/out.txt"; then
  echo "FAIL: the README's par sheet differs from what kolbrix-parsheet prints"
  exit 1
fi
echo "par sheet: the README's $(wc -l <"$scratch/out.txt") lines, to the character"
