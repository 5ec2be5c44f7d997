#!/bin/bash
# One case of the layering: builds a one-line source that includes HEADER as
# a layer's sources would, and expects it to compile (allowed) or to fail
# because the header is not found from that layer (forbidden).
# usage: test_layers.sh allowed|forbidden CMAKE BUILD_DIR TARGET HEADER
set -u
verdict=$1 cmake=$2 build=$3 target=$4 header=$5
out=$("$cmake" --build "$build" --target "$target" 2>&1)
status=$?
case $verdict in
allowed)
  [ $status -eq 0 ] && { echo "ok: $header compiles"; exit 0; }
  echo "$out" | tail -n 20
  echo "FAIL: $header should compile here"
  ;;
forbidden)
  if [ $status -ne 0 ] && grep -qF "$header: No such file or directory" <<<"$out"; then
    echo "ok: $header is not found"
    exit 0
  fi
  echo "$out" | tail -n 20
  [ $status -eq 0 ] && echo "FAIL: $header compiles where it must not be found" \
    || echo "FAIL: the build failed, but not for want of $header"
  ;;
*)
  echo "usage: $0 allowed|forbidden CMAKE BUILD_DIR TARGET HEADER"
  exit 2
  ;;
esac
exit 1
