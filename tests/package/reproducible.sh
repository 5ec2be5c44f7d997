#!/bin/bash
# The Debian package built again, varied as Debian's reproducible-builds
# checks vary a build, must give bit-identical .debs. DEB_DIR holds the
# first build (tests/test_deb.sh build: root, umask 022, TZ=UTC,
# LC_ALL=C.UTF-8, 2 jobs, a path in /tmp) and the source package it made;
# this one is made from that source package, copied where any user can read
# it, by an ordinary user (nobody, without fakeroot), umask 077, TZ 14 hours
# ahead, another locale (French if the machine has it), 3 jobs, a longer
# path, and minutes later. Neither sets SOURCE_DATE_EPOCH: dpkg takes it
# from debian/changelog.
# usage: reproducible.sh DEB_DIR
set -u
debs=$1
command -v dpkg-buildpackage >/dev/null && [ -f /usr/share/perl5/Debian/Debhelper/Dh_Lib.pm ] \
  || { echo "FAIL: dpkg-dev and debhelper are not installed (scripts/deps.sh package)"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "FAIL: run as root, to build the second time as another user"; exit 1; }
ls "$debs"/kolbrix_*.deb >/dev/null 2>&1 || { echo "FAIL: no first build in $debs"; exit 1; }
dsc=$(ls "$debs"/kolbrix_*.dsc 2>/dev/null | head -n 1)
[ -n "$dsc" ] || { echo "FAIL: no source package (kolbrix_*.dsc) in $debs"; exit 1; }

scratch=$(mktemp -d /tmp/kolbrix-repro.XXXXXX)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
second=$scratch/build/with/a/much/longer/path/b
mkdir -p "$second/tmp" "$scratch/source"
# The source package: the .dsc and the files it lists.
cp "$dsc" "$scratch/source/" || exit 1
for f in $(awk '/^Files:/ {files = 1; next} /^[^ ]/ {files = 0} files {print $3}' "$dsc"); do
  cp "$(dirname "$dsc")/$f" "$scratch/source/" || exit 1
done
chmod -R a+rX "$scratch/source"
chown -R nobody:nogroup "$scratch/build"

locale2=C
locale -a 2>/dev/null | grep -qix 'fr_FR.utf8' && locale2=fr_FR.UTF-8

(
  cd "$second" && umask 077 &&
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$second" PATH=/usr/bin:/bin USER=nobody LOGNAME=nobody \
    TZ=Etc/GMT-14 LC_ALL=$locale2 LANG=$locale2 TMPDIR="$second/tmp" \
    DEB_BUILD_OPTIONS="nocheck parallel=3" \
    sh -ec 'dpkg-source -x "$1" tree && cd tree && nice -n 19 dpkg-buildpackage -us -uc -b' \
    sh "$scratch/source/$(basename "$dsc")"
) >"$scratch/second.log" 2>&1 \
  || { tail -n 40 "$scratch/second.log"; echo "FAIL: the second build (as nobody, umask 077)"; exit 1; }

failed=0
for deb in "$debs"/*.deb; do
  name=$(basename "$deb")
  a=$(sha256sum <"$deb" | cut -d' ' -f1)
  b=$(sha256sum <"$second/$name" 2>/dev/null | cut -d' ' -f1)
  echo "$name"
  echo "  $a  first build"
  echo "  ${b:-missing}  second build"
  if [ "$a" != "$b" ]; then
    failed=1
    echo "FAIL: $name differs between the two builds"
    if [ -n "$b" ]; then
      mkdir -p "$scratch/x1" "$scratch/x2"
      dpkg-deb -R "$deb" "$scratch/x1/$name" && dpkg-deb -R "$second/$name" "$scratch/x2/$name"
      (cd "$scratch/x1/$name" && find . -type f -exec sha256sum {} + | sort -k2) >"$scratch/1.sums"
      (cd "$scratch/x2/$name" && find . -type f -exec sha256sum {} + | sort -k2) >"$scratch/2.sums"
      diff "$scratch/1.sums" "$scratch/2.sums" | head -n 20
      diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second/$name") | head -n 20
    fi
  fi
done
[ "$failed" -eq 0 ] && echo "reproducible: ok"
exit "$failed"
