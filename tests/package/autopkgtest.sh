#!/bin/bash
# The package's own tests (debian/tests) run by autopkgtest against the
# built .deb, on this machine (the null virt server): the .deb is installed
# here for the run and purged afterwards unless it was installed before.
# usage: autopkgtest.sh SOURCE_DIR DEB_DIR
set -u
src=$1 debs=$2
command -v autopkgtest >/dev/null || { echo "FAIL: autopkgtest is not installed (scripts/deps.sh test)"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "FAIL: the null virt server installs the package: run as root"; exit 1; }
deb=$(ls "$debs"/kolbrix_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no kolbrix_*.deb in $debs"; exit 1; }

was_installed=0
dpkg-query -W -f='${Status}' kolbrix 2>/dev/null | grep -q "install ok installed" && was_installed=1
out=$(mktemp -d)
trap 'rm -rf "$out"; [ "$was_installed" -eq 1 ] || dpkg --purge kolbrix >/dev/null 2>&1' EXIT

nice -n 19 autopkgtest --output-dir "$out/results" "$deb" "$src" -- null >"$out/log" 2>&1
rc=$?
# 0: all passed; 2: at least one skipped, none failed; 8: no tests.
cat "$out/results/summary" 2>/dev/null || sed -n '/@@@@@@@@@@@@@@@@@@@@ summary/,$p' "$out/log"
if [ "$rc" -ne 0 ] && [ "$rc" -ne 2 ]; then
  tail -n 60 "$out/log"
  echo "FAIL: autopkgtest exited $rc"
  exit 1
fi
echo "autopkgtest: ok"
