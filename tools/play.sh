#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on your X display. Without any
# display it starts a virtual X server (Xvfb) and runs the game there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"

build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tobarin

# Qt wants a private runtime folder; a session without one gets a temporary one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$build/tobarin"
fi

fdfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 100); do [ -s "$fdfile" ] && break; sleep 0.05; done
display=":$(head -n1 "$fdfile")"
echo "No X display here: the game runs on a virtual X server at DISPLAY=$display."
echo "Look at it with: DISPLAY=$display import -window root tobarin.png"
DISPLAY=$display "$build/tobarin"
