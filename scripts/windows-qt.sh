#!/usr/bin/env bash
# A static Qt for 64-bit Windows, cross-built with Debian's mingw-w64 from
# Debian's own qt6-base source of the host Qt's version, with the host's moc,
# rcc and uic, and GoogleTest beside it (from Debian's googletest sources);
# kept in a cache folder named by its version and options, and reused as it
# is by every later run.
#
# Usage: scripts/windows-qt.sh [--print-prefix]
#   Installs what it needs (mingw-w64, Wine, NSIS, ...) with apt-get, through
#   sudo when not root, builds Qt if the cache has no complete one, and prints
#   the Qt prefix as its last (and only) line on stdout:
#     qt=$(bash scripts/windows-qt.sh)
#   --print-prefix prints where that prefix is (installing the packages its
#   name depends on) and builds nothing.
# Environment:
#   KOLBRIX_CACHE  cache folder (default ${XDG_CACHE_HOME:-$HOME/.cache}/kolbrix)
#   KOLBRIX_JOBS   build jobs (default: nproc)
# The machine's apt configuration is left alone: the source comes through a
# private APT_CONFIG whose deb-src entries are made from the machine's own
# apt sources. Progress goes to stderr.
set -euo pipefail
# Read whole before it runs: the build takes long enough for the checkout to
# change under it.
{

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
self=$here/scripts/windows-qt.sh
toolchain_src=$here/cmake/mingw-w64.cmake
say() { echo "windows-qt: $*" >&2; }
die() { echo "windows-qt: ERROR: $*" >&2; exit 1; }

print_only=0
case "${1:-}" in
  "") ;;
  --print-prefix) print_only=1 ;;
  *) echo "usage: $0 [--print-prefix]" >&2; exit 2 ;;
esac

# --- Debian packages -------------------------------------------------------
pkgs=(
  g++-mingw-w64-x86-64-posix      # the compiler, with winpthreads
  cmake ninja-build               # Qt 6's build
  dpkg-dev                        # dpkg-source, for apt-get source
  qt6-base-dev qt6-base-dev-tools # the host's moc, rcc, uic and their CMake packages
  googletest                      # GoogleTest's sources, built for mingw
  wine wine64                     # running the .exe files (tests)
  nsis                            # the installer
  fonts-dejavu-core               # fonts for the offscreen platform under Wine
)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
install_missing() {
  local missing=() p sudo=""
  for p in "${pkgs[@]}"; do installed "$p" || missing+=("$p"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null \
      || die "missing packages; run as root: su -c 'apt-get install ${missing[*]}'"
    sudo="sudo"
  fi
  say "installing: ${missing[*]}"
  # One apt at a time on this machine (other builds may be installing too).
  apt_install() {
    $sudo flock /tmp/kolbrix-apt.lock env DEBIAN_FRONTEND=noninteractive \
      apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
  }
  apt_install || { $sudo flock /tmp/kolbrix-apt.lock apt-get update -qq >&2 && apt_install; } \
    || die "could not install ${missing[*]} (is a Debian archive reachable?)"
}
install_missing

# The host Qt decides the version: its tools build the Windows one.
qt_deb_version=$(dpkg-query -W -f='${source:Version}' qt6-base-dev)   # 6.4.2+dfsg-10
qt_version=${qt_deb_version#*:}
qt_version=${qt_version%%[+~-]*}                                       # 6.4.2
gtest_deb_version=$(dpkg-query -W -f='${Version}' googletest)
compiler_version=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)

# --- qt part begin: what the Windows Qt is made of --------------------------
# Everything from here to "qt part end" goes into the cache folder's name,
# with the toolchain file and the versions of the Debian sources and of the
# compiler: changing any of them builds a new Qt beside the old one.
# Qt takes its win32-g++ target from the toolchain file's MinGW compiler.
qt_options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF                  # static: one .exe, no Qt DLLs
  -DQT_HOST_PATH=/usr                      # the host's moc, rcc, uic
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_pkg_config=OFF                 # it would find the build machine's libraries
  -DFEATURE_system_zlib=OFF                # Qt's own zlib, libpng, libjpeg, freetype, harfbuzz and
                                           # pcre2 (Debian's mingw zlib, if installed, stays unused)
  -DFEATURE_tabletevent=OFF                # Debian's source has no wintab
  -DFEATURE_direct2d=OFF
  -DFEATURE_directwrite3=OFF               # 6.4.2's font database wants it even without direct2d
  # freetype stays on (Qt's own copy): the offscreen plugin, which the tests
  # run on, is built only with it; the windows plugin draws with the native
  # font engine all the same.
  # opengl stays on (dynamic, Qt's default on Windows: opengl32.dll is loaded
  # only when asked for): 6.4.2's windows plugin does not compile without it.
  -DFEATURE_vulkan=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_network=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_xml=OFF
  -DFEATURE_gif=OFF
  -DFEATURE_ico=OFF
  -DFEATURE_sessionmanager=OFF
  -DFEATURE_textodfwriter=OFF
  -DFEATURE_textmarkdownreader=OFF
  -DFEATURE_textmarkdownwriter=OFF
)
gtest_options=(
  -G Ninja
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=OFF
  -DBUILD_GMOCK=ON
)
# build_qt SOURCE WORK PREFIX JOBS
build_qt() {
  local src=$1 work=$2 prefix=$3 jobs=$4
  # Qt's qt.toolchain.cmake keeps the path of the toolchain file it was
  # built with: a copy inside the prefix outlives this checkout.
  local toolchain=$prefix/lib/cmake/kolbrix-mingw-w64.cmake
  mkdir -p "$prefix/lib/cmake"
  cp "$toolchain_src" "$toolchain"
  step "Qt's configure" "$work/qt-configure.log" \
    cmake -S "$src" -B "$work/qt-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${qt_options[@]}"
  step "Qt's build" "$work/qt-build.log" cmake --build "$work/qt-build" --parallel "$jobs"
  step "Qt's install" "$work/qt-install.log" cmake --install "$work/qt-build"
  step "GoogleTest's configure" "$work/gtest-configure.log" \
    cmake -S /usr/src/googletest -B "$work/gtest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_INSTALL_PREFIX="$prefix" "${gtest_options[@]}"
  step "GoogleTest's build" "$work/gtest-build.log" cmake --build "$work/gtest-build" --parallel "$jobs"
  step "GoogleTest's install" "$work/gtest-install.log" cmake --install "$work/gtest-build"
}
# --- qt part end -------------------------------------------------------------

# step WHAT LOG COMMAND...: runs COMMAND into LOG, showing its end on failure.
step() {
  local what=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; die "$what failed (log: $log)"; }
}

[ -f "$toolchain_src" ] || die "no toolchain file at $toolchain_src"
options_hash=$({
  sed -n '/^# --- qt part begin/,/^# --- qt part end/p' "$self"
  cat "$toolchain_src"
  echo "qt6-base $qt_deb_version"
  echo "googletest $gtest_deb_version"
  echo "$compiler_version"
} | sha256sum | cut -c1-10)
cache=${KOLBRIX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kolbrix}
case $cache in /*) ;; *) cache=$PWD/$cache ;; esac
name=qt-$qt_version-win64-static-$options_hash
prefix=$cache/$name
stamp=$prefix/kolbrix-qt.stamp

if [ $print_only -eq 1 ] || [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
# Two runs for the same Qt at once would share one work folder: the second
# waits for the first, then takes its result.
exec 9>"$cache/$name.lock"
flock 9
if [ -f "$stamp" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/work/$name
rm -rf "$work" "$prefix"
apt_dir=$work/apt
mkdir -p "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial" \
  "$apt_dir/sources.list.d" "$apt_dir/preferences.d" "$work/src"

# --- the source, through a private apt -------------------------------------
# deb-src entries made from the machine's own sources: one-line "deb" lines
# become "deb-src" lines, deb822 paragraphs get "Types: deb-src".
etc_list="" etc_parts=""
eval "$(apt-config shell etc_list Dir::Etc::sourcelist/f etc_parts Dir::Etc::sourceparts/d)"
to_deb_src() {
  case $1 in
    *.sources) sed -E 's/^Types:.*/Types: deb-src/' "$1" ;;
    *) sed -n -E 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$1" ;;
  esac
}
found=0
[ -n "$etc_list" ] && [ -f "$etc_list" ] && to_deb_src "$etc_list" >"$apt_dir/sources.list"
[ -s "$apt_dir/sources.list" ] && found=1
for f in "${etc_parts:-/nonexistent/}"*.list "${etc_parts:-/nonexistent/}"*.sources; do
  [ -f "$f" ] || continue
  to_deb_src "$f" >"$apt_dir/sources.list.d/${f##*/}"
  [ -s "$apt_dir/sources.list.d/${f##*/}" ] && found=1
done
[ $found -eq 1 ] || die "this machine has no apt sources to take qt6-base's source from"
cat >"$apt_dir/apt.conf" <<EOF
Dir::State "$apt_dir/state";
Dir::State::status "/var/lib/dpkg/status";
Dir::Cache "$apt_dir/cache";
Dir::Etc::SourceList "$apt_dir/sources.list";
Dir::Etc::SourceParts "$apt_dir/sources.list.d";
Dir::Etc::Preferences "$apt_dir/preferences";
Dir::Etc::PreferencesParts "$apt_dir/preferences.d";
Acquire::Languages "none";
EOF

say "fetching qt6-base $qt_deb_version's source"
# apt checks what it downloads against the archive's signed indexes. A
# source without deb-src (a third-party one) only makes update complain.
APT_CONFIG=$apt_dir/apt.conf apt-get update >"$work/apt-update.log" 2>&1 || true
if ! (cd "$work/src" && APT_CONFIG=$apt_dir/apt.conf \
      apt-get source -q --only-source "qt6-base=$qt_deb_version") >"$work/apt-source.log" 2>&1; then
  grep -E '^(E|W|Err):' "$work/apt-update.log" | tail -n 10 >&2 || true
  tail -n 5 "$work/apt-source.log" >&2
  die "could not fetch qt6-base $qt_deb_version's source from this machine's Debian archive: no archive reachable, or it no longer has this version (logs in $work)"
fi
src=$work/src/qt6-base-${qt_deb_version#*:}
src=${src%-*}
[ -f "$src/CMakeLists.txt" ] || die "no unpacked qt6-base source at $src"

jobs=${KOLBRIX_JOBS:-$(nproc)}
say "building Qt $qt_version for Windows and GoogleTest (-j$jobs; about 20 min on two cores) into $prefix"
started=$SECONDS
build_qt "$src" "$work" "$prefix" "$jobs"
say "built in $((SECONDS - started)) s; $(du -sh "$prefix" | cut -f1) installed"

# The stamp last: a prefix without it is an interrupted build, made again.
{
  echo "qt6-base $qt_deb_version"
  echo "googletest $gtest_deb_version"
  echo "$compiler_version"
  printf '%s\n' "${qt_options[@]}"
} >"$stamp.tmp"
mv "$stamp.tmp" "$stamp"
rm -rf "$work"
echo "$prefix"
exit 0
}
