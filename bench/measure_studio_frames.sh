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
# the window. Last, the time from a key press to the screen while the run plays (bench/studio_input_latency.cpp:
# the ball's start moved by the arrows through XTEST, each press timed to the first damage of the window
# whose pixels show it moved, and the frames counted until then).
#
# Usage: bench/measure_studio_frames.sh [-n ROUNDS] [-c CHANGES] [-p PRESSES] [BUILD]
#   BUILD        the build folder (default BUILD) with pinclimb, pinclimb-sim, frame_gaps and
#                studio_input_latency
#   -n ROUNDS    rounds of each case (default 3)
#   -c CHANGES   changes a round (default 4)
#   -p PRESSES   key presses timed (default 40)
# Starts its own Xvfb and ends only the processes it started, by their ids.
set -euo pipefail
me=measure_studio_frames
# shellcheck source=bench/lib.sh
source "$(dirname "$(realpath "$0")")/lib.sh"

rounds=3
changes=4
presses=40
while getopts "n:c:p:" option; do
    case $option in
    n) rounds=$OPTARG ;;
    c) changes=$OPTARG ;;
    p) presses=$OPTARG ;;
    *) sed -n '2,22p' "$0" >&2; exit 2 ;;
    esac
done
shift $((OPTIND - 1))
build=$(realpath "${1:-BUILD}")
source_dir=$(realpath "$(dirname "$0")/..")
require_built "$build" pinclimb pinclimb-sim frame_gaps studio_input_latency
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
    start_studio "$build" "$folder" "$1" >/dev/null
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
    stop_game || true
}

# Input to the screen while the balance run plays: the ball's start selected, once the first results are
# in, each arrow press 0.7-1.1 s after the last (so after the half second's rest, while the run of the last
# change plays on the other cores), timed to the first frame that shows it moved.
input_latency() {
    local folder="$work/game" i
    start_studio "$build" "$folder" with >/dev/null
    xdotool key Tab
    for ((i = 0; i < 1200; i++)); do
        [ "$(results "$folder/log.txt")" -ge 1 ] && break
        sleep 0.1
    done
    local before
    before=$(grep -c "balance run of 300 games started" "$folder/log.txt" || true)
    # The view's lower right (the view is the 900 pixels left of the side panel), where spire's ball start
    # lies, clear of the panels over the view (the balance panel's figures reach down its left side).
    "$build/studio_input_latency" "Pinclimb studio: spire" "$presses" 350 400 550 400
    echo "balance runs started while measuring: $(($(grep -c "balance run of 300 games started" "$folder/log.txt") - before)) for $((presses + 2)) changes"
    stop_game || true
}

print_machine before:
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
input_latency
print_machine after:
