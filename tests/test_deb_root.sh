#!/bin/bash
# The .deb on a clean Debian 12 root, made with mmdebstrap from this
# machine's own apt sources (the apt variant: the essential packages and apt).
#
#   check DEB:   apt installs the package and what it depends on; the program,
#                run by an ordinary user from a folder holding decoy sounds,
#                finds its sounds (and its module) where the package put them,
#                every library it and its modules need is there, and the menu
#                entry finds the program and the icon; purging the package
#                then leaves the root exactly as it was before it came.
#   closure DEB: how many packages and how many MB installing the package
#                brings into the root, without and with Recommends, and the
#                largest of them.
#   plain SOURCE_DIR: a machine with only the build packages (scripts/deps.sh
#                build, run in the root) configures and builds the sources
#                with a plain `cmake -S . -B build && cmake --build build`,
#                tests and benchmarks left out for want of their libraries.
#                Some minutes: not one of the suite's tests.
#
# usage: test_deb_root.sh check|closure DEB|FOLDER [MIRROR]
#   (a FOLDER holding one kolbrix_*.deb, as the test suite makes it)
#        test_deb_root.sh plain SOURCE_DIR [MIRROR]
# Without MIRROR, the root gets the machine's own /etc/apt/sources.list and
# sources.list.d/*.{list,sources}. Needs mmdebstrap and an archive reachable
# through them; runs as root (CI) or, for an ordinary user, in a user
# namespace (mmdebstrap's unshare mode).
set -u
mode=$1 deb=$2
mirrors=()
if [ -n "${3:-}" ]; then
  mirrors=("$3")
else
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    # Not the source autopkgtest lists for the packages it installs here
    # while it runs: a folder of this machine, which the root cannot see.
    [ "$f" = /etc/apt/sources.list.d/autopkgtest.list ] && continue
    [ -f "$f" ] && grep -qE '^[[:space:]]*(deb|Types:)' "$f" && mirrors+=("$f")
  done
  [ ${#mirrors[@]} -gt 0 ] || { echo "FAIL: this machine has no apt sources to build a clean root from"; exit 1; }
fi
case $mode in check|closure|plain) ;; *) echo "usage: $0 check|closure DEB|FOLDER [MIRROR] | plain SOURCE_DIR [MIRROR]"; exit 2 ;; esac
command -v mmdebstrap >/dev/null || { echo "FAIL: mmdebstrap is not installed (scripts/deps.sh test)"; exit 1; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
started=$SECONDS
if [ "$mode" = plain ]; then
  [ -f "$2/CMakeLists.txt" ] || { echo "FAIL: no sources at $2"; exit 1; }
  # The sources without build folders or version control.
  tar -C "$2" --anchored --exclude=./.git --exclude='./build*' --exclude='./obj-*' \
    -cf "$scratch/payload" . || { echo "FAIL: cannot read the sources in $2"; exit 1; }
else
  [ -d "$deb" ] && deb=$(ls "$deb"/kolbrix_*.deb 2>/dev/null | head -n 1)
  [ -f "$deb" ] || { echo "FAIL: no package at $2"; exit 1; }
  cp "$deb" "$scratch/payload" || exit 1
fi

# What runs inside the root, as root there.
cat >"$scratch/inside.sh" <<'INSIDE'
set -u
mode=$1
export DEBIAN_FRONTEND=noninteractive LC_ALL=C.UTF-8
result=/tmp/result.txt
: >"$result"
failed=0
fail() { echo "FAIL: $*" >>"$result"; failed=1; }
say() { echo "$*" >>"$result"; }
apt_get() {
  apt-get -y -q -o Dpkg::Use-Pty=0 "$@" >>/tmp/apt.log 2>&1 \
    || { tail -n 30 /tmp/apt.log >>"$result"; fail "apt-get $*"; exit 1; }
}
installed() { dpkg-query -W -f='${db:Status-Abbrev} ${Package} ${Installed-Size}\n' | awk '$1 == "ii" {print $2, $3}' | sort; }
# The root's folders and files, without what changes on its own (apt's and
# dpkg's records, logs, caches) and the mounted virtual file systems.
tree() {
  find / -xdev \( -path /proc -o -path /sys -o -path /dev -o -path /run -o -path /tmp \
    -o -path /var/lib/dpkg -o -path /var/lib/apt -o -path /var/cache -o -path /var/log \) -prune \
    -o -print | sort
}
# "N packages, M MB": what came in between two package lists; MB as apt counts them.
brought() {
  comm -13 "$1" "$2" | awk '{n++; k += $2} END {printf "%d packages, %.0f MB", n, k * 1024 / 1e6}'
}

installed >/tmp/base.list
[ "$mode" = plain ] || mv /tmp/payload /tmp/kolbrix.deb
case $mode in
plain)
  mkdir /tmp/src && tar -C /tmp/src -xf /tmp/payload || { fail "unpacking the sources"; exit 1; }
  cd /tmp/src
  bash scripts/deps.sh build >>/tmp/apt.log 2>&1 || { tail -n 30 /tmp/apt.log >>"$result"; fail "scripts/deps.sh build"; exit 1; }
  installed >/tmp/all.list
  say "build packages: $(brought /tmp/base.list /tmp/all.list)"
  for p in libgtest-dev libbenchmark-dev python3; do
    grep -q "^$p " /tmp/all.list && say "note: $p is installed with the build packages"
  done
  t0=$(date +%s)
  if cmake -S . -B build >/tmp/configure.log 2>&1; then
    say "cmake -S . -B build: ok in $(($(date +%s) - t0)) s"
    grep -E "not built" /tmp/configure.log >>"$result"
  else
    tail -n 30 /tmp/configure.log >>"$result"; fail "cmake -S . -B build"; exit 1
  fi
  t0=$(date +%s)
  if CMAKE_BUILD_PARALLEL_LEVEL=$(nproc) cmake --build build >/tmp/build.log 2>&1; then
    say "cmake --build build: ok in $(($(date +%s) - t0)) s"
  else
    tail -n 40 /tmp/build.log >>"$result"; fail "cmake --build build"; exit 1
  fi
  version=$(build/bin/kolbrix --version 2>&1)
  [ "$version" = "kolbrix $(sed -n '1s/^[^(]*(\([^)]*\)).*/\1/p' debian/changelog)" ] \
    || fail "build/bin/kolbrix --version says '$version'"
  say "built: $version"
  for dir in tests bench; do
    [ -e "build/$dir" ] && fail "build/$dir was configured without its libraries"
  done
  ;;
check)
  apt_get satisfy --no-install-recommends "$(dpkg-deb -f /tmp/kolbrix.deb Depends)"
  installed >/tmp/deps.list
  tree >/tmp/tree.before
  apt_get install --no-install-recommends /tmp/kolbrix.deb
  installed >/tmp/all.list
  say "closure without Recommends: $(brought /tmp/base.list /tmp/all.list)"
  [ "$(comm -13 /tmp/deps.list /tmp/all.list | cut -d' ' -f1)" = kolbrix ] \
    || fail "installing the package brought more than its dependencies: $(comm -13 /tmp/deps.list /tmp/all.list)"

  # An ordinary user with Debian's default PATH, in a folder of decoys that
  # must not be played or loaded.
  mkdir -m 755 /tmp/decoy
  for f in Sonrotation.wav Songain.wav kolbrix-sound.so; do echo decoy >/tmp/decoy/$f; done
  as_user() {
    (cd /tmp/decoy && setpriv --reuid=nobody --regid=nogroup --clear-groups \
      env -i HOME=/nonexistent LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games \
      "$@")
  }
  exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/kolbrix.desktop)
  program=$(as_user sh -c "command -v ${exec_line%% *}")
  [ "$program" = /usr/games/kolbrix ] || fail "the menu entry's Exec=$exec_line gives '$program'"
  version=$(as_user kolbrix --version)
  say "installed: $version"
  [ "$version" = "kolbrix $(dpkg-query -W -f='${Version}' kolbrix)" ] || fail "--version says '$version'"
  sounds=$(as_user kolbrix --check-sounds 2>/tmp/check.err)
  rc=$?
  [ "$rc" -eq 0 ] || fail "kolbrix --check-sounds exited $rc: $sounds $(cat /tmp/check.err)"
  for name in Sonrotation.wav Songain.wav; do
    printf '%s\n' "$sounds" | grep -qxF "/usr/share/games/kolbrix/$name" \
      || fail "$name not found in /usr/share/games/kolbrix: $sounds"
  done
  printf '%s\n' "$sounds" | grep -q /tmp/decoy && fail "a decoy from the current folder is used: $sounds"
  say "sounds: $(printf '%s\n' "$sounds" | paste -sd' ')"

  # Every program and module of the package finds the libraries it needs.
  for f in $(dpkg -L kolbrix); do
    [ -f "$f" ] && head -c 4 "$f" | grep -q ELF || continue
    missing=$(ldd "$f" | grep 'not found')
    [ -z "$missing" ] || fail "$f: $missing"
    say "links: $f"
  done

  icon=$(sed -n 's/^Icon=//p' /usr/share/applications/kolbrix.desktop)
  for size in 16x16 22x22 24x24 32x32 48x48 64x64 128x128 256x256; do
    [ -s "/usr/share/icons/hicolor/$size/apps/$icon.png" ] || fail "no $size icon named $icon"
  done
  [ -s "/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon named $icon"
  grep -qF "<icon type=\"stock\">$icon</icon>" /usr/share/metainfo/*.metainfo.xml \
    || fail "AppStream data names another icon than the menu entry's $icon"

  apt_get purge kolbrix
  tree >/tmp/tree.after
  left=$(diff /tmp/tree.before /tmp/tree.after)
  [ -z "$left" ] || fail "purging the package changed the root: $left"
  dpkg-query -W kolbrix >/dev/null 2>&1 && fail "kolbrix still known to dpkg after purge"
  ;;
closure)
  apt_get install --no-install-recommends /tmp/kolbrix.deb
  installed >/tmp/all.list
  say "without Recommends: $(brought /tmp/base.list /tmp/all.list)"
  say "largest:"
  comm -13 /tmp/base.list /tmp/all.list | sort -k2,2nr | head -n 15 \
    | awk '{printf "  %-36s %6.1f MB\n", $1, $2 * 1024 / 1e6}' >>"$result"
  apt_get purge --autoremove kolbrix
  installed >/tmp/again.list
  cmp -s /tmp/base.list /tmp/again.list || fail "purge --autoremove did not return to the base root"
  apt_get install --install-recommends /tmp/kolbrix.deb
  installed >/tmp/recommends.list
  say "with Recommends: $(brought /tmp/base.list /tmp/recommends.list)"
  ;;
esac
say "base root: $(wc -l </tmp/base.list) packages"
exit "$failed"
INSIDE

# Root: mmdebstrap works in a plain chroot; otherwise in a user namespace.
# At the lowest processor and disk priority: the suite's real-display tests,
# which run beside this one, keep their timing.
# dpkg runs under eatmydata, without a sync per file, until the end of the
# hooks above (its hooks come after them): the root is thrown away anyway.
if [ "$(id -u)" -eq 0 ]; then mmode=root; else mmode=unshare; fi
# mmdebstrap splits its upload and download hooks as a shell would: the
# paths are quoted, for a checkout whose path holds spaces or quotes.
quote() { local q="'\\''"; printf "'%s'" "${1//\'/$q}"; }
nice -n 19 ionice -c 3 mmdebstrap --mode="$mmode" --variant=apt --format=null \
  --customize-hook="upload $(quote "$scratch/payload") /tmp/payload" \
  --customize-hook="upload $(quote "$scratch/inside.sh") /tmp/inside.sh" \
  --customize-hook="chroot \"\$1\" sh /tmp/inside.sh $mode || touch \"\$1/tmp/failed\"" \
  --customize-hook="download /tmp/result.txt $(quote "$scratch/result.txt")" \
  --customize-hook='if [ -e "$1/tmp/failed" ]; then exit 1; fi' \
  --hook-dir=/usr/share/mmdebstrap/hooks/eatmydata \
  bookworm /dev/null "${mirrors[@]}" >"$scratch/mmdebstrap.log" 2>&1
rc=$?

if [ "$rc" -ne 0 ] && [ ! -f "$scratch/result.txt" ] &&
   grep -qE "Failed to fetch|Could not resolve|Temporary failure resolving|Unable to connect|Network is unreachable|Release' (no longer )?ha(s|ve) (no|a) Release|does not have a Release file" "$scratch/mmdebstrap.log"; then
  grep -E "Failed to fetch|Could not resolve|Temporary failure|Unable to connect|unreachable|Release" "$scratch/mmdebstrap.log" | head -n 5
  echo "FAIL: no Debian archive is reachable through ${mirrors[*]}: a clean root cannot be made"
  exit 1
fi

[ -f "$scratch/result.txt" ] && cat "$scratch/result.txt"
if [ "$rc" -ne 0 ]; then
  [ -f "$scratch/result.txt" ] || tail -n 40 "$scratch/mmdebstrap.log"
  echo "FAIL: the package on a clean Debian 12 root ($mode), after $((SECONDS - started)) s"
  exit 1
fi
echo "clean root $mode: ok in $((SECONDS - started)) s"
