#!/bin/bash
# The README's start path, followed as written from a clean clone:
# `bash scripts/play.sh` builds the game and, with no display, says so and
# exits 2; then `cmake --install build-play` installs it, to the default
# prefix (under DESTDIR here) and to a prefix of one's own, and the installed
# game finds both its sounds there. The par sheet is built into the same
# folder as the README says, and prints what the README shows.
# usage: test_readme_start.sh SOURCE_DIR
set -u
src=$(realpath "$1")

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
clone=$scratch/kolbrix
mkdir "$clone"
failed=0
fail() { echo "FAIL: $*"; failed=1; }
started=$SECONDS

# A clean clone: the files git knows (the working tree's state of them, new
# ones not ignored included), no build folder.
if git -C "$src" rev-parse --git-dir >/dev/null 2>&1; then
  (cd "$src" && git ls-files -z --cached --others --exclude-standard \
     | tar --null -T - --ignore-failed-read -cf - 2>/dev/null) | tar -xf - -C "$clone"
else
  (cd "$src" && tar --exclude='./build*' -cf - .) | tar -xf - -C "$clone"
fi
[ -f "$clone/scripts/play.sh" ] || { echo "FAIL: no scripts/play.sh in the copy"; exit 1; }

# The start command, from a terminal with no display; at the lowest
# processor and disk priority, so the suite's real-display tests beside it
# keep their timing.
(cd "$clone" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
   nice -n 19 ionice -c 3 bash scripts/play.sh) >"$scratch/play.log" 2>&1
rc=$?
echo "bash scripts/play.sh: exit $rc after $((SECONDS - started)) s"
if [ "$rc" -ne 2 ]; then
  tail -n 30 "$scratch/play.log"
  fail "play.sh with no display exited $rc, want 2"
fi
grep -q "Kolbrix is built, but there is no display" "$scratch/play.log" \
  || fail "play.sh did not say the game is built but there is no display"
[ -x "$clone/build-play/bin/kolbrix" ] || fail "play.sh built no build-play/bin/kolbrix"

# The installed game, run from elsewhere, finds its sounds in the data
# folder of its prefix.
check_installed() { # where prefix
  local where=$1 prefix=$2 out rc name
  out=$(cd / && env -u DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/games/kolbrix" --check-sounds 2>&1)
  rc=$?
  [ "$rc" -eq 0 ] || fail "$where: kolbrix --check-sounds exited $rc: $out"
  for name in Sonrotation.wav Songain.wav; do
    grep -qxF "$prefix/share/games/kolbrix/$name" <<<"$out" || fail "$where: $name not found: $out"
  done
}

# The README's install command as written: the default prefix, staged under
# DESTDIR so the test writes nothing outside its scratch folder.
default_prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$clone/build-play/CMakeCache.txt")
if DESTDIR=$scratch/dest cmake --install "$clone/build-play" >"$scratch/install.log" 2>&1; then
  check_installed "cmake --install build-play" "$scratch/dest$default_prefix"
else
  cat "$scratch/install.log"; fail "cmake --install build-play"
fi
if cmake --install "$clone/build-play" --prefix "$scratch/prefix" >"$scratch/install.log" 2>&1; then
  check_installed "cmake --install build-play --prefix" "$scratch/prefix"
else
  cat "$scratch/install.log"; fail "cmake --install build-play --prefix"
fi

# The par sheet, by the README's two commands; its output is the README's
# block under "The rules and the odds", to the character.
if nice -n 19 cmake --build "$clone/build-play" --target kolbrix-parsheet >"$scratch/parsheet.log" 2>&1; then
  "$clone/build-play/bin/kolbrix-parsheet" >"$scratch/parsheet.out" 2>&1 \
    || fail "build-play/bin/kolbrix-parsheet exited $?"
  awk '/^## The rules and the odds/ {in_section = 1}
       in_section && /^```/ {if (in_block) exit; in_block = 1; next}
       in_block' "$clone/README.md" >"$scratch/parsheet.readme"
  diff -u "$scratch/parsheet.readme" "$scratch/parsheet.out" \
    || fail "the README's par sheet differs from what kolbrix-parsheet prints"
else
  tail -n 30 "$scratch/parsheet.log"; fail "cmake --build build-play --target kolbrix-parsheet"
fi

[ "$failed" -eq 0 ] && echo "README start path: ok in $((SECONDS - started)) s"
exit "$failed"
