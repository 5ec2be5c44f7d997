#!/usr/bin/env bash
# Installs the Debian 12 packages that Kolbrix needs, if any are missing.
# Usage: scripts/deps.sh build|test|bench
set -euo pipefail

build_pkgs=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-qpa-plugins libgl-dev
  qt6-wayland libxcb1-dev
  libpulse-dev libsndfile1-dev
  kdegames-card-data-kf5 fonts-dejavu-core
)
test_pkgs=(
  libgtest-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils imagemagick openbox icewm
  pulseaudio pulseaudio-utils sox dpkg-dev file valgrind
  lintian appstream desktop-file-utils mmdebstrap
  weston dbus at-spi2-core python3-pyatspi orca
)
bench_pkgs=(
  hyperfine libbenchmark-dev libgtest-dev
  xvfb xdotool x11-utils libxdamage-dev libxtst-dev
  pulseaudio libpulse-dev dbus
)

want=("${build_pkgs[@]}")
case "${1:-build}" in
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
  sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
