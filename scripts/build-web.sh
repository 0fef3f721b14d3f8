#!/usr/bin/env bash
# Builds the game as a web page into FOLDER (default BUILD-web): the libraries first (cached, see
# build-web-libs.sh), then the game with emscripten. Needs what `scripts/install-deps.sh web` installs.
#   scripts/build-web.sh [FOLDER]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${1:-BUILD-web}"
jobs="${JOBS:-6}"
# emscripten's optimiser needs acorn, which Debian installs as a Node.js module of its own.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

libs="$(JOBS="$jobs" "$here/build-web-libs.sh" | tail -1)"
emcmake cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DWEB_LIBS="$libs" >/dev/null
cmake --build "$build" -j "$jobs"
echo "web page: $build/index.html ($(du -k "$build/pinclimb.wasm" | cut -f1) KB of wasm; make web-serve serves it)"
