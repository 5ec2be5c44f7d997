#!/bin/bash
# Installs the build into a scratch prefix and checks the result.
#   layout: the program, its sounds, desktop entry, AppStream data, icons,
#           manual pages and documents are in place, and Debian's checkers
#           accept the desktop entry and the AppStream data.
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

data=$prefix/share/games/kolbrix
program=$prefix/games/kolbrix

# Width and height from a PNG's IHDR, as "WxH".
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}

# A checker that is not installed fails the test: a skipped check is no check.
need() {
  command -v "$1" >/dev/null || { fail "$1 is not installed (scripts/deps.sh test)"; return 1; }
}

case $mode in
layout)
  [ -x "$program" ] || fail "games/kolbrix missing or not executable"
  [ -e "$prefix/bin/kolbrix" ] && fail "the program is also in bin/"
  for name in Sonrotation.wav Songain.wav; do
    [ -s "$data/$name" ] || fail "$name not installed in share/games/kolbrix"
    [ -e "$prefix/games/$name" ] && fail "$name installed beside the program too"
  done

  desktop=$prefix/share/applications/kolbrix.desktop
  if [ -f "$desktop" ]; then
    for line in '[Desktop Entry]' 'Type=Application' 'Name=Kolbrix' 'Exec=kolbrix' \
                'Icon=kolbrix' 'Categories=Game;CardGame;'; do
      grep -qxF "$line" "$desktop" || fail "desktop entry lacks '$line'"
    done
    # English by default, French beside it.
    for key in GenericName Comment Keywords; do
      grep -q "^$key=..*" "$desktop" || fail "desktop entry has no $key"
      grep -q "^$key\[fr\]=..*" "$desktop" || fail "desktop entry has no French $key"
    done
    grep -qxF 'Comment=Four-reel slot machine whose reels show playing cards' "$desktop" \
      || fail "desktop entry's comment is not the English one"
    if need desktop-file-validate; then
      desktop-file-validate "$desktop" || fail "desktop-file-validate"
    fi
  else
    fail "share/applications/kolbrix.desktop missing"
  fi

  metainfo=$prefix/share/metainfo/io.github.kolbrix.kolbrix.metainfo.xml
  if [ -f "$metainfo" ]; then
    # --no-net: the screenshot's address is checked by the package test's
    # rules, not fetched; a test does not depend on a web server.
    if need appstreamcli; then
      appstreamcli validate --no-net --pedantic --explain "$metainfo" \
        || fail "appstreamcli validate"
    fi
    for want in '<launchable type="desktop-id">kolbrix.desktop</launchable>' \
                '<icon type="stock">kolbrix</icon>' '<binary>kolbrix</binary>' \
                '<content_attribute id="money-gambling">mild</content_attribute>' \
                '<release version="1.0.0" date="2026-12-15">' \
                '<summary xml:lang="fr">' '<p xml:lang="fr">'; do
      grep -qF "$want" "$metainfo" || fail "metainfo lacks $want"
    done
  else
    fail "share/metainfo/io.github.kolbrix.kolbrix.metainfo.xml missing"
  fi

  for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kolbrix.png
    if [ -f "$icon" ]; then
      [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon")"
    else
      fail "icon ${size}x${size} missing"
    fi
  done
  svg=$prefix/share/icons/hicolor/scalable/apps/kolbrix.svg
  if [ -f "$svg" ]; then
    python3 - "$svg" <<'EOF' || fail "scalable icon is no square SVG"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
x, y, w, h = (float(v) for v in root.get("viewBox").split())
assert w == h > 0, root.get("viewBox")
assert len(list(root.iter())) > 20, "nearly empty"
EOF
  else
    fail "scalable icon missing"
  fi

  # Manual pages, English and French, that man reads without a warning;
  # uncompressed like the changelog (the Debian package's dh_compress
  # compresses them).
  for page in man6/kolbrix.6 fr/man6/kolbrix.6; do
    path=$prefix/share/man/$page
    if [ -f "$path" ]; then
      warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
                 man --warnings -E UTF-8 -l -Tutf8 -Z "$path" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "$page: $warnings"
      for option in --help --version --check-sounds; do
        sed 's/\\-/-/g' "$path" | grep -qF -- "$option" || fail "$page does not name $option"
      done
    else
      fail "manual page $page missing"
    fi
  done
  for doc in copyright changelog; do
    [ -s "$prefix/share/doc/kolbrix/$doc" ] || fail "share/doc/kolbrix/$doc missing"
  done
  ;;
sounds)
  out=$(cd / && QT_QPA_PLATFORM=offscreen "$program" --check-sounds 2>"$scratch/stderr")
  rc=$?
  [ "$rc" -eq 0 ] || { fail "kolbrix --check-sounds exited $rc"; cat "$scratch/stderr"; }
  printf '%s\n' "$out"
  for name in Sonrotation.wav Songain.wav; do
    grep -qxF "$data/$name" <<<"$out" || fail "$name not found at $data/$name"
  done
  # Every sound it names is one of the installed ones.
  stray=$(grep -E '\.wav$' <<<"$out" | grep -vxE "$data/(Sonrotation|Songain)\.wav")
  [ -z "$stray" ] || fail "sound played from $stray"
  ;;
*)
  echo "unknown mode $mode"; exit 2 ;;
esac

[ "$failed" -eq 0 ] && echo "install $mode: ok"
exit "$failed"
