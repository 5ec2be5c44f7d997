#!/bin/bash
# The par sheet on a 32-bit architecture (i386, as Debian builds it): the
# par sheet and the pay table it reads compile with -m32 (Boost's exact
# integers are headers only), and the program's figures are those of the
# 64-bit build, to the last digit; so is the odds header, doubles included,
# when the 64-bit kolbrix-odds is given.
# usage: parsheet32.sh SOURCE_DIR PARSHEET_64 CXX [ODDS_64]
# Exits 77 (skipped) with the reason when no 32-bit compiler is installed.
set -u
src=$1 sheet64=$2 cxx=${3:-g++} odds64=${4:-}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

probe=$scratch/probe.cpp
echo 'int main() { return sizeof(void*) == 4 ? 0 : 1; }' >"$probe"
if ! "$cxx" -m32 "$probe" -o "$scratch/probe" 2>"$scratch/probe.err"; then
  echo "SKIP: $cxx -m32 cannot build a 32-bit program (install g++-multilib):"
  head -n 3 "$scratch/probe.err"
  exit 77
fi

# Static, so that an emulator needs no 32-bit libraries beyond the compiler's.
build32() { # NAME MAIN_SOURCE
  if ! "$cxx" -m32 -static -std=c++20 -O2 -Wall -Wextra -Werror -I"$src" \
       "$src/tools/parsheet.cpp" "$src/tools/$2" -o "$scratch/$1" 2>"$scratch/build.err"; then
    cat "$scratch/build.err"
    echo "FAIL: $1 does not compile for 32 bits"
    exit 1
  fi
  file_kind=$(od -An -tu1 -j4 -N1 "$scratch/$1" | tr -d ' ')
  [ "$file_kind" = 1 ] || { echo "FAIL: $1 is not a 32-bit ELF program"; exit 1; }
}
build32 parsheet32 parsheet_main.cpp
[ -n "$odds64" ] && build32 odds32 odds_main.cpp

"$sheet64" >"$scratch/64.txt" || { echo "FAIL: $sheet64"; exit 1; }
# Run natively where the kernel runs 32-bit programs, else under qemu.
if "$scratch/parsheet32" >"$scratch/32.txt" 2>/dev/null; then
  how=native
elif command -v qemu-i386 >/dev/null && qemu-i386 "$scratch/parsheet32" >"$scratch/32.txt"; then
  how=qemu-i386
else
  echo "SKIP: compiled for 32 bits, but this kernel cannot run it and qemu-i386 is missing (qemu-user)"
  exit 77
fi
if ! diff -u "$scratch/64.txt" "$scratch/32.txt"; then
  echo "FAIL: the 32-bit par sheet differs from the 64-bit one"
  exit 1
fi
said="same $(wc -l <"$scratch/32.txt") lines"
if [ -n "$odds64" ]; then
  "$odds64" "$scratch/odds64.h" || { echo "FAIL: $odds64"; exit 1; }
  if [ $how = native ]; then
    "$scratch/odds32" "$scratch/odds32.h"
  else
    qemu-i386 "$scratch/odds32" "$scratch/odds32.h"
  fi || { echo "FAIL: the 32-bit kolbrix-odds"; exit 1; }
  if ! diff -u "$scratch/odds64.h" "$scratch/odds32.h"; then
    echo "FAIL: the 32-bit odds header differs from the 64-bit one"
    exit 1
  fi
  said+=" and odds header"
fi
echo "parsheet 32-bit ($how): $said as 64-bit"
