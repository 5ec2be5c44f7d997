#!/bin/bash
# The Debian package built again, varied as Debian's reproducible-builds
# checks vary a build, must give bit-identical .debs. DEB_DIR holds the
# first build (tests/test_deb.sh build: root, umask 022, TZ=UTC,
# LC_ALL=C.UTF-8, 2 jobs, a path in /tmp); this one is made by an ordinary
# user (nobody, without fakeroot), umask 077, TZ 14 hours ahead, another
# locale (French if the machine has it), 1 job, a longer path, and minutes
# later. Neither sets SOURCE_DATE_EPOCH: dpkg takes it from debian/changelog.
# usage: reproducible.sh SOURCE_DIR DEB_DIR
set -u
src=$(cd "$1" && pwd -P) debs=$2
command -v dpkg-buildpackage >/dev/null && [ -f /usr/share/perl5/Debian/Debhelper/Dh_Lib.pm ] \
  || { echo "FAIL: dpkg-dev and debhelper are not installed (scripts/deps.sh package)"; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "FAIL: run as root, to build the second time as another user"; exit 1; }

scratch=$(mktemp -d /tmp/kolbrix-repro.XXXXXX)
chmod 755 "$scratch"
trap 'rm -rf "$scratch"' EXIT
second=$scratch/build/with/a/much/longer/path/b
mkdir -p "$second/tmp"
chown -R nobody:nogroup "$scratch/build"

locale2=C
locale -a 2>/dev/null | grep -qix 'fr_FR.utf8' && locale2=fr_FR.UTF-8

(
  cd "$second" && umask 077 &&
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env -i HOME="$second" PATH=/usr/bin:/bin USER=nobody LOGNAME=nobody \
    TZ=Etc/GMT-14 LC_ALL=$locale2 LANG=$locale2 TMPDIR="$second/tmp" \
    DEB_BUILD_OPTIONS="nocheck parallel=1" \
    nice -n 19 bash "$src/scripts/package.sh" "$second/out" -b
) >"$scratch/second.log" 2>&1 \
  || { tail -n 40 "$scratch/second.log"; echo "FAIL: the second build (as nobody, umask 077)"; exit 1; }

ls "$debs"/kolbrix_*.deb >/dev/null 2>&1 || { echo "FAIL: no first build in $debs"; exit 1; }
failed=0
for deb in "$debs"/*.deb; do
  name=$(basename "$deb")
  a=$(sha256sum <"$deb" | cut -d' ' -f1)
  b=$(sha256sum <"$second/out/$name" 2>/dev/null | cut -d' ' -f1)
  echo "$name"
  echo "  $a  first build"
  echo "  ${b:-missing}  second build"
  if [ "$a" != "$b" ]; then
    failed=1
    echo "FAIL: $name differs between the two builds"
    if [ -n "$b" ]; then
      mkdir -p "$scratch/x1" "$scratch/x2"
      dpkg-deb -R "$deb" "$scratch/x1/$name" && dpkg-deb -R "$second/out/$name" "$scratch/x2/$name"
      (cd "$scratch/x1/$name" && find . -type f -exec sha256sum {} + | sort -k2) >"$scratch/1.sums"
      (cd "$scratch/x2/$name" && find . -type f -exec sha256sum {} + | sort -k2) >"$scratch/2.sums"
      diff "$scratch/1.sums" "$scratch/2.sums" | head -n 20
      diff <(dpkg-deb -c "$deb") <(dpkg-deb -c "$second/out/$name") | head -n 20
    fi
  fi
done
[ "$failed" -eq 0 ] && echo "reproducible: ok"
exit "$failed"
