#!/bin/bash
# The par sheet on a 32-bit architecture (i386, as Debian builds it): the
# par sheet and the pay table it reads compile with -m32, and the program's
# figures are those of the 64-bit build, to the last digit.
# usage: parsheet32.sh SOURCE_DIR PARSHEET_64 CXX
# Exits 77 (skipped) with the reason when no 32-bit compiler is installed.
set -u
src=$1 sheet64=$2 cxx=${3:-g++}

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
if ! "$cxx" -m32 -static -std=c++20 -O2 -Wall -Wextra -Werror -I"$src" \
     "$src/tools/parsheet.cpp" "$src/tools/parsheet_main.cpp" -o "$scratch/parsheet32" \
     2>"$scratch/build.err"; then
  cat "$scratch/build.err"
  echo "FAIL: the par sheet does not compile for 32 bits"
  exit 1
fi
file_kind=$(od -An -tu1 -j4 -N1 "$scratch/parsheet32" | tr -d ' ')
[ "$file_kind" = 1 ] || { echo "FAIL: not a 32-bit ELF program"; exit 1; }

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
echo "parsheet 32-bit ($how): same $(wc -l <"$scratch/32.txt") lines as 64-bit"
