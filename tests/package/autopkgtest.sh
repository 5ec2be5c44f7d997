#!/bin/bash
# The package's own tests (debian/tests) run by autopkgtest against the
# built .deb, on this machine (the null virt server): the .deb is installed
# here for the run and purged afterwards unless it was installed before.
# The tests come from the source package made beside the .deb (its .dsc),
# not from the checkout, and the real-display play test reads the screen
# with the helpers of the build tree (the reference card painter and the
# game's facts) instead of building them again.
# usage: autopkgtest.sh DEB_DIR [RENDER_REFERENCE GAME_JSON]
set -u
debs=$1 reference=${2:-} facts=${3:-}
command -v autopkgtest >/dev/null || { echo "FAIL: autopkgtest is not installed (scripts/deps.sh test)"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "FAIL: the null virt server installs the package: run as root"; exit 1; }
deb=$(ls "$debs"/kolbrix_*.deb 2>/dev/null | head -n 1)
dsc=$(ls "$debs"/kolbrix_*.dsc 2>/dev/null | head -n 1)
[ -n "$deb" ] && [ -n "$dsc" ] || { echo "FAIL: no kolbrix_*.deb and kolbrix_*.dsc in $debs"; exit 1; }

was_installed=0
dpkg-query -W -f='${Status}' kolbrix 2>/dev/null | grep -q "install ok installed" && was_installed=1
out=$(mktemp -d)
chmod 755 "$out"
trap 'rm -rf "$out"; [ "$was_installed" -eq 1 ] || dpkg --purge kolbrix >/dev/null 2>&1' EXIT

# autopkgtest is handed plain paths: the package and its source, and the
# helpers, are copied here, out of a build folder whose path may hold
# spaces or lie in a folder only its owner may enter.
mkdir "$out/in"
cp "$deb" "$dsc" "$out/in/" || exit 1
for f in $(awk '/^Files:/ {files = 1; next} /^[^ ]/ {files = 0} files {print $3}' "$dsc"); do
  cp "$(dirname "$dsc")/$f" "$out/in/" || exit 1
done
env=()
if [ -n "$reference" ]; then
  mkdir "$out/tools"
  cp "$reference" "$out/tools/kolbrix-render-reference" && cp "$facts" "$out/tools/game.json" || exit 1
  env=(--env "KOLBRIX_TEST_TOOLS=$out/tools")
fi

nice -n 19 autopkgtest --output-dir "$out/results" "${env[@]}" \
  "$out/in/$(basename "$deb")" "$out/in/$(basename "$dsc")" -- null >"$out/log" 2>&1
rc=$?
# 0: all passed; 2: at least one skipped, none failed; 8: no tests.
cat "$out/results/summary" 2>/dev/null || sed -n '/@@@@@@@@@@@@@@@@@@@@ summary/,$p' "$out/log"
if [ "$rc" -ne 0 ] && [ "$rc" -ne 2 ]; then
  tail -n 60 "$out/log"
  echo "FAIL: autopkgtest exited $rc"
  exit 1
fi
echo "autopkgtest: ok"
