#!/usr/bin/env bash
# Measures the studio's frames while its balance run plays the table on the other cores, through the real
# window: `pinclimb --edit` on a copy of the shipped spire under Xvfb with Mesa's software renderer, 1280 x 800.
# Each round starts the studio, makes a first change (Tab, Right), then watches the window's frames for
# CHANGES x 3 s (bench/baseline/frame_gaps.cpp: the gaps between its damage events) while a change is made
# every 3 s (Right and Left in turn), each of which ends the run in progress and starts another of 300 games
# once it has rested half a second. The case "without" has no pinclimb-sim beside the program, so no run
# starts: the same frames without the balance run. Prints per case the longest and the median gap between
# two frames (16.7 ms at 60 frames a second) of each round, and for "with" the time from each change's key
# to the studio's log line of its results (polled every 20 ms), the latency of the balance panel through
# the window.
#
# Usage: bench/measure_studio_frames.sh [-n ROUNDS] [-c CHANGES] [BUILD]
#   BUILD        the build folder (default BUILD) with pinclimb, pinclimb-sim and frame_gaps
#   -n ROUNDS    rounds of each case (default 3)
#   -c CHANGES   changes a round (default 4)
# Starts its own Xvfb and ends only the processes it started, by their ids.
set -euo pipefail
me=measure_studio_frames
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

rounds=3
changes=4
while getopts "n:c:" option; do
    case $option in
    n) rounds=$OPTARG ;;
    c) changes=$OPTARG ;;
    *) sed -n '2,17p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-BUILD}")
source_dir=$(realpath "$(dirname "$0")/..")
require_built "$build" pinclimb pinclimb-sim frame_gaps
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "$me: $tool is not installed" >&2; exit 2; }
done

work=$(mktemp -d)
trap cleanup_started EXIT
trap 'exit 130' INT TERM
start_xvfb 1280x800x24

results() { grep -c "studio: balance results: " "$1" 2>/dev/null || true; }

# One round: prints "gaps LONGEST MEDIAN FRAMES" and, with the run, "latency SECONDS" per change.
measure() { # CASE
    local folder="$work/game"
    rm -rf "$folder" && mkdir -p "$folder/data"
    cp "$build/pinclimb" "$folder/"
    [ "$1" = with ] && cp "$build/pinclimb-sim" "$folder/"
    cp "$source_dir/data/tables/spire.toml" "$work/spire.toml"
    (cd "$folder" && exec env SDL_AUDIODRIVER=dummy ./pinclimb --edit "$work/spire.toml" >"$folder/out.txt" 2>&1) &
    game=$!
    wait_for_first_frame "$game" "$folder/log.txt" "$folder/out.txt"
    local window
    window=$(xdotool search --name '^Pinclimb studio: spire$' | head -n 1)
    xdotool windowmove --sync "$window" 0 0 windowfocus --sync "$window" mousemove 600 780
    xdotool key Tab Right
    sleep 3
    "$build/frame_gaps" "Pinclimb studio: spire *" $((changes * 3)) >"$work/gaps.txt" &
    local gaps=$! i key=Right
    for ((i = 0; i < changes; i++)); do
        local before start
        before=$(results "$folder/log.txt")
        start=$(date +%s.%N)
        xdotool key "$key"
        [ "$key" = Right ] && key=Left || key=Right
        if [ "$1" = with ]; then
            while [ "$(results "$folder/log.txt")" -le "$before" ]; do
                kill -0 "$game" 2>/dev/null || { echo "$me: the studio ended" >&2; exit 1; }
                (( $(echo "$(date +%s.%N) - $start > 2.95" | bc) )) && break
                sleep 0.02
            done
            [ "$(results "$folder/log.txt")" -gt "$before" ] && echo "latency $(echo "$(date +%s.%N) - $start" | bc)"
        fi
        while (( $(echo "$(date +%s.%N) - $start < 3" | bc) )); do sleep 0.02; done
    done
    wait "$gaps"
    echo "gaps $(cat "$work/gaps.txt")"
    kill "$game" 2>/dev/null && wait "$game" 2>/dev/null || true
    game=""
}

echo "cores: $(nproc); load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for case in with without; do
    : >"$work/$case"
    for ((r = 0; r < rounds; r++)); do measure "$case" >>"$work/$case"; done
    grep '^gaps' "$work/$case" | awk -v name="$case" '
        { printf "%-7s round %d: longest frame %.4f s, median frame %.4f s, %d frames\n", name, NR, $2, $3, $4 }'
    if [ "$case" = with ]; then
        grep '^latency' "$work/$case" | sort -g | awk -v asked=$((rounds * changes)) '
            { v[NR] = $2 }
            END {
                if (NR == 0) { print "latency: no results within 3 s of a change"; exit }
                printf "latency from a change to its results on the table: %d of %d within 3 s; min %.2f s, median %.2f s, max %.2f s\n",
                    NR, asked, v[1], v[int((NR + 1) / 2)], v[NR]
            }'
    fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
