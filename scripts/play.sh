#!/usr/bin/env bash
# Installs what is missing, builds the game and its content, and runs it: in a window when a
# display exists, otherwise headless with a screenshot whose path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake --preset release
cmake --build --preset release --target lorvik-botanza
BIN=build/release/app/lorvik-botanza
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$BIN" "$@"
else
  shot="$(pwd)/build/release/screenshot.png"
  "$BIN" --headless --frames 600 --screenshot "$shot" "$@"
  echo "headless run finished; screenshot: $shot"
fi
