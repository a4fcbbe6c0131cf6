#!/usr/bin/env bash
# Runs a command on a private virtual X display, for tests of the desktop web view (its browser
# engine needs a display even when the game itself runs headless). Xvfb picks a free display
# number itself, so parallel runs do not collide.
set -euo pipefail
dfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" 2>/dev/null &
xpid=$!
trap 'kill "$xpid" 2>/dev/null || true; rm -f "$dfile"' EXIT
for _ in $(seq 200); do
  [ -s "$dfile" ] && break
  sleep 0.05
done
if [ ! -s "$dfile" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$dfile")" "$@"
