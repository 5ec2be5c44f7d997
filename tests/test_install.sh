#!/bin/bash
# Installs the build into a scratch prefix and checks the result.
#   layout: the program, its sounds, desktop entry and icons are in place.
#   sounds: the installed program, started from another folder, finds its
#           sounds in the installed data folder (none lie beside it).
# usage: test_install.sh layout|sounds CMAKE BUILD_DIR
set -u
mode=$1 cmake=$2 build=$3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$(cd "$scratch" && pwd -P)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch.log" 2>&1; then
  cat "$scratch.log"; rm -f "$scratch.log"
  echo "FAIL: cmake --install"
  exit 1
fi
rm -f "$scratch.log"

data=$prefix/share/kolbrix

# Width and height from a PNG's IHDR, as "WxH".
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}

case $mode in
layout)
  [ -x "$prefix/bin/kolbrix" ] || fail "bin/kolbrix missing or not executable"
  for name in Sonrotation.wav Songain.wav; do
    [ -s "$data/$name" ] || fail "$name not installed in share/kolbrix"
    [ -e "$prefix/bin/$name" ] && fail "$name installed beside the program too"
  done

  desktop=$prefix/share/applications/kolbrix.desktop
  if [ -f "$desktop" ]; then
    for line in '[Desktop Entry]' 'Type=Application' 'Name=Kolbrix' 'Exec=kolbrix' \
                'Icon=kolbrix' 'Categories=Game;CardGame;'; do
      grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
    done
    grep -q '^Comment=..*' "$desktop" || fail "desktop entry has no comment"
    if command -v desktop-file-validate >/dev/null; then
      desktop-file-validate "$desktop" || fail "desktop-file-validate"
    fi
  else
    fail "share/applications/kolbrix.desktop missing"
  fi

  for size in 64 128; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kolbrix.png
    if [ -f "$icon" ]; then
      [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon")"
    else
      fail "icon ${size}x${size} missing"
    fi
  done
  ;;
sounds)
  out=$(cd / && QT_QPA_PLATFORM=offscreen "$prefix/bin/kolbrix" --check-sounds 2>"$scratch/stderr")
  rc=$?
  [ "$rc" -eq 0 ] || { fail "kolbrix --check-sounds exited $rc"; cat "$scratch/stderr"; }
  printf '%s\n' "$out"
  [ "$(printf '%s\n' "$out" | grep -c .)" -eq 2 ] || fail "expected two lines, one per sound"
  for name in Sonrotation.wav Songain.wav; do
    grep -qxF "$data/$name" <<<"$out" || fail "$name not found at $data/$name"
  done
  ;;
*)
  echo "unknown mode $mode"; exit 2 ;;
esac

[ "$failed" -eq 0 ] && echo "install $mode: ok"
exit "$failed"
