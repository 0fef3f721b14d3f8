#!/usr/bin/env bash
# Measures the longest frame the game shows while it reads a table, for two cases, under Xvfb with Mesa's
# software renderer (bench/baseline/frame_gaps.cpp: the gaps between the window's damage events):
#   reload  the game plays a table with --watch and the file is saved as a 1 MB table that does not load
#           (the built-in table and a 1 MB unknown key: read, parsed and checked, then refused)
#   tab     Tab, while the first ball waits, in a tables folder of 30 such 1 MB files and one good table
#           after them (every broken file is tried and passed over before the good one plays)
# Each round starts the game afresh, waits 2 s, then watches the window for 4 s with the save or the Tab 1 s
# in. The script prints, per build and case, the minimum, median and maximum over the rounds of the longest
# gap between two frames (16.7 ms when no frame is held) and the median gap.
#
# Usage: bench/measure_table_frames.sh [-n ROUNDS] [-c OTHER_BUILD] [-e NAME=VALUE]... [BUILD]
#   BUILD            the build folder (default BUILD) with pinclimb and frame_gaps
#   -n ROUNDS        rounds of each case (default 5)
#   -c OTHER_BUILD   a second build of the game (the build before a change, say), measured in the same
#                    rounds, each case of the two builds in turn; only its pinclimb is used
#   -e NAME=VALUE    an environment variable for the game only (repeatable); SDL_AUDIODRIVER=dummy is set
# The script starts its own Xvfb on a display the server picks as free (-displayfd) and ends only the
# processes it started, by their ids.
set -euo pipefail
me=measure_table_frames
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

rounds=5
other=""
game_env=(SDL_AUDIODRIVER=dummy)
while getopts "n:c:e:" option; do
    case $option in
    n) rounds=$OPTARG ;;
    c) other=$(realpath "$OPTARG") ;;
    e) game_env+=("$OPTARG") ;;
    *) sed -n '2,19p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-BUILD}")
source_dir=$(realpath "$(dirname "$0")/..")
require_built "$build" pinclimb frame_gaps
[ -z "$other" ] || [ -x "$other/pinclimb" ] || { echo "measure_table_frames: $other/pinclimb is missing" >&2; exit 2; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "measure_table_frames: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap cleanup_started EXIT
trap 'exit 130' INT TERM

start_xvfb 1024x768x24

# A table file just under the 1 MB bound that does not load: the built-in table and one unknown key.
classic="$source_dir/data/tables/classic.toml"
big="$work/big.toml"
{
    cat "$classic"
    head -c $((1048576 - $(stat -c %s "$classic") - 8)) /dev/zero | tr '\0' 'k'
    printf ' = 1\n'
} >"$big"

# One game folder per build: the program, its texture, and a tables folder for Tab (portable layout).
prepare() { # NAME PINCLIMB
    local folder="$work/$1"
    mkdir -p "$folder/data/textures" "$folder/data/tables"
    cp "$2" "$folder/pinclimb"
    cp "$source_dir/data/textures/speeder.png" "$folder/data/textures/"
    for i in $(seq -w 1 30); do cp "$big" "$folder/data/tables/d$i.toml"; done
    sed 's/^name = "classic"$/name = "zz-good"/' "$classic" >"$folder/data/tables/zz-good.toml"
}
prepare this "$build/pinclimb"
builds=(this)
[ -z "$other" ] || { prepare other "$other/pinclimb"; builds+=(other); }

# One round of a case on a build: prints "LONGEST MEDIAN FRAMES".
measure() { # BUILD CASE
    local folder="$work/$1" args=()
    rm -f "$folder/log.txt" "$folder/data/system.ini"
    cp "$classic" "$folder/watched.toml"
    [ "$2" = reload ] && args=(--table watched.toml --watch)
    (cd "$folder" && exec env "${game_env[@]}" ./pinclimb "${args[@]}" >"$folder/out.txt" 2>&1) &
    game=$!
    wait_for_first_frame "$game" "$folder/log.txt" "$folder/out.txt"
    sleep 2
    local window
    window=$(xdotool search --name '^pinball$' | head -n 1)
    "$build/frame_gaps" pinball 4 >"$work/gaps.txt" &
    local gaps=$!
    sleep 1
    if [ "$2" = reload ]; then
        cp "$big" "$folder/watched.toml.tmp" && mv "$folder/watched.toml.tmp" "$folder/watched.toml"
    else
        xdotool keydown --window "$window" Tab && xdotool keyup --window "$window" Tab
    fi
    wait "$gaps"
    kill "$game" 2>/dev/null && wait "$game" 2>/dev/null || true
    game=""
    # A round counts only when the read was done and taken up within the stretch.
    local done="table: zz-good"
    [ "$2" = reload ] && done="the saved file does not load"
    grep -q "$done" "$folder/log.txt" || { echo "measure_table_frames: $1 $2: the log has no \"$done\"" >&2; exit 1; }
    cat "$work/gaps.txt"
}

for case in reload tab; do
    for b in "${builds[@]}"; do : >"$work/$b.$case"; done
    for ((r = 0; r < rounds; r++)); do
        for b in "${builds[@]}"; do measure "$b" "$case" >>"$work/$b.$case"; done
    done
done

echo "$rounds rounds (nproc $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)); the longest frame of each round"
for case in reload tab; do
    for b in "${builds[@]}"; do
        sort -g "$work/$b.$case" | awk -v name="$b" -v what="$case" '
            { v[NR] = $1; m[NR] = $2 }
            END {
                med = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
                printf "%-6s %-5s longest frame  min %.3f s  median %.3f s  max %.3f s  (median frame %.4f s)\n",
                    what, name, v[1], med, v[NR], m[int((NR + 1) / 2)]
            }'
    done
done
