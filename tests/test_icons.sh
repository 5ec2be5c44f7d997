#!/bin/bash
# The desktop icons: drawn again into a scratch folder, they come out byte
# for byte as the build has them (a rebuild must not change what ships),
# at the sizes the build installs and no other, and at 64 and 128 px they
# are the window icon and its @2x variant.
# usage: test_icons.sh ART ICONS_DIR PICTURES_DIR "SIZES..."
set -u
art=$1 icons=$2 pictures=$3 sizes=$4

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

QT_QPA_PLATFORM=offscreen "$art" --icons "$scratch" 2>/dev/null || { echo "FAIL: kolbrix-art --icons"; exit 1; }
diff -r "$scratch" "$icons" || fail "icons differ between runs"
drawn=$(cd "$scratch" && find . -type f | sort | tr '\n' ' ')
listed=$( (echo ./scalable/apps/kolbrix.svg; for s in $sizes; do echo "./${s}x${s}/apps/kolbrix.png"; done) \
  | sort | tr '\n' ' ')
[ "$drawn" = "$listed" ] || fail "the generator draws $drawn; the build lists $listed"
cmp -s "$icons/64x64/apps/kolbrix.png" "$pictures/kolbrix.png" \
  || fail "the 64 px icon is not the window icon"
cmp -s "$icons/128x128/apps/kolbrix.png" "$pictures/kolbrix@2x.png" \
  || fail "the 128 px icon is not the window icon's @2x variant"

[ "$failed" -eq 0 ] && echo "icons reproducible, $(find "$icons" -type f | wc -l) files"
exit "$failed"
