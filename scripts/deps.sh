#!/usr/bin/env bash
# Installs the Debian 12 packages that Kolbrix needs, if any are missing.
# Usage: scripts/deps.sh build|package|test|bench
set -euo pipefail

build_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
  qt6-wayland libxcb1-dev
  libcanberra-dev libcanberra-pulse libsndfile1-dev
  kdegames-card-data-kf5 fonts-dejavu-core
  libboost-dev
)
# Making the Debian package (scripts/package.sh): debhelper, and what
# debian/control's Build-Depends ask for the tests run during the build.
package_pkgs=(
  debhelper dpkg-dev
  libgtest-dev appstream desktop-file-utils man-db python3
)
test_pkgs=(
  "${package_pkgs[@]}"
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick openbox icewm python3-pil python3-xlib
  pulseaudio pulseaudio-utils sox dpkg-dev file valgrind
  lintian appstream desktop-file-utils mmdebstrap
  weston sway wayvnc wtype grim dbus at-spi2-core python3-pyatspi orca stress-ng
  autopkgtest g++-multilib qemu-user
)
bench_pkgs=(
  hyperfine libbenchmark-dev libgtest-dev
  xvfb xdotool x11-utils libxdamage-dev libxtst-dev
  pulseaudio libpulse-dev dbus
)

want=("${build_pkgs[@]}")
case "${1:-build}" in
  package) want+=("${package_pkgs[@]}") ;;
  test) want+=("${test_pkgs[@]}") ;;
  bench) want+=("${bench_pkgs[@]}") ;;
esac

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "Lancez cette commande en tant que root / Run this command as root: su -c 'bash $0 ${1:-build}'" >&2
    exit 1
  fi
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
