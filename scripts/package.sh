#!/usr/bin/env bash
# Makes the Debian package (kolbrix_*.deb and its debug symbols) with
# dpkg-buildpackage, from a copy of this tree so the working folder stays as
# it is, and leaves what it made in OUT_DIR (default: build-deb/).
# usage: scripts/package.sh [OUT_DIR] [dpkg-buildpackage options...]
#   e.g. scripts/package.sh build-deb -S   (the source package instead)
# Without options, builds the binary package (-b). Needs the build tools:
#   bash scripts/deps.sh package
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd -P)
out=${1:-$src/build-deb}
shift || true
[ $# -gt 0 ] || set -- -b
mkdir -p "$out"
out=$(cd "$out" && pwd -P)

version=$(cd "$src" && dpkg-parsechangelog -SVersion)
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbrix-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/kolbrix-$version
mkdir "$tree"
# The sources without build folders, version control or earlier packages.
tar -C "$src" --anchored --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
  --exclude=./debian/.debhelper --exclude=./debian/kolbrix --exclude=./debian/tmp \
  -cf - . | tar -C "$tree" -xf -

(cd "$tree" && dpkg-buildpackage -us -uc "$@")
for f in "$work"/*; do
  [ -f "$f" ] && mv -f "$f" "$out/"
done
ls "$out"
