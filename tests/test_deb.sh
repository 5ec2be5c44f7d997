#!/bin/bash
# Builds the Debian package and checks what it would put on a machine: its
# files, the packages it asks for, and that the program as unpacked finds
# its sounds in the package's data folder.
# usage: test_deb.sh CPACK BUILD_DIR
set -u
cpack=$1 build=$2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

if ! (cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" >cpack.log 2>&1); then
  cat "$scratch/cpack.log"
  echo "FAIL: cpack"
  exit 1
fi
deb=$(ls "$scratch"/kolbrix_*_amd64.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb made"; exit 1; }

info=$(dpkg-deb -f "$deb" Package Section Depends)
for want in "Package: kolbrix" "Section: games" libqt6widgets6 libqt6svg6 libpulse0 \
            fonts-dejavu-core; do
  grep -qF "$want" <<<"$info" || fail "control lacks '$want'"
done
# The sound needs no multimedia framework.
grep -qF libqt6multimedia <<<"$info" && fail "control asks for Qt Multimedia"

files=$(dpkg-deb -c "$deb" | awk '{print $6}')
for want in ./usr/bin/kolbrix ./usr/share/kolbrix/Sonrotation.wav ./usr/share/kolbrix/Songain.wav \
            ./usr/share/applications/kolbrix.desktop \
            ./usr/share/icons/hicolor/64x64/apps/kolbrix.png; do
  grep -qxF "$want" <<<"$files" || fail "package lacks $want"
done

dpkg-deb -x "$deb" "$scratch/root"
out=$(cd / && QT_QPA_PLATFORM=offscreen "$scratch/root/usr/bin/kolbrix" --check-sounds 2>/dev/null)
rc=$?
[ $rc -eq 0 ] || fail "unpacked program misses its sounds: $out"
while read -r path; do
  case $path in
    "$scratch"/root/usr/share/kolbrix/*) ;;
    *) fail "sound played from $path" ;;
  esac
done <<<"$out"

[ $failed -eq 0 ] && echo "deb: ok"
exit $failed
