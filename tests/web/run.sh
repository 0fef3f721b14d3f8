#!/usr/bin/env bash
# The web page's smoke test in Debian's headless Chromium (smoke.mjs says what it checks), against the page
# built by `make web`:
#   tests/web/run.sh [WEB_FOLDER [DESKTOP_FOLDER]]
# WEB_FOLDER defaults to BUILD-web. With a desktop build (DESKTOP_FOLDER, default BUILD when it holds
# pinclimb-sim), the first frame is also held against the desktop's frame of the same state. The pictures
# the test takes are left in WEB_FOLDER/web-test/. Exits non-zero on any failure.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
web="$(cd "${1:-BUILD-web}" 2>/dev/null && pwd)" || {
    echo "tests/web/run.sh: no folder ${1:-BUILD-web}: run make web first" >&2
    exit 1
}
desktop="${2:-BUILD}"
if [ ! -f "$web/index.html" ] || [ ! -f "$web/pinclimb.wasm" ]; then
    echo "tests/web/run.sh: no page in $web: run make web first" >&2
    exit 1
fi
for tool in node npm "${CHROMIUM:-/usr/bin/chromium}"; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "tests/web/run.sh: $tool is missing: run scripts/install-deps.sh web" >&2
        exit 1
    }
done
# The browser's driver at the versions package-lock.json pins.
if [ ! -f "$here/node_modules/.package-lock.json" ] ||
    [ "$here/package-lock.json" -nt "$here/node_modules/.package-lock.json" ]; then
    (cd "$here" && npm ci --no-audit --no-fund --loglevel=error)
fi

out="$web/web-test"
mkdir -p "$out"
desktop_frame=""
if [ -x "$desktop/pinclimb-sim" ]; then
    # The table waiting for its first ball, half a second in, as the desktop draws it.
    data="$(mktemp -d)"
    trap 'rm -rf "$data"' EXIT
    "$desktop/pinclimb-sim" --data "$data" --updates 30 --frame "$out/desktop-frame.tga" >/dev/null
    desktop_frame="$out/desktop-frame.tga"
fi
node "$here/smoke.mjs" "$web" "$out" $desktop_frame
