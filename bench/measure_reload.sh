#!/usr/bin/env bash
# Measures how long a save of the table file takes to reach the screen while the game plays it with --watch:
# from the save (a new file renamed over the table, as many editors save) to the first frame of the new
# table as the X server sees it (bench/baseline/reload_watch.cpp: damage events of the window, then a look
# at its pixels). The saves move one cylinder (index 2, from (-4, 6) to (-12, 2) and back), one save a
# second, under Xvfb with Mesa's software renderer; the script prints the minimum, median and maximum.
#
# Usage: bench/measure_reload.sh [-n SAVES] [-e NAME=VALUE]... [BUILD]
#   BUILD            the build folder (default BUILD) with pinclimb and reload_watch
#   -n SAVES         saves to time (default 10)
#   -e NAME=VALUE    an environment variable for the game only (repeatable), e.g. -e SDL_AUDIODRIVER=dummy
# The script starts its own Xvfb on a display the server picks as free (-displayfd) and ends only the
# processes it started, by their ids.
set -euo pipefail
me=measure_reload
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

saves=10
game_env=()
while getopts "n:e:" option; do
    case $option in
    n) saves=$OPTARG ;;
    e) game_env+=("$OPTARG") ;;
    *) sed -n '2,13p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-BUILD}")
source_dir=$(realpath "$(dirname "$0")/..")
require_built "$build" pinclimb reload_watch

work=$(mktemp -d)
trap cleanup_started EXIT
trap 'exit 130' INT TERM

start_xvfb 1024x768x24

mkdir -p "$work/data/textures" "$work/tables"
cp "$build/pinclimb" "$work/"
cp "$build/data/textures/speeder.png" "$work/data/textures/"
cp "$source_dir/data/tables/classic.toml" "$work/first.toml"
sed '/^index = 2$/{n;s/^x = -4$/x = -12/;n;s/^y = 6$/y = 2/}' "$work/first.toml" >"$work/second.toml"
if cmp -s "$work/first.toml" "$work/second.toml"; then
    echo "measure_reload: cylinder 2 is no longer at (-4, 6) in classic.toml; update the script" >&2
    exit 2
fi
cp "$work/first.toml" "$work/tables/table.toml"

(cd "$work" && exec env "${game_env[@]}" ./pinclimb --table tables/table.toml --watch >"$work/out.txt" 2>&1) &
game=$!
wait_for_first_frame "$game" "$work/log.txt" "$work/out.txt"
grep -q "first frame shown" "$work/log.txt" || { echo "measure_reload: no frame from the game" >&2; exit 1; }
sleep 2

# The frame's pixel of a point of the table with the view on the lower part: (400 + 8 x, 324 - 8 y); the
# window stands at its own (0, 0). The cylinder's outline has a radius of 2.1 units.
"$build/reload_watch" pinball "$work/tables/table.toml" "$saves" "$work/first.toml" "$work/second.toml" \
    368 276 304 308 16.8 >"$work/times.txt"
if grep -q -- "-" "$work/times.txt"; then
    echo "measure_reload: $(grep -c -- "-" "$work/times.txt") of $saves saves never showed; the log:" >&2
    cat "$work/log.txt" >&2
    exit 1
fi

sort -g "$work/times.txt" | awk -v n="$saves" -v cores="$(nproc)" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" '
    { v[NR] = $1 }
    END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%d saves, from the save to the first frame of its table (nproc %s, load %s)\n", n, cores, load
        printf "reload  min %.3f s  median %.3f s  max %.3f s\n", v[1], m, v[NR]
    }'
