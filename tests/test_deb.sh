#!/bin/bash
# The Debian package.
#   build DEB_DIR SOURCE_DIR: makes the source and binary packages afresh
#     into DEB_DIR with scripts/package.sh (dpkg-buildpackage), without
#     running the tests again during the build.
#   check DEB_DIR: checks them as Debian would: lintian --pedantic on the
#     .changes, .dsc and .debs with no error, warning or pedantic tag, the
#     AppStream data and desktop entry as installed, the control data and
#     the files (Debian's layout for games, compressed as policy wants), and
#     that the program as unpacked finds its sounds in the package's data
#     folder.
set -u
mode=$1 debs=$2

if [ "$mode" = build ]; then
  src=$3
  rm -rf "$debs" && mkdir -p "$debs" || exit 1
  # Low priority, like the other package checks, beside the display tests.
  # The first of the two builds tests/package/reproducible.sh compares.
  if ! (umask 022 && env -u SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8 LANG=C.UTF-8 \
        DEB_BUILD_OPTIONS="nocheck parallel=2" nice -n 19 \
        bash "$src/scripts/package.sh" "$debs" -F) >"$debs/build.log" 2>&1; then
    tail -n 60 "$debs/build.log"
    echo "FAIL: dpkg-buildpackage"
    exit 1
  fi
  ls "$debs"/kolbrix_*.deb "$debs"/kolbrix_*.dsc
  exit
fi
[ "$mode" = check ] || { echo "usage: $0 build|check DEB_DIR ..."; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }
need() {
  command -v "$1" >/dev/null || { fail "$1 is not installed (scripts/deps.sh test)"; return 1; }
}

# Checked from a copy in the scratch folder: lintian loses its way in a
# path that is not plain ASCII (a checkout in « jeux à tester » ...).
mkdir "$scratch/debs"
cp "$debs"/kolbrix*_* "$scratch/debs/" 2>/dev/null
debs=$scratch/debs
deb=$(ls "$debs"/kolbrix_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb in $2"; exit 1; }

# --- Debian's checkers ---------------------------------------------------------
# Source and binaries at once, through the .changes; overrides, each with
# its reason, are in debian/.
changes=$(ls "$debs"/kolbrix_*.changes 2>/dev/null | head -n 1)
if need lintian; then
  [ -n "$changes" ] || fail "no .changes in $2"
  echo "lintian $(basename "${changes:-$deb}"):"
  nice -n 19 lintian --allow-root --pedantic --info --display-experimental \
      --fail-on error,warning,pedantic "${changes:-$deb}" 2>&1 \
    || fail "lintian reports errors, warnings or pedantic tags"
fi
ls "$debs"/kolbrix-dbgsym_*.deb >/dev/null 2>&1 || fail "no debug symbols package"

# --- Control data ----------------------------------------------------------------
info=$(dpkg-deb -f "$deb" Package Section Priority Maintainer Depends Recommends Built-Using)
for want in "Package: kolbrix" "Section: games" "Priority: optional" libqt6widgets6 libqt6svg6 \
            libcanberra0 fonts-dejavu-core "Recommends: qt6-wayland" "Built-Using: libkdegames (= "; do
  grep -qF "$want" <<<"$info" || fail "control lacks '$want'"
done
# Wayland is for those who use it: X11 players need no more than the Depends.
grep '^Depends:' <<<"$info" | grep -qF qt6-wayland && fail "qt6-wayland is a Depends"
# The sound needs no multimedia framework.
grep -qF libqt6multimedia <<<"$info" && fail "control asks for Qt Multimedia"
grep -qE '^Maintainer: [^<]+ <[^@ ]+@[^@ ]+>$' <<<"$info" || fail "maintainer has no address"
# Not a domain reserved for examples or tests (RFC 2606, 6761).
grep '^Maintainer:' <<<"$info" | grep -qiE '@([^>]*\.)?(example|invalid|test|localhost)(\.[a-z]+)?>|@example\.(com|org|net)>' \
  && fail "maintainer address is on a reserved domain"
synopsis=$(dpkg-deb -f "$deb" Description | head -n 1)
[ ${#synopsis} -lt 80 ] || fail "synopsis of ${#synopsis} characters"
grep -q 'slot machine' <<<"$synopsis" || fail "synopsis is not the English one: $synopsis"
# No folder of the package other than rwxr-xr-x, whatever the builder's umask.
dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && $1 != "drwxr-xr-x" {print $1, $6}')
[ -z "$dirs" ] || fail "folders not 0755: $dirs"
# No maintainer scripts: nothing to run on install or removal (no ldconfig).
scripts=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||' | grep -vxE '|control|md5sums')
[ -z "$scripts" ] || fail "control archive holds $scripts"

# --- Files -----------------------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
files=$(awk '{print $6}' <<<"$listing")
for want in ./usr/games/kolbrix \
            ./usr/share/games/kolbrix/Sonrotation.wav ./usr/share/games/kolbrix/Songain.wav \
            ./usr/share/applications/kolbrix.desktop \
            ./usr/share/metainfo/io.github.kolbrix.kolbrix.metainfo.xml \
            ./usr/share/icons/hicolor/16x16/apps/kolbrix.png \
            ./usr/share/icons/hicolor/256x256/apps/kolbrix.png \
            ./usr/share/icons/hicolor/scalable/apps/kolbrix.svg \
            ./usr/share/man/man6/kolbrix.6.gz ./usr/share/man/fr/man6/kolbrix.6.gz \
            ./usr/share/doc/kolbrix/copyright ./usr/share/doc/kolbrix/changelog.gz; do
  grep -qxF "$want" <<<"$files" || fail "package lacks $want"
done
outside=$(grep -vE '^\./usr/(games|share|lib)/' <<<"$files" | grep -vxE '\./|\./usr/|\./usr/(games|share|lib)/')
[ -z "$outside" ] || fail "files outside Debian's folders for games: $outside"
# Modules the program loads, if any, lie in its private folder.
stray=$(grep -E '\.so(\.[0-9]+)*$' <<<"$files" | grep -vE '^\./usr/lib/[^/]+/kolbrix/[^/]+$')
[ -z "$stray" ] || fail "shared objects outside /usr/lib/<triplet>/kolbrix: $stray"
awk '$2 != "root/root" {print "FAIL: not owned by root: " $6; exit 1}' <<<"$listing" || failed=1

dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root
doc=$root/usr/share/doc/kolbrix

# gzip -9n: maximum compression (XFL 2), no file name (FLG bit 3) and no time stamp.
for gz in "$doc/changelog.gz" "$root"/usr/share/man/man6/kolbrix.6.gz \
          "$root"/usr/share/man/fr/man6/kolbrix.6.gz; do
  [ -f "$gz" ] || continue
  read -r flags m1 m2 m3 m4 xfl < <(od -An -tu1 -j3 -N6 "$gz")
  [ $((flags & 8)) -eq 0 ] && [ "$m1$m2$m3$m4" = 0000 ] && [ "$xfl" -eq 2 ] \
    || fail "${gz#"$root"} is not compressed with gzip -9n"
done
if [ -f "$doc/changelog.gz" ]; then
  zcat "$doc/changelog.gz" | head -n 1 | grep -qE '^kolbrix \(1\.0\.0\) [a-z]+; urgency=' \
    || fail "changelog does not open with this version's entry"
fi
# Machine-readable copyright: the program and the card deck, with their licence.
if [ -f "$doc/copyright" ]; then
  for want in 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
              'License: GPL-2+' 'svg-gm-paris' 'The K Desktop Environment project' \
              'kdegames-card-data-kf5' '/usr/share/common-licenses/GPL-2'; do
    grep -qF "$want" "$doc/copyright" || fail "copyright lacks '$want'"
  done
fi

if need appstreamcli; then
  # The AppStream data with the desktop entry it launches, as installed.
  # --no-net: the screenshot's web address is not fetched (see the metainfo).
  appstreamcli validate-tree --no-net --pedantic --explain "$root" 2>&1 \
    || fail "appstreamcli validate-tree"
fi
if need desktop-file-validate; then
  desktop-file-validate "$root/usr/share/applications/kolbrix.desktop" \
    || fail "desktop-file-validate"
fi

out=$(cd / && QT_QPA_PLATFORM=offscreen "$root/usr/games/kolbrix" --check-sounds 2>/dev/null)
rc=$?
[ $rc -eq 0 ] || fail "unpacked program misses its sounds or module: $out"
for name in Sonrotation.wav Songain.wav; do
  grep -qxF "$root/usr/share/games/kolbrix/$name" <<<"$out" \
    || fail "$name not played from the package's data folder: $out"
done

[ $failed -eq 0 ] && echo "deb: ok"
exit $failed
