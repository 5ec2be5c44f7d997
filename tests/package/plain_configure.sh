#!/bin/bash
# A plain `cmake -S . -B build` on a machine without the test and benchmark
# libraries (GoogleTest and Google Benchmark hidden from CMake here)
# configures the game alone and says what it leaves out; asking for the
# tests or the benchmarks there (-DBUILD_TESTING=ON, -DKOLBRIX_BENCH=ON)
# fails the configure. tests/test_deb_root.sh plain builds it for real on
# a clean root with only the build packages.
# usage: plain_configure.sh CMAKE SOURCE_DIR
set -u
cmake=$1 src=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
hidden=(-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)

if "$cmake" -S "$src" -B "$scratch/plain" "${hidden[@]}" >"$scratch/plain.log" 2>&1; then
  grep -q "Tests not built" "$scratch/plain.log" || fail "the configure does not say the tests are left out"
  grep -q "Benchmarks not built" "$scratch/plain.log" || fail "the configure does not say the benchmarks are left out"
  for dir in tests bench; do
    [ -e "$scratch/plain/$dir" ] && fail "$dir configured without its library"
  done
  [ -f "$scratch/plain/app/Makefile" ] || [ -f "$scratch/plain/build.ninja" ] || fail "no build files for the game"
else
  tail -n 20 "$scratch/plain.log"
  fail "cmake -S . -B build without the test libraries"
fi

# Asked for outright, a missing library stops the configure.
for ask in BUILD_TESTING KOLBRIX_BENCH; do
  if "$cmake" -S "$src" -B "$scratch/$ask" "${hidden[@]}" "-D$ask=ON" >"$scratch/$ask.log" 2>&1; then
    fail "-D$ask=ON configured without its library"
  fi
done

[ "$failed" -eq 0 ] && echo "plain configure: ok (tests and benchmarks left out, and asked for, refused)"
exit "$failed"
