#!/usr/bin/env bash
# Installs what is missing, builds the game, its content and its package, and runs it from the
# package (lorvik-botanza.apk, read in place as on a phone): in a window when a display exists,
# otherwise headless for 25 s with a screenshot whose path is printed; the headless run fails
# unless it reaches the robot menu, open and taking input.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target lorvik-botanza apk
BIN=build/release/app/lorvik-botanza
PKG=build/release/lorvik-botanza.apk
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN" --package "$PKG" "$@"
else
  shot="$(pwd)/build/release/screenshot.png"
  echo "no display: running 25 s of the game headless..."
  "$BIN" --package "$PKG" --headless --realtime --frames 1500 --screenshot "$shot" --expect-scene TKB0700_SceneMenu "$@"
  echo "headless run finished; screenshot: $shot"
fi
