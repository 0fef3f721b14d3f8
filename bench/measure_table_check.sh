#!/usr/bin/env bash
# Times `pinclimb-sim --table FILE --check` as a whole process, start to exit: the built-in table's file, the
# largest table the game takes (100 walls, 100 objects, 100 groups) and a 500-object file (read whole, then
# refused for its number of objects). Prints the median and the slowest of the runs in milliseconds.
# Usage: bench/measure_table_check.sh [BUILD] [runs]
set -euo pipefail
build=$(realpath "${1:-BUILD}")
runs=${2:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A table of $1 walls and $2 cylinders on a grid, none under the ball's start or a flipper's pivot, with a
# score group per cylinder while there are at most 100 (so that a larger one has a single fault).
grid_table() {
    printf 'format = 1\nname = "grid"\n[bounds]\nleft = -25\nright = 25\nbottom = -31\ntop = 90\n'
    printf '[lower]\ntop = 35\nview = 0\n[upper]\nbottom = 30\nview = -60\n[ball]\nx = 5\ny = -23\n'
    printf '[[flippers]]\nx = 0\ny = -23\n[[flippers]]\nx = 0\ny = 40\n'
    for ((i = 0; i < $1; i++)); do
        printf '[[walls]]\nslot = %d\n%sx = %s\ny = %d\nangle = 0\nhx = 0.5\nhy = 0.5\n' "$i" \
            "$([ "$i" = 0 ] && echo 'gate = true
')" "$(awk "BEGIN{print -24 + ($i % 20) * 2.5}")" $((80 + i / 20 * 2))
    done
    for ((i = 0; i < $2; i++)); do
        printf '[[cylinders]]\nindex = %d\nx = %s\ny = %d\nradius = 0.5\npoints = 100\n' "$i" \
            "$(awk "BEGIN{print -20 + ($i % 10) * 4.4}")" $((-10 + (i / 10 * 8) % 80))
    done
    for ((i = 0; $2 <= 100 && i < $2; i++)); do
        printf '[[groups]]\nmembers = [%d]\n' "$i"
    done
}
cp "$build/data/tables/classic.toml" "$work/classic.toml"
grid_table 100 100 >"$work/largest.toml"
grid_table 100 500 >"$work/big500.toml"

for table in classic largest big500; do
    times=()
    for ((r = 0; r < runs; r++)); do
        start=$(date +%s%N)
        "$build/pinclimb-sim" --table "$work/$table.toml" --check >/dev/null 2>&1 || true
        end=$(date +%s%N)
        times+=($(((end - start) / 1000)))
    done
    sorted=($(printf '%s\n' "${times[@]}" | sort -n))
    printf '%-8s %7d bytes  median %6.2f ms  slowest %6.2f ms  (%d runs)\n' "$table" \
        "$(stat -c %s "$work/$table.toml")" "$(awk "BEGIN{print ${sorted[$((runs / 2))]} / 1000}")" \
        "$(awk "BEGIN{print ${sorted[$((runs - 1))]} / 1000}")" "$runs"
done
