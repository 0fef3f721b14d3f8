#!/usr/bin/env bash
# Measures the flipper's latency: the time from a key press to the first frame in which the flipper has
# moved, as the X server sees it (bench/flipper_latency.cpp: the left arrow pressed through XTEST, the
# frames seen by the window's damage events and compared with the flipper at rest), at random phases of
# the game's updates. Prints each press and then min / median / p90 / max in milliseconds.
#
# Usage: bench/measure_latency.sh [-n PRESSES] [BUILD]
#   BUILD        the build folder (default BUILD) with pinclimb and flipper_latency
#   -n PRESSES   presses to measure (default 40)
# Runs under the X server of $DISPLAY when MEASURE_LATENCY_DISPLAY_GIVEN=1 (bench/measure_game.sh calls it
# so, with its own Xvfb); otherwise it starts its own Xvfb on a display the server picks as free. Ends only
# the processes it started, by their ids.
set -euo pipefail
me=measure_latency
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

presses=40
while getopts "n:" option; do
    case $option in
    n) presses=$OPTARG ;;
    *) sed -n '2,12p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
case $presses in
'' | *[!0-9]* | 0) echo "measure_latency: -n takes a number of presses above 0, not \"$presses\"" >&2; exit 2 ;;
esac
build=$(realpath "${1:-BUILD}")
require_built "$build" pinclimb flipper_latency

work=$(mktemp -d)
trap cleanup_started EXIT
trap 'exit 130' INT TERM

if [ "${MEASURE_LATENCY_DISPLAY_GIVEN:-0}" != 1 ]; then
    start_xvfb 1024x768x24
fi

# The game in a folder of its own (its settings are written there), as bench/measure_game.sh runs it.
mkdir -p "$work/data/textures"
cp "$build/pinclimb" "$work/"
cp "$build/data/textures/speeder.png" "$work/data/textures/"
cd "$work"
"$build/flipper_latency" pinball "$presses" ./pinclimb | tee "$work/presses.txt" |
    grep -v '^presses ' >&2 || true
summary=$(grep '^presses ' "$work/presses.txt" || true)
if [ -z "$summary" ]; then
    echo "measure_latency: no figures" >&2
    exit 1
fi
read -r _ n _ min _ median _ p90 _ max <<<"$summary"
echo "flipper latency, $n presses (ms): min $min / median $median / p90 $p90 / max $max"
