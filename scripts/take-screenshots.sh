#!/usr/bin/env bash
# Takes the README's screenshots again: each shipped table in play in the game's 800 x 600 window, under an
# Xvfb of that size, captured with xwd and converted by xwd_png (the conversion the window tests check on a
# frame of known colours, tests/window/screenshot_test.cpp). Writes docs/screenshot-<table>.png, then
# docs/screenshot-studio.png: the studio (1280 x 800) on a copy of spire with its balance run's results shown.
#
# Usage: scripts/take-screenshots.sh [BUILD]
#   BUILD  the build folder (default BUILD) with pinclimb, xwd_png and data/
# Needs Xvfb, xdotool and xwd (scripts/install-deps.sh test). Ends only the processes it started, by their
# ids.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
me=take-screenshots
# shellcheck source=bench/lib.sh
source "$root/bench/lib.sh"
build=$(realpath "${1:-BUILD}")
require_built "$build" pinclimb pinclimb-sim xwd_png
for tool in Xvfb xdotool xwd; do
    command -v "$tool" >/dev/null || { echo "take-screenshots: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb=""
game=""
stop() {
    if [ -n "$game" ]; then kill "$game" 2>/dev/null && wait "$game" 2>/dev/null; fi
    if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null; fi
    game=""
    xvfb=""
}
cleanup() {
    stop || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to 20 s (or $2 tenths of a second) for a line in the game's log.
wait_for_log() {
    for _ in $(seq "${2:-200}"); do
        grep -q "$1" "$work/game/log.txt" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "take-screenshots: the game did not log \"$1\":" >&2
    cat "$work/game/log.txt" "$work/err.txt" >&2 || true
    exit 1
}

for table in classic spire; do
    rm -rf "$work/game" && mkdir -p "$work/game/data"
    cp "$build/pinclimb" "$work/game/"
    cp -r "$build/data/textures" "$build/data/tables" "$work/game/data/"
    start_xvfb 800x600x24
    (cd "$work/game" && SDL_AUDIODRIVER=dummy exec ./pinclimb --table "$table" >"$work/out.txt" 2>"$work/err.txt") &
    game=$!
    wait_for_log "first frame shown"
    window=$(xdotool search --name '^pinball$' | head -n 1)
    xdotool windowmove --sync "$window" 0 0
    # The first ball struck by the flipper, and the frame as it is a moment later, the ball up the table.
    xdotool keydown --window "$window" Right
    sleep 0.3
    xdotool keyup --window "$window" Right
    sleep "${SCREENSHOT_DELAY:-0.6}"
    xwd -root -silent | "$build/xwd_png" 800x600+0+0 "$root/docs/screenshot-$table.png"
    echo "take-screenshots: docs/screenshot-$table.png"
    stop
done

# The studio on a copy of spire, once its balance run of 300 games has drawn its results.
rm -rf "$work/game" && mkdir -p "$work/game/data" "$work/tables"
cp "$build/pinclimb" "$build/pinclimb-sim" "$work/game/"
cp -r "$build/data/textures" "$work/game/data/"
cp "$root/data/tables/spire.toml" "$work/tables/spire.toml"
start_xvfb 1280x800x24
(cd "$work/game" && SDL_AUDIODRIVER=dummy exec ./pinclimb --edit "$work/tables/spire.toml" >"$work/out.txt" 2>"$work/err.txt") &
game=$!
wait_for_log "first frame shown"
window=$(xdotool search --name '^Pinclimb studio: ' | head -n 1)
xdotool windowmove --sync "$window" 0 0
wait_for_log "studio: balance results: " 1200
# The mouse away from the panels, and a few frames for the results to be drawn.
xdotool mousemove 600 780
sleep 0.5
xwd -root -silent | "$build/xwd_png" 1280x800+0+0 "$root/docs/screenshot-studio.png"
echo "take-screenshots: docs/screenshot-studio.png"
stop
