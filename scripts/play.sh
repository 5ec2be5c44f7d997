#!/usr/bin/env bash
# Builds Kolbrix (installing what it needs) and starts the game.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$root/build-play" -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DKOLBRIX_BENCH=OFF >/dev/null
cmake --build "$root/build-play" -j"$(nproc)" --target kolbrix
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Kolbrix est construit ($root/build-play/bin/kolbrix), mais aucun écran n'est disponible :" >&2
  echo "DISPLAY n'est pas défini. Lancez cette commande depuis une session graphique." >&2
  echo "Kolbrix is built, but there is no display to show it on (DISPLAY is not set)." >&2
  exit 2
fi
exec "$root/build-play/bin/kolbrix"
